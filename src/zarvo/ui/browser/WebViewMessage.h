#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo
{

/** One line of the pipe protocol between the browser component and its web view helper.

    A line is a lower-case verb and its fields, separated by single spaces and ended by
    "\n". In a field, "%", the space, every control character and DEL are written as "%"
    and two upper-case hex digits, so a field may hold any text, line breaks included,
    and can never split a line or a field. Both programs read every line with `decode`,
    which refuses anything but well-formed escapes, valid UTF-8 and the size limits.

    Plain standard C++, so that the helper program (which has no JUCE) shares it.
*/
struct WebViewMessage final
{
    std::string verb;
    std::vector<std::string> fields;

    /** The longest line, "\n" included, that either side writes or reads. */
    static constexpr std::size_t maximumLineLength = 1 << 20;
    static constexpr std::size_t maximumFields = 64;

    /** The encoded line with its "\n"; nothing when a field is not valid UTF-8, the verb
        is not made of a to z, or the line would pass the limits. */
    std::optional<std::string> encode() const;

    /** Reads one line, without its "\n". */
    static std::optional<WebViewMessage> decode (std::string_view line);

    static bool isValidUtf8 (std::string_view text) noexcept;

    bool operator== (const WebViewMessage&) const = default;
};

/** Splits a byte stream into lines. A line longer than the limit makes the reader fail
    for good: the other side is broken and nothing after it can be trusted. */
class WebViewLineReader final
{
public:
    void append (const char* data, std::size_t size);

    /** The next complete line without its "\n", if one has arrived. */
    std::optional<std::string> nextLine();

    bool hasFailed() const noexcept  { return failed; }

private:
    std::string buffer;
    std::size_t scanned = 0;
    bool failed = false;
};

} // namespace zarvo
