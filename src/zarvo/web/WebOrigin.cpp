/*
 * Splits an address into a lower-case scheme, host and port using hand-written ASCII checks. parse
 * cuts out the scheme and the authority and rejects user information and backslashes. It then
 * reads either a bracketed literal or a host name, screening number-like names through
 * isAmbiguousNumericHost. Finally it takes the port through parsePort, which supplies the scheme's
 * default.
 */
#include "zarvo/web/WebOrigin.h"

#include <algorithm>
#include <string>

namespace zarvo
{

namespace
{
// ASCII only and independent of locale, so non-ASCII bytes stay as they are and then fail the
// character checks.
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

// At most five digits are read before any arithmetic, so the int cannot overflow. "08080" gives
// 8080, while "0" and "65536" fail. Empty text takes the default.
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

bool isDigits (std::string_view text) noexcept
{
    return ! text.empty() && text.find_first_not_of ("0123456789") == std::string_view::npos;
}

// A host whose last label is a number (or a hexadecimal one, "0x...") is an IPv4 address to
// URL parsers, which read "127.1", "0x7f.1" or "2130706433" as 127.0.0.1; the same text
// with a trailing dot is a name again to some. Only the plain form reads alike everywhere:
// four decimal numbers from 0 to 255 without leading zeros.
bool isAmbiguousNumericHost (std::string_view host) noexcept
{
    // The search starts before the last character, so a trailing dot is skipped: for "127.0.0.1."
    // the last label is "1.", which becomes "1" below.
    const auto lastDot = host.rfind ('.', host.size() > 1 ? host.size() - 2 : 0);
    auto last = lastDot == std::string_view::npos ? host : host.substr (lastDot + 1);

    if (! last.empty() && last.back() == '.')
        last.remove_suffix (1);

    if (! isDigits (last) && ! (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')))
        return false;

    int labels = 0;

    // Every label is checked, including the empty one after a trailing dot, so "127.0.0.1." fails
    // on it. "127.1" passes both labels but counts 2, and "host.1" fails on "host". Only four
    // plain decimal labels return false.
    for (size_t start = 0; start <= host.size(); ++labels)
    {
        const auto end = std::min (host.find ('.', start), host.size());
        const auto label = host.substr (start, end - start);

        if (! isDigits (label) || label.size() > 3 || (label.size() > 1 && label[0] == '0')
            || std::stoi (std::string (label)) > 255)
            return true;

        start = end + 1;
    }

    return labels != 4;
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

        // close < 2 rejects "[]", which holds nothing.
        if (close == std::string_view::npos || close < 2)
            return std::nullopt;

        const auto after = authority.substr (close + 1);

        if (! after.empty() && after.front() != ':')
            return std::nullopt;

        // A bare ':' after the bracket leaves the port text empty, which means the default port;
        // the same holds for "host:" below.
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

        // Checked on the raw text before lowering; "0X7F.1" is caught by the upper-case 'X' test.
        if (isAmbiguousNumericHost (authority.substr (0, colon)))
            return std::nullopt;

        portText = colon == std::string_view::npos ? std::string_view() : authority.substr (colon + 1);

        for (auto c : authority.substr (0, colon))
        {
            c = toLower (c);

            if (! isNameCharacter (c))
                return std::nullopt;

            host += c;
        }

        // One trailing dot is dropped. A second one would remain at the end and be rejected below,
        // as is an empty host.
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
