#include "zarvo/ui/browser/PortalNavigation.h"

#include "zarvo/web/MyZarvoApi.h"

namespace zarvo
{

juce::URL PortalNavigation::getDeveloperModeUrl()
{
    return juce::URL (MyZarvoApi::getWebsiteRoot() + developerModePath);
}

std::optional<PortalNavigation::Origin> PortalNavigation::getOrigin (const juce::String& address)
{
    // Browsers and URL parsers disagree on where the host of such an address ends.
    if (address.containsChar ('\\'))
        return std::nullopt;

    const auto schemeEnd = address.indexOf ("://");

    if (schemeEnd <= 0)
        return std::nullopt;

    Origin origin;
    origin.scheme = address.substring (0, schemeEnd).toLowerCase();

    if (origin.scheme != "http" && origin.scheme != "https")
        return std::nullopt;

    const auto rest = address.substring (schemeEnd + 3);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    if (authority.isEmpty() || authority.containsChar ('@'))
        return std::nullopt;

    for (auto c : authority)
        if (c <= 0x20 || c >= 0x7f)
            return std::nullopt;

    auto host = authority;
    juce::String portText;

    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');

        if (close < 0)
            return std::nullopt;

        host = authority.substring (0, close + 1);
        const auto after = authority.substring (close + 1);

        if (after.isNotEmpty())
        {
            if (! after.startsWithChar (':'))
                return std::nullopt;

            portText = after.substring (1);
        }
    }
    else if (const auto colon = authority.indexOfChar (':'); colon >= 0)
    {
        host = authority.substring (0, colon);
        portText = authority.substring (colon + 1);
    }

    if (host.endsWithChar ('.'))
        host = host.dropLastCharacters (1);

    if (host.isEmpty())
        return std::nullopt;

    origin.host = host.toLowerCase();
    origin.port = origin.scheme == "https" ? 443 : 80;

    if (portText.isNotEmpty())
    {
        if (portText.length() > 5 || ! portText.containsOnly ("0123456789"))
            return std::nullopt;

        origin.port = portText.getIntValue();

        if (origin.port < 1 || origin.port > 65535)
            return std::nullopt;
    }

    return origin;
}

bool PortalNavigation::isSameOrigin (const juce::String& address, const juce::String& serverRoot)
{
    const auto page = getOrigin (address);
    const auto server = getOrigin (serverRoot);
    return page.has_value() && server.has_value() && *page == *server;
}

juce::StringArray PortalNavigation::getHeaders (const juce::String& address, const juce::String& serverRoot,
                                                const juce::String& basicAuth)
{
    if (basicAuth.isEmpty() || ! isSameOrigin (address, serverRoot))
        return {};

    return { juce::String (tokenHeaderName) + ": " + basicAuth };
}

} // namespace zarvo
