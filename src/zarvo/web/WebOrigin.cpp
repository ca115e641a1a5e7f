#include "zarvo/web/WebOrigin.h"

namespace zarvo
{

namespace
{
char toLower (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
}

bool isNameCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool isLiteralCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

std::optional<int> parsePort (std::string_view text, int defaultPort) noexcept
{
    if (text.empty())
        return defaultPort;

    if (text.size() > 5)
        return std::nullopt;

    int port = 0;

    for (auto c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;

        port = port * 10 + (c - '0');
    }

    if (port < 1 || port > 65535)
        return std::nullopt;

    return port;
}
} // namespace

std::optional<WebOrigin> WebOrigin::parse (std::string_view address)
{
    if (address.find ('\\') != std::string_view::npos)
        return std::nullopt;

    const auto schemeEnd = address.find ("://");

    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return std::nullopt;

    WebOrigin origin;

    for (auto c : address.substr (0, schemeEnd))
        origin.scheme += toLower (c);

    if (origin.scheme != "http" && origin.scheme != "https")
        return std::nullopt;

    const auto rest = address.substr (schemeEnd + 3);
    const auto authority = rest.substr (0, rest.find_first_of ("/?#"));

    if (authority.empty() || authority.find ('@') != std::string_view::npos)
        return std::nullopt;

    std::string host;
    std::string_view portText;

    if (authority.front() == '[')
    {
        const auto close = authority.find (']');

        if (close == std::string_view::npos || close < 2)
            return std::nullopt;

        const auto after = authority.substr (close + 1);

        if (! after.empty() && after.front() != ':')
            return std::nullopt;

        portText = after.empty() ? after : after.substr (1);

        for (auto c : authority.substr (1, close - 1))
        {
            c = toLower (c);

            if (! isLiteralCharacter (c))
                return std::nullopt;

            host += c;
        }

        host = "[" + host + "]";
    }
    else
    {
        const auto colon = authority.find (':');
        portText = colon == std::string_view::npos ? std::string_view() : authority.substr (colon + 1);

        for (auto c : authority.substr (0, colon))
        {
            c = toLower (c);

            if (! isNameCharacter (c))
                return std::nullopt;

            host += c;
        }

        if (! host.empty() && host.back() == '.')
            host.pop_back();

        if (host.empty() || host.front() == '.' || host.back() == '.' || host.find ("..") != std::string::npos)
            return std::nullopt;
    }

    const auto port = parsePort (portText, origin.scheme == "https" ? 443 : 80);

    if (! port.has_value())
        return std::nullopt;

    origin.host = std::move (host);
    origin.port = *port;
    return origin;
}

std::string WebOrigin::toString() const
{
    return scheme + "://" + host + ":" + std::to_string (port);
}

} // namespace zarvo
