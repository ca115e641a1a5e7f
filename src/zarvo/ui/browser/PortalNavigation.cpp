/*
 * Builds the developer-mode address from the website root. It also decides, by comparing parsed
 * origins, which pages may carry the credential header.
 */
#include "zarvo/ui/browser/PortalNavigation.h"

#include "zarvo/web/MyZarvoApi.h"
#include "zarvo/web/WebOrigin.h"

namespace zarvo
{

juce::URL PortalNavigation::getDeveloperModeUrl()
{
    return juce::URL (MyZarvoApi::getWebsiteRoot() + developerModePath);
}

bool PortalNavigation::isSameOrigin (const juce::String& address, const juce::String& serverRoot)
{
    const auto page = WebOrigin::parse (address.toStdString());
    const auto server = WebOrigin::parse (serverRoot.toStdString());
    // An address that fails to parse on either side never counts as the same origin.
    return page.has_value() && server.has_value() && *page == *server;
}

juce::String PortalNavigation::getCredentialHeader (const juce::String& basicAuth)
{
    return basicAuth.isEmpty() ? juce::String() : juce::String (tokenHeaderName) + ": " + basicAuth;
}

} // namespace zarvo
