#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo
{

/** The scheme, host and port of an http or https address, read strictly.

    Every place that decides by an address where a credential may go or what a page may
    load reads it here, since browsers and URL parsers disagree on where the host of an
    odd address ends: an address with user information ("user@host", also an empty one
    as in "host:@other"), a backslash anywhere, a character outside plain ASCII host names,
    an empty label, a number as host that is not four decimal numbers from 0 to 255 (such
    as "127.1", "0x7f.0.0.1" or "127.0.0.1.", which parsers read as different addresses)
    or a port that is not a number from 1 to 65535 has no origin. The host
    is kept in lower case without a trailing dot; an address literal stays in its brackets.
    A missing port is the scheme's default (80 for http, 443 for https).

    Plain standard C++, so that the browser helper and its web-process extension (which
    have no JUCE) read addresses the same way as the program.
*/
struct WebOrigin final
{
    std::string scheme;
    std::string host;
    int port = 0;

    /** Nothing when the address is not an http or https address that reads strictly. */
    static std::optional<WebOrigin> parse (std::string_view address);

    /** "scheme://host:port", with the port always written. */
    std::string toString() const;

    bool operator== (const WebOrigin&) const = default;
};

} // namespace zarvo
