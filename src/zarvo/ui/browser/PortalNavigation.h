#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** Which portal pages may carry the login's credential, and the fixed developer-mode page.

    The credential header goes only to pages of the login's own server: the same scheme,
    host and port as the server root the login went to. Any other page, the public
    developer-mode page during local development included, gets no header. Addresses are
    read strictly (`WebOrigin`): one with user information ("user@host") or a backslash
    has no origin and gets no header.
*/
class PortalNavigation final
{
public:
    /** The request header that carries the login's credential to the browser's pages. */
    static constexpr const char* tokenHeaderName = "Zarvo-MyToken";

    static constexpr const char* developerModePath = "/myzarvo/plv-developer-mode.php";

    /** The developer-mode page on the maker's public web site, whatever the server of the
        login. */
    static juce::URL getDeveloperModeUrl();

    /** Whether the address has the server root's scheme, host and port, both read by
        `WebOrigin`. */
    static bool isSameOrigin (const juce::String& address, const juce::String& serverRoot);

    /** The credential header, "Zarvo-MyToken: " and the login's credential; empty without
        a credential. The browser sends it to the login's server only (see
        `WebBrowserComponent::setCredentialHeader`, given `isSameOrigin`'s rule). */
    static juce::String getCredentialHeader (const juce::String& basicAuth);

    PortalNavigation() = delete;
};

} // namespace zarvo
