/*
 * Encodes and decodes the line protocol between the program and the web view helper: a lowercase
 * verb, then fields separated by spaces, ended by a newline. Within a field, bytes up to space,
 * DEL and '%' travel as '%' plus two upper-case hex digits, so a field never holds a separator or
 * a line break. Decoding rejects raw control bytes, bad escapes and text that is not valid UTF-8.
 * WebViewLineReader gathers bytes from the pipe and hands out whole lines. It fails permanently
 * once a line would exceed maximumLineLength.
 */
#include "zarvo/ui/browser/WebViewMessage.h"

namespace zarvo
{

namespace
{
bool needsEscape (unsigned char c) noexcept
{
    // Space must be escaped because it separates fields, and '%' because it starts an escape, so
    // "a b" is sent as "a%20b".
    return c <= 0x20 || c == 0x7f || c == '%';
}

int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isValidVerb (std::string_view verb) noexcept
{
    // A verb is 1 to 32 ASCII lowercase letters; any digit, capital or punctuation mark fails it.
    if (verb.empty() || verb.size() > 32)
        return false;

    for (auto c : verb)
        if (c < 'a' || c > 'z')
            return false;

    return true;
}

std::optional<std::string> unescape (std::string_view field)
{
    std::string result;
    result.reserve (field.size());

    for (std::size_t i = 0; i < field.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (field[i]);

        if (c == '%')
        {
            // A '%' needs two characters after it. In "ab%4" (size 4), at i = 2 the test finds i +
            // 2 = 4, not below 4, so decoding fails.
            if (i + 2 >= field.size())
                return std::nullopt;

            const auto high = hexValue (field[i + 1]);
            const auto low = hexValue (field[i + 2]);

            if (high < 0 || low < 0)
                return std::nullopt;

            // An escape may yield any byte, including a newline or NUL; only UTF-8 validity is
            // checked afterwards.
            result.push_back (static_cast<char> (high * 16 + low));
            i += 2;
        }
        else if (needsEscape (c))
        {
            // A raw control character means the writer did not follow the protocol.
            return std::nullopt;
        }
        else
        {
            result.push_back (static_cast<char> (c));
        }
    }

    // A multi-byte character may arrive as several escapes, so UTF-8 is checked on the joined
    // result.
    if (! WebViewMessage::isValidUtf8 (result))
        return std::nullopt;

    return result;
}
} // namespace

bool WebViewMessage::isValidUtf8 (std::string_view text) noexcept
{
    std::size_t i = 0;

    while (i < text.size())
    {
        const auto c = static_cast<unsigned char> (text[i]);

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t length = 0;
        char32_t codePoint = 0;
        char32_t smallest = 0;

        // The lead byte sets the sequence length and its payload bits. A stray continuation byte,
        // or a byte of 0xF8 or above, is refused here.
        if ((c & 0xe0) == 0xc0)      { length = 2; codePoint = c & 0x1fu; smallest = 0x80; }
        else if ((c & 0xf0) == 0xe0) { length = 3; codePoint = c & 0x0fu; smallest = 0x800; }
        else if ((c & 0xf8) == 0xf0) { length = 4; codePoint = c & 0x07u; smallest = 0x10000; }
        else                         return false;

        if (i + length > text.size())
            return false;

        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + k]);

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // This refuses overlong forms (C0 80 decodes to 0, below the 2-byte minimum 0x80), values
        // past 0x10FFFF, and surrogates.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

std::optional<std::string> WebViewMessage::encode() const
{
    // An invalid verb, or more fields than maximumFields, produces no line at all.
    if (! isValidVerb (verb) || fields.size() > maximumFields)
        return std::nullopt;

    static constexpr char digits[] = "0123456789ABCDEF";
    std::string line (verb);

    for (const auto& field : fields)
    {
        if (! isValidUtf8 (field))
            return std::nullopt;

        line.push_back (' ');

        for (auto raw : field)
        {
            const auto c = static_cast<unsigned char> (raw);

            if (needsEscape (c))
            {
                line.push_back ('%');
                // The high nibble comes first, then the low one, so a tab (0x09) becomes "%09".
                line.push_back (digits[c >> 4]);
                line.push_back (digits[c & 0x0f]);
            }
            else
            {
                line.push_back (raw);
            }
        }

        // The check runs after each field, so the text before the newline stays below
        // maximumLineLength and the full line, newline included, is at most that length.
        if (line.size() >= maximumLineLength)
            return std::nullopt;
    }

    line.push_back ('\n');
    return line;
}

std::optional<WebViewMessage> WebViewMessage::decode (std::string_view line)
{
    if (line.size() >= maximumLineLength)
        return std::nullopt;

    WebViewMessage message;
    std::size_t start = 0;
    bool first = true;

    for (;;)
    {
        const auto end = line.find (' ', start);
        // An empty part, from two spaces in a row or a trailing space, becomes an empty field; an
        // empty verb fails instead.
        const auto part = line.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start);

        if (first)
        {
            if (! isValidVerb (part))
                return std::nullopt;

            message.verb = std::string (part);
            first = false;
        }
        else
        {
            // The check runs before a field is added, so exactly maximumFields fields are accepted
            // and one more is refused.
            if (message.fields.size() == maximumFields)
                return std::nullopt;

            auto field = unescape (part);

            if (! field.has_value())
                return std::nullopt;

            message.fields.push_back (std::move (*field));
        }

        if (end == std::string_view::npos)
            break;

        start = end + 1;
    }

    return message;
}

//==============================================================================
void WebViewLineReader::append (const char* data, std::size_t size)
{
    if (! failed)
        buffer.append (data, size);
}

std::optional<std::string> WebViewLineReader::nextLine()
{
    if (failed)
        return std::nullopt;

    // The search resumes at scanned, so bytes searched on earlier calls are not searched again.
    const auto end = buffer.find ('\n', scanned);

    if (end == std::string::npos)
    {
        scanned = buffer.size();

        // A buffer of maximumLineLength bytes with no newline can no longer finish a line within
        // the limit. The reader then stays failed and discards all later input.
        if (buffer.size() >= WebViewMessage::maximumLineLength)
        {
            failed = true;
            buffer.clear();
        }

        return std::nullopt;
    }

    // A newline that arrives beyond the limit fails the reader in the same way.
    if (end + 1 > WebViewMessage::maximumLineLength)
    {
        failed = true;
        buffer.clear();
        return std::nullopt;
    }

    // The returned line excludes the newline. scanned resets because the remaining bytes have not
    // been searched from their new start.
    auto line = buffer.substr (0, end);
    buffer.erase (0, end + 1);
    scanned = 0;
    return line;
}

} // namespace zarvo
