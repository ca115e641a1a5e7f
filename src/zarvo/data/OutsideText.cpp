#include "zarvo/data/OutsideText.h"

#include "zarvo/data/BoundedStreamReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <expat.h>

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

    bool isSpace (char c) noexcept  { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    /** The blanks JUCE's JSON parser passes over between tokens, as far as they are single
        bytes. */
    bool isJsonSpace (char c) noexcept  { return c == ' ' || (c >= '\t' && c <= '\r'); }

    /** The names JUCE's parser reads: its writer writes a name as it is, so a tree that JUCE
        writes again must hold only these. */
    bool isJuceName (const char* name) noexcept
    {
        if (*name == 0)
            return false;

        for (; *name != 0; ++name)
        {
            const auto c = static_cast<Byte> (*name);

            if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || c == '_' || c == '-' || c == ':' || c == '.'))
                return false;
        }

        return true;
    }

    /** JUCE's writer writes a control character as a character reference ("&#1;"), which
        XML 1.0, and so expat, refuses. Such references are read as references to code points
        of the last private-use plane (U+10FF00 plus the character), and those become the
        control characters again in the tree. So that nothing else becomes one, each code point
        U+10FF00 to U+10FF20 that the text itself holds (written, or as a reference) is marked
        by U+10FF20 in front of it, and loses the mark again in the tree. Only where expat reads
        references: not in CDATA sections, comments or processing instructions. */
    constexpr char mappedControlLead[] = "\xf4\x8f\xbc";
    constexpr char mappedMark[] = "\xf4\x8f\xbc\xa0";
    constexpr juce::int64 firstMapped = 0x10ff00, mark = 0x10ff20;

    bool isRefusedControl (juce::int64 code) noexcept
    {
        return code > 0 && code < 0x20 && code != '\t' && code != '\n' && code != '\r';
    }

    /** The bytes of a code point U+10FF00 to U+10FF20 written as it is. */
    bool isMappedOrMark (std::string_view text, size_t at) noexcept
    {
        return text.size() - at >= 4 && text.compare (at, 3, mappedControlLead) == 0
            && (Byte) text[at + 3] >= 0x80 && (Byte) text[at + 3] <= 0xa0;
    }

    /** Any code point past U+10FFFF, which no reference may name. */
    constexpr juce::int64 pastUnicode = 0x110000;

    /** The code point of the character reference at `at` ("&#" already seen) and the position
        after its ';'; nothing where there is no complete reference. XML allows any number of
        leading zeros, and so reads every digit; a code beyond Unicode stays pastUnicode
        however many digits follow, so that it never runs over into a code point that is one. */
    std::optional<std::pair<juce::int64, size_t>> readReference (std::string_view text, size_t at)
    {
        auto position = at + 2;
        const auto hex = position < text.size() && text[position] == 'x';
        position += hex ? 1 : 0;
        juce::int64 code = 0;
        const auto digitsStart = position;

        for (; position < text.size(); ++position)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (Byte) text[position])
                                   : (text[position] >= '0' && text[position] <= '9' ? text[position] - '0' : -1);

            if (digit < 0)
                break;

            code = std::min (code * (hex ? 16 : 10) + digit, pastUnicode);
        }

        if (position == digitsStart || position >= text.size() || text[position] != ';')
            return std::nullopt;

        return std::pair { code, position + 1 };
    }

    /** Goes through the text as expat reads it, calling `onReference (at, code, end)` for each
        character reference where expat reads references and `onMapped (at)` for each code point
        U+10FF00 to U+10FF20 written as it is where expat reports it as text. */
    template <typename OnReference, typename OnMapped>
    void forEachMappable (std::string_view text, OnReference&& onReference, OnMapped&& onMapped)
    {
        const auto skipTo = [&text] (size_t from, std::string_view end)
        {
            const auto found = text.find (end, from);
            return found == std::string_view::npos ? text.size() : found + end.size();
        };

        for (size_t i = 0; i < text.size();)
        {
            if (text[i] != '<' && text[i] != '&' && text[i] != '\xf4')
            {
                ++i;
            }
            else if (text.compare (i, 9, "<![CDATA[") == 0)
            {
                const auto end = skipTo (i + 9, "]]>");

                for (auto at = text.find (mappedControlLead, i + 9); at < end; at = text.find (mappedControlLead, at + 1))
                    if (isMappedOrMark (text, at))
                        onMapped (at);

                i = end;
            }
            else if (text.compare (i, 4, "<!--") == 0)
            {
                i = skipTo (i + 4, "-->");
            }
            else if (text.compare (i, 2, "<?") == 0)
            {
                i = skipTo (i + 2, "?>");
            }
            else if (text.compare (i, 2, "&#") == 0)
            {
                if (const auto reference = readReference (text, i))
                {
                    onReference (i, reference->first, reference->second);
                    i = reference->second;
                }
                else
                {
                    i += 2;
                }
            }
            else
            {
                if (text[i] == '\xf4' && isMappedOrMark (text, i))
                    onMapped (i);

                ++i;
            }
        }
    }

    std::optional<std::string> withControlReferencesMapped (std::string_view text)
    {
        if (text.find ("&#") == std::string_view::npos)
            return std::nullopt;

        bool hasControls = false;
        forEachMappable (text, [&hasControls] (size_t, juce::int64 code, size_t) { hasControls = hasControls || isRefusedControl (code); },
                         [] (size_t) {});

        if (! hasControls)
            return std::nullopt;

        std::string mapped;
        mapped.reserve (text.size() + text.size() / 16);
        size_t copied = 0;

        forEachMappable (text,
                         [&] (size_t at, juce::int64 code, size_t end)
                         {
                             if (isRefusedControl (code))
                             {
                                 mapped.append (text.substr (copied, at - copied));
                                 mapped += "&#x10FF" + juce::String::toHexString ((int) code).paddedLeft ('0', 2).toStdString() + ";";
                                 copied = end;
                             }
                             else if (code >= firstMapped && code <= mark)
                             {
                                 mapped.append (text.substr (copied, at - copied));
                                 mapped += mappedMark;
                                 copied = at;
                             }
                         },
                         [&] (size_t at)
                         {
                             mapped.append (text.substr (copied, at - copied));
                             mapped += mappedMark;
                             copied = at;
                         });

        mapped.append (text.substr (copied));
        return mapped;
    }

    /** Builds JUCE's element tree from what expat reports, one element at a time on a stack
        of its own: no recursion, however deep the text. */
    class XmlTreeBuilder final
    {
    public:
        explicit XmlTreeBuilder (const OutsideText::Limits& l) : limits (l) {}

        OutsideText::Xml parse (std::string_view text)
        {
            // JUCE's parser skips white space before the declaration, which expat refuses.
            while (! text.empty() && isSpace (text.front()))
                text.remove_prefix (1);

            const auto mapped = withControlReferencesMapped (text);
            controlsMapped = mapped.has_value();

            if (controlsMapped)
                text = *mapped;

            if (text.size() > (size_t) std::numeric_limits<int>::max())
                return { nullptr, sizeError (limits.maxBytes), true };

            std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> owner (XML_ParserCreate ("UTF-8"), XML_ParserFree);

            if (owner == nullptr)
                return { nullptr, "out of memory", true };

            parser = owner.get();
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetCharacterDataHandler (parser, characters);
            XML_SetCdataSectionHandler (parser, startCdata, endCdata);
            XML_SetProcessingInstructionHandler (parser, processingInstruction);
            // Entities are declared only in a document type, which is refused as it starts:
            // no declaration is ever read, so no entity can expand or load anything.
            XML_SetStartDoctypeDeclHandler (parser, startDoctype);
            XML_SetEntityDeclHandler (parser, entityDeclaration);
            XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

            const auto status = XML_Parse (parser, text.data(), (int) text.size(), XML_TRUE);

            if (refusal.isNotEmpty())
                return { nullptr, refusal, true };

            if (root != nullptr)
                return { std::move (root), {} };

            if (status == XML_STATUS_ERROR)
                return { nullptr, juce::String (XML_ErrorString (XML_GetErrorCode (parser))) + " at line "
                                      + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser)) + ", column "
                                      + juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser) + 1) };

            return { nullptr, "no XML element" };
        }

    private:
        struct Open
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
            bool hasText = false;
        };

        static XmlTreeBuilder& from (void* data) { return *static_cast<XmlTreeBuilder*> (data); }

        void refuse (const juce::String& reason)
        {
            refusal = reason;
            stop();
        }

        void stop()
        {
            stopped = true;
            XML_StopParser (parser, XML_FALSE);
        }

        juce::String makeString (const char* data, size_t size) const
        {
            if (! controlsMapped || std::string_view (data, size).find (mappedControlLead) == std::string_view::npos)
                return juce::String::fromUTF8 (data, (int) size);

            std::string restored;
            restored.reserve (size);

            for (size_t i = 0; i < size; ++i)
            {
                if (size - i >= 4 && std::memcmp (data + i, mappedControlLead, 3) == 0
                    && (Byte) data[i + 3] >= 0x80 && (Byte) data[i + 3] <= 0xa0)
                {
                    // A mark keeps the code point after it as it is; any other is a control.
                    if ((Byte) data[i + 3] != 0xa0)
                    {
                        restored.push_back ((char) ((Byte) data[i + 3] - 0x80));
                        i += 3;
                    }
                    else if (size - i >= 8)
                    {
                        restored.append (data + i + 4, 4);
                        i += 7;
                    }
                    else
                    {
                        restored.append (data + i, 4);
                        i += 3;
                    }
                }
                else
                {
                    restored.push_back (data[i]);
                }
            }

            return juce::String::fromUTF8 (restored.data(), (int) restored.size());
        }

        void addText (bool evenIfBlank)
        {
            if (open.empty())
            {
                pendingText.clear();
                return;
            }

            auto text = makeString (pendingText.data(), pendingText.size());
            pendingText.clear();

            // As with JUCE's parser, which leaves out text of white space only between elements.
            if (! evenIfBlank && ! text.containsNonWhitespaceChars())
                return;

            open.back().children.emplace_back (juce::XmlElement::createTextElement (text));
            open.back().hasText = true;
        }

        static void XMLCALL startElement (void* data, const XML_Char* name, const XML_Char** attributes)
        {
            auto& self = from (data);

            if (self.stopped)
                return;

            // Text, then CDATA sections, become text elements one by one, as in JUCE's parser.
            self.addText (false);

            if ((int) self.open.size() >= self.limits.maxDepth)
                return self.refuse (depthError (self.limits.maxDepth));

            if (! self.limits.allowsTextBeforeElements && ! self.open.empty() && self.open.back().hasText)
                return self.refuse ("element after text");

            if (! isJuceName (name))
                return self.refuse ("a name that is not read: " + OutsideText::head (juce::String::fromUTF8 (name), 100));

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

            for (int i = 0; attributes[i] != nullptr; i += 2)
            {
                if (i / 2 >= self.limits.maxAttributes)
                    return self.refuse ("more than " + juce::String (self.limits.maxAttributes) + " attributes in an element");

                if (! isJuceName (attributes[i]))
                    return self.refuse ("a name that is not read: " + OutsideText::head (juce::String::fromUTF8 (attributes[i]), 100));

                const auto* value = attributes[i + 1];
                element->setAttribute (juce::Identifier (attributes[i]), self.makeString (value, std::strlen (value)));
            }

            self.open.push_back ({ std::move (element), {}, false });
        }

        static void XMLCALL endElement (void* data, const XML_Char*)
        {
            auto& self = from (data);

            if (self.stopped)
                return;

            self.addText (false);

            auto closed = std::move (self.open.back());
            self.open.pop_back();

            // Prepending costs nothing; appending walks all the children before it.
            for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
                closed.element->prependChildElement (child->release());

            if (! self.open.empty())
            {
                self.open.back().children.push_back (std::move (closed.element));
                return;
            }

            // JUCE's parser reads the first element and nothing after it.
            self.root = std::move (closed.element);
            self.stop();
        }

        static void XMLCALL characters (void* data, const XML_Char* text, int length)
        {
            auto& self = from (data);

            if (! self.stopped)
                self.pendingText.append (text, (size_t) length);
        }

        static void XMLCALL startCdata (void* data)
        {
            auto& self = from (data);

            if (! self.stopped)
                self.addText (false);
        }

        static void XMLCALL endCdata (void* data)
        {
            auto& self = from (data);

            if (! self.stopped)
                self.addText (true);
        }

        static void XMLCALL processingInstruction (void* data, const XML_Char*, const XML_Char*)
        {
            auto& self = from (data);

            if (! self.stopped && ! self.open.empty())
                self.refuse ("processing instruction inside an element");
        }

        static void XMLCALL startDoctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            auto& self = from (data);

            if (! self.stopped)
                self.refuse ("document type declarations are not read");
        }

        static void XMLCALL entityDeclaration (void* data, const XML_Char*, int, const XML_Char*, int,
                                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            auto& self = from (data);

            if (! self.stopped)
                self.refuse ("document type declarations are not read");
        }

        const OutsideText::Limits& limits;
        XML_Parser parser = nullptr;
        std::vector<Open> open;
        std::string pendingText;
        std::unique_ptr<juce::XmlElement> root;
        juce::String refusal;
        bool stopped = false, controlsMapped = false;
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
        return copyOfValidUtf8 (data, size);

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

