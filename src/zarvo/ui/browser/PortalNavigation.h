#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zarvo
{

/** Which portal pages may carry the login's credential, and the fixed developer-mode page.

    The credential header goes only to pages of the login's own server: the same scheme,
    host and port as the server root the login went to. Any other page, the public
    developer-mode page during local development included, gets no header. Addresses are
    read strictly: one with user information ("user@host") or a backslash has no origin
    and gets no header.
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

    /** Scheme, lower-case host and port (the scheme's default port when none is given)
        of an http or https address. */
    struct Origin final
    {
        juce::String scheme;
        juce::String host;
        int port = 0;

        bool operator== (const Origin& other) const noexcept
        {
            return scheme == other.scheme && host == other.host && port == other.port;
        }
    };

    /** Empty when the address is not an http or https address with a host, or when it
        cannot be read strictly. */
    static std::optional<Origin> getOrigin (const juce::String& address);

    static bool isSameOrigin (const juce::String& address, const juce::String& serverRoot);

    /** The headers of a navigation to `address` for a login on `serverRoot` whose
        credential is `basicAuth`: the credential header on the login's server, else none. */
    static juce::StringArray getHeaders (const juce::String& address, const juce::String& serverRoot,
                                         const juce::String& basicAuth);

    PortalNavigation() = delete;
};

} // namespace zarvo
