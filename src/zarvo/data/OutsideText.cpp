#include "zarvo/data/OutsideText.h"

#include "zarvo/data/BoundedStreamReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zarvo
{

namespace
{
    using Byte = unsigned char;

    /** The length of the well-formed UTF-8 sequence at the start of the bytes; 0 when there is none. */
    size_t sequenceLength (const Byte* p, size_t remaining) noexcept
    {
        const auto isContinuation = [] (Byte b) { return (b & 0xc0) == 0x80; };
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        if (lead >= 0xc2 && lead <= 0xdf)
            return remaining >= 2 && isContinuation (p[1]) ? 2 : 0;

        if (lead >= 0xe0 && lead <= 0xef)
        {
            // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
            const Byte low = lead == 0xe0 ? 0xa0 : 0x80;
            const Byte high = lead == 0xed ? 0x9f : 0xbf;
            return remaining >= 3 && p[1] >= low && p[1] <= high && isContinuation (p[2]) ? 3 : 0;
        }

        if (lead >= 0xf0 && lead <= 0xf4)
        {
            // No overlong forms (F0 80..8F) and nothing past U+10FFFF (F4 90..).
            const Byte low = lead == 0xf0 ? 0x90 : 0x80;
            const Byte high = lead == 0xf4 ? 0x8f : 0xbf;
            return remaining >= 4 && p[1] >= low && p[1] <= high && isContinuation (p[2]) && isContinuation (p[3]) ? 4 : 0;
        }

        return 0;
    }

    juce::String sizeError (size_t maxBytes)
    {
        return "larger than " + juce::String ((juce::int64) maxBytes) + " bytes";
    }

    juce::String depthError (int maxDepth)
    {
        return "nested deeper than " + juce::String (maxDepth) + " levels";
    }

    /** A single pass over XML text that follows JUCE's reader where the text is well-formed and
        refuses what would send that reader down one of its error or endless paths. It stops
        where JUCE stops: at the end of the first element. */
    class XmlScanner final
    {
    public:
        XmlScanner (const char* d, size_t n, const OutsideText::Limits& limits)
            : data (reinterpret_cast<const Byte*> (d)), size (n), maxDepth (limits.maxDepth),
              allowsTextBeforeElements (limits.allowsTextBeforeElements) {}

        juce::String run()
        {
            while (position < size)
            {
                if (data[position] == '&')
                {
                    textBeforeElement = depth > 0;

                    if (auto error = skipEntity(); error.isNotEmpty())
                        return error;

                    continue;
                }

                if (data[position] != '<')
                {
                    textBeforeElement = textBeforeElement || (depth > 0 && ! isSpace (data[position]));
                    ++position;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->", 4))
                        return {};
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (depth == 0)
                        return "character data outside an element";

                    if (! skipPast ("]]>", 9))
                        return {};

                    textBeforeElement = true;
                }
                else if (startsWith ("<!"))
                {
                    return "document type declarations are not read";
                }
                else if (startsWith ("<?"))
                {
                    // JUCE's reader never returns from one of these inside an element when text follows it.
                    if (depth > 0)
                        return "processing instruction inside an element";

                    if (! skipPast ("?>", 2))
                        return {};
                }
                else if (startsWith ("</"))
                {
                    textBeforeElement = false;

                    if (! skipPast (">", 2))
                        return {};

                    if (depth > 0 && --depth == 0)
                        return {};
                }
                else
                {
                    if (textBeforeElement && ! allowsTextBeforeElements)
                        return "element after text";

                    textBeforeElement = false;

                    if (auto error = readTag(); error.isNotEmpty())
                        return error;

                    if (depth == 0)
                        return {};
                }
            }

            return {};
        }

    private:
        static bool isNameChar (Byte c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        }

        static bool isSpace (Byte c) noexcept     { return c == ' ' || (c >= 9 && c <= 13); }
        static bool isHexDigit (Byte c) noexcept  { return juce::CharacterFunctions::getHexDigitValue (c) >= 0; }
        static bool isDigit (Byte c) noexcept     { return c >= '0' && c <= '9'; }

        bool startsWith (const char* text) const noexcept
        {
            const auto length = std::strlen (text);
            return size - position >= length && std::memcmp (data + position, text, length) == 0;
        }

        bool startsWithIgnoringCase (const char* text) const noexcept
        {
            const auto length = std::strlen (text);

            if (size - position < length)
                return false;

            for (size_t i = 0; i < length; ++i)
                if (std::tolower (data[position + i]) != text[i])
                    return false;

            return true;
        }

        /** Moves past the first occurrence of the marker after the opening of the given length;
            false when there is none, where JUCE's reader gives up too. */
        bool skipPast (const char* marker, size_t openingLength)
        {
            const std::string_view rest (reinterpret_cast<const char*> (data) + position + openingLength,
                                         size - position - openingLength);
            const auto found = rest.find (marker);

            if (found == std::string_view::npos)
            {
                position = size;
                return false;
            }

            position += openingLength + found + std::strlen (marker);
            return true;
        }

        void skipSpace()
        {
            while (position < size && isSpace (data[position]))
                ++position;
        }

        /** A character reference must name a code point that a string may hold. */
        juce::String skipEntity()
        {
            ++position;

            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoringCase (name))
                {
                    position += std::strlen (name);
                    return {};
                }
            }

            // Without a document type (refused) JUCE keeps any other entity's name as text.
            if (position >= size || data[position] != '#')
                return {};

            ++position;
            const auto hex = position < size && (data[position] == 'x' || data[position] == 'X');

            if (hex)
                ++position;

            juce::int64 code = 0;
            int digits = 0;

            while (position < size && data[position] != ';')
            {
                const auto c = data[position];

                if (hex ? ! isHexDigit (c) : ! isDigit (c))
                    return "malformed character reference";

                code = code * (hex ? 16 : 10) + (hex ? juce::CharacterFunctions::getHexDigitValue (c) : c - '0');

                if (++digits > 7)
                    return "malformed character reference";

                ++position;
            }

            if (position >= size || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return "malformed character reference";

            ++position;
            return {};
        }

        /** An opening tag with its attributes, in the one form JUCE reads without taking an error path. */
        juce::String readTag()
        {
            ++position;

            if (position >= size || ! isNameChar (data[position]))
                return "malformed tag";

            while (position < size && isNameChar (data[position]))
                ++position;

            for (;;)
            {
                skipSpace();

                if (position >= size)
                    return {};

                if (startsWith ("/>"))
                {
                    position += 2;
                    return {};
                }

                if (data[position] == '>')
                {
                    ++position;

                    if (++depth > maxDepth)
                        return depthError (maxDepth);

                    return {};
                }

                if (! isNameChar (data[position]))
                    return "malformed tag";

                while (position < size && isNameChar (data[position]))
                    ++position;

                skipSpace();

                if (position >= size || data[position] != '=')
                    return "malformed attribute";

                ++position;
                skipSpace();

                if (position >= size || (data[position] != '"' && data[position] != '\''))
                    return "malformed attribute";

                const auto quote = data[position++];

                while (position < size && data[position] != quote)
                {
                    if (data[position] == '&')
                    {
                        if (auto error = skipEntity(); error.isNotEmpty())
                            return error;
                    }
                    else
                    {
                        ++position;
                    }
                }

                if (position >= size)
                    return {};

                ++position;
            }
        }

        const Byte* data;
        size_t size;
        size_t position = 0;
        int depth = 0;
        const int maxDepth;
        const bool allowsTextBeforeElements;
        bool textBeforeElement = false;
    };
} // namespace