namespace
{
/** The text of the bytes, checked: the byte order mark in front left out, then refused when
    they are not UTF-8. Empty when they are, with `data` and `size` narrowed to the text. */
juce::String checkUtf8Text (const char*& data, size_t& size, size_t maxBytes)
{
    if (size > maxBytes || size > (size_t) std::numeric_limits<int>::max())
        return sizeError (maxBytes);

    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    return OutsideText::isValidUtf8 (data, size) ? juce::String() : juce::String ("not UTF-8 text");
}

/** How many of the bytes juce::String::fromUTF8 takes: it ends the text at a first nul. No
    bytes may come as a null pointer (an empty vector's data), which memchr must never see. */
size_t lengthUpToNul (const char* data, size_t size) noexcept
{
    if (size == 0)
        return 0;

    const auto* zero = static_cast<const char*> (std::memchr (data, 0, size));
    return zero != nullptr ? static_cast<size_t> (zero - data) : size;
}
} // namespace

OutsideText::Text OutsideText::fromUtf8 (const char* data, size_t size, size_t maxBytes)
{
    if (const auto error = checkUtf8Text (data, size, maxBytes); error.isNotEmpty())
        return { {}, error };

    return { copyOfValidUtf8 (data, size), {} };
}

juce::String OutsideText::copyOfValidUtf8 (const char* data, size_t size)
{
    jassert (isValidUtf8 (data, size));
    size = lengthUpToNul (data, size);

    if (size == 0)
        return {};

    juce::String text;
    text.preallocateBytes (size);
    auto* destination = text.getCharPointer().getAddress();
    std::memcpy (destination, data, size);
    destination[size] = 0;
    return text;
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

    // The text is read straight into the string's own buffer and checked there: a settings
    // file is tens of megabytes, and every fresh copy of it costs as much again in page
    // faults. A file whose size says nothing (or that grows meanwhile) is read as a stream.
    const auto expected = stream.getTotalLength();

    if (expected <= 0 || expected > (juce::int64) maxBytes || expected >= std::numeric_limits<int>::max())
        return readStream (stream, maxBytes);

    juce::String text;
    text.preallocateBytes ((size_t) expected);
    auto* buffer = text.getCharPointer().getAddress();
    size_t size = 0;

    while (size < (size_t) expected)
    {
        const auto numRead = stream.read (buffer + size, (int) ((size_t) expected - size));

        if (numRead <= 0)
            break;

        size += (size_t) numRead;
    }

    if (! stream.isExhausted())
        return stream.setPosition (0) ? readStream (stream, maxBytes) : Text { {}, "cannot be read again after it changed" };

    const char* start = buffer;

    if (const auto error = checkUtf8Text (start, size, maxBytes); error.isNotEmpty())
        return { {}, error };

    size = lengthUpToNul (start, size);
    std::memmove (buffer, start, size);
    buffer[size] = 0;
    return { size > 0 ? std::move (text) : juce::String(), {} };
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
    char quote = 0;
    size_t digits = 0, maxDigits = 0;
    bool inNumber = false;

    // What the parser makes of a text costs more than its size says: each key name goes into
    // the program's pool of names, each key is looked for among its object's keys before it,
    // and each value is an object in memory. So they are counted where the parser meets them:
    // a value in each place that takes one (after "[", and after "," or ":" in an array or
    // object), a key after "{" or "," in an object. Bytes in between that the parser would
    // refuse are passed over, so the counts never fall short of the parser's.
    struct Open
    {
        bool isObject;
        int keys;
    };

    enum class Next { value, key, other };

    std::vector<Open> open;
    std::unordered_set<std::string_view> keyNames;
    auto next = Next::value;
    const char* keyStart = nullptr;
    int values = 0;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = data[i];

        if (quote == 0 && next == Next::value && ! isJsonSpace (c))
        {
            if (c != ']' && ++values > limits.maxValues)
                return "more than " + juce::String (limits.maxValues) + " values";

            next = Next::other;
        }
        else if (quote == 0 && next == Next::key && std::strchr ("\"'{}[],:", c) != nullptr)
        {
            if (c == '"')
            {
                if (++open.back().keys > limits.maxKeysPerObject)
                    return "more than " + juce::String (limits.maxKeysPerObject) + " keys in an object";

                keyStart = data + i + 1;
            }

            next = Next::other;
        }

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
            {
                ++i;
            }
            else if (c == quote)
            {
                quote = 0;

                if (keyStart != nullptr)
                {
                    keyNames.emplace (keyStart, (size_t) (data + i - keyStart));
                    keyStart = nullptr;

                    if (keyNames.size() > (size_t) limits.maxKeyNames)
                        return "more than " + juce::String (limits.maxKeyNames) + " distinct key names";
                }
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '-' && ! (i > 0 && (data[i - 1] == 'e' || data[i - 1] == 'E')))
        {
            // JUCE takes whatever follows a minus sign (after blanks) as the first digit of a
            // number, even a quote, and then reads the digits of a text as that number's.
            auto after = i + 1;

            while (after < size && (data[after] == ' ' || data[after] == '\t' || data[after] == '\n' || data[after] == '\r'))
                ++after;

            if (after >= size || data[after] < '0' || data[after] > '9')
                return "minus sign without a number";
        }
        else if (c == '[' || c == '{')
        {
            if ((int) open.size() >= limits.maxDepth)
                return depthError (limits.maxDepth);

            open.push_back ({ c == '{', 0 });
            next = c == '{' ? Next::key : Next::value;
        }
        else if ((c == ']' || c == '}') && ! open.empty())
        {
            open.pop_back();
        }
        else if (c == ',' && ! open.empty())
        {
            next = open.back().isObject ? Next::key : Next::value;
        }
        else if (c == ':' && ! open.empty() && open.back().isObject)
        {
            next = Next::value;
        }
    }

    return {};
}

OutsideText::Xml OutsideText::parseXml (const char* data, size_t size, const Limits& limits)
{
    if (size > limits.maxBytes)
        return { nullptr, sizeError (limits.maxBytes), true };

    if (! isValidUtf8 (data, size))
        return { nullptr, "not UTF-8 text", true };

    if (lengthUpToNul (data, size) != size)
        return { nullptr, "holds a zero byte", true };

    return XmlTreeBuilder (limits).parse ({ data, size });
}

OutsideText::Xml OutsideText::parseXml (const juce::String& text, const Limits& limits)
{
    return parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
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