bool OutsideText::isValidUtf8 (const char* data, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const Byte*> (data);

    for (size_t i = 0; i < size;)
    {
        // Runs of ASCII are by far the most common; take them eight bytes at a time.
        if (size - i >= 8)
        {
            uint64_t word;
            std::memcpy (&word, bytes + i, sizeof (word));

            if ((word & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }

        const auto length = sequenceLength (bytes + i, size - i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

juce::String OutsideText::fromUtf8Replacing (const char* data, size_t size)
{
    if (isValidUtf8 (data, size))
        return juce::String::fromUTF8 (data, (int) size);

    static constexpr char replacement[] = "\xef\xbf\xbd";
    const auto* bytes = reinterpret_cast<const Byte*> (data);
    std::string repaired;
    repaired.reserve (size + size / 4);

    for (size_t i = 0; i < size;)
    {
        if (const auto length = sequenceLength (bytes + i, size - i); length > 0)
        {
            repaired.append (data + i, length);
            i += length;
        }
        else
        {
            repaired.append (replacement, 3);
            ++i;
        }
    }

    return juce::String::fromUTF8 (repaired.data(), (int) repaired.size());
}

OutsideText::Text OutsideText::fromUtf8 (const char* data, size_t size, size_t maxBytes)
{
    if (size > maxBytes || size > (size_t) std::numeric_limits<int>::max())
        return { {}, sizeError (maxBytes) };

    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    if (! isValidUtf8 (data, size))
        return { {}, "not UTF-8 text" };

    return { juce::String::fromUTF8 (data, (int) size), {} };
}

OutsideText::Text OutsideText::readStream (juce::InputStream& stream, size_t maxBytes)
{
    const auto read = BoundedStreamReader::read (stream, maxBytes);

    if (read.tooLarge)
        return { {}, sizeError (maxBytes) };

    return fromUtf8 (read.bytes.data(), read.bytes.size(), maxBytes);
}

OutsideText::Text OutsideText::readFile (const juce::File& file, size_t maxBytes)
{
    if (file.getSize() > (juce::int64) maxBytes)
        return { {}, sizeError (maxBytes) };

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return { {}, "cannot be opened: " + stream.getStatus().getErrorMessage() };

    return readStream (stream, maxBytes);
}

juce::String OutsideText::checkXml (const char* data, size_t size, const Limits& limits)
{
    if (size > limits.maxBytes)
        return sizeError (limits.maxBytes);

    if (! isValidUtf8 (data, size))
        return "not UTF-8 text";

    if (std::memchr (data, 0, size) != nullptr)
        return "holds a zero byte";

    return XmlScanner (data, size, limits).run();
}

namespace
{
/** JUCE keeps a number with a point or an exponent as a double, and turns it into an int,
    where a reader asks for one, without a check: past the range of int that is undefined. */
bool isWholeNumberFitForInt (const char* start, size_t size)
{
    size_t length = 0;
    bool isDouble = false;

    while (length < size && std::strchr ("0123456789.eE+-", start[length]) != nullptr && start[length] != 0)
    {
        isDouble = isDouble || start[length] == '.' || start[length] == 'e' || start[length] == 'E';
        ++length;
    }

    if (! isDouble)
        return true;

    double value = 0;
    const auto [end, error] = std::from_chars (start, start + length, value);

    if (error == std::errc::result_out_of_range)
    {
        // Too small to hold is zero to JUCE; too large is what this check is for.
        const auto* text = start;
        const auto* last = start + length;
        return std::search (text, last, "e-", "e-" + 2) != last || std::search (text, last, "E-", "E-" + 2) != last;
    }

    return error == std::errc() && std::abs (value) < 2147483648.0;
}
} // namespace

juce::String OutsideText::checkJson (const char* data, size_t size, const Limits& limits)
{
    if (size > limits.maxBytes)
        return sizeError (limits.maxBytes);

    if (! isValidUtf8 (data, size))
        return "not UTF-8 text";

    // JUCE's parser reads texts in double or single quotes and takes any character after a
    // backslash; brackets inside texts do not nest.
    int depth = 0;
    char quote = 0;
    size_t digits = 0, maxDigits = 0;
    bool inNumber = false;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = data[i];

        // JUCE reads the digits in front of a number's point into a 64-bit integer and those of
        // its exponent into a 32-bit one; a fraction's digits it only keeps as far as they count.
        if (quote == 0 && c >= '0' && c <= '9')
        {
            if (! inNumber)
            {
                const auto before = i > 0 ? data[i - 1] : '\0';
                const auto exponent = before == 'e' || before == 'E' || before == '+'
                                   || (before == '-' && i > 1 && (data[i - 2] == 'e' || data[i - 2] == 'E'));
                inNumber = true;
                digits = 0;
                maxDigits = before == '.' ? std::numeric_limits<size_t>::max() : (exponent ? 8 : 18);

                if (before != '.' && ! exponent && ! isWholeNumberFitForInt (data + i, size - i))
                    return "number out of range";
            }

            if (++digits > maxDigits)
                return "number with too many digits";

            continue;
        }

        inNumber = false;

        if (quote != 0)
        {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '-' && ! (i > 0 && (data[i - 1] == 'e' || data[i - 1] == 'E')))
        {
            // JUCE takes whatever follows a minus sign (after blanks) as the first digit of a
            // number, even a quote, and then reads the digits of a text as that number's.
            auto next = i + 1;

            while (next < size && (data[next] == ' ' || data[next] == '\t' || data[next] == '\n' || data[next] == '\r'))
                ++next;

            if (next >= size || data[next] < '0' || data[next] > '9')
                return "minus sign without a number";
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > limits.maxDepth)
                return depthError (limits.maxDepth);
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return {};
}

OutsideText::Xml OutsideText::parseXml (const juce::String& text, const Limits& limits)
{
    const auto* bytes = text.toRawUTF8();

    if (auto error = checkXml (bytes, text.getNumBytesAsUTF8(), limits); error.isNotEmpty())
        return { nullptr, error, true };

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();

    if (element == nullptr)
        return { nullptr, document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("no XML element") };

    return { std::move (element), {} };
}

OutsideText::Json OutsideText::parseJson (const juce::String& text, const Limits& limits)
{
    if (auto error = checkJson (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits); error.isNotEmpty())
        return { {}, error, true };

    juce::var value;

    if (const auto parsed = juce::JSON::parse (text, value); parsed.failed())
        return { {}, parsed.getErrorMessage() };

    return { value, {} };
}

OutsideText::Json OutsideText::parseJson (const char* data, size_t size, const Limits& limits)
{
    const auto text = fromUtf8 (data, size, limits.maxBytes);

    if (text.failed())
        return { {}, text.error, true };

    return parseJson (text.text, limits);
}

juce::String OutsideText::head (const juce::String& text, int maxCharacters)
{
    const auto end = text.getCharPointer().findTerminatingNull();
    auto position = text.getCharPointer();

    for (int i = 0; i < maxCharacters; ++i, ++position)
        if (position == end)
            return text;

    if (position == end)
        return text;

    const auto rest = (int) (end.getAddress() - position.getAddress());
    return juce::String (text.getCharPointer(), position) + "... (" + juce::String (rest) + " more bytes)";
}

} // namespace zarvo
