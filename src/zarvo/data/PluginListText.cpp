#include "zarvo/data/PluginListText.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarvo
{

namespace
{
/** The ASCII characters that JUCE's XML writer puts into attribute values as they are; it
    writes every other character as an entity. */
constexpr bool isLegalCharacter (uint32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    return c != 0 && std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find (static_cast<char> (c)) != std::string_view::npos;
}

constexpr auto legalCharacters = []
{
    std::array<bool, 128> table {};

    for (uint32_t c = 0; c < table.size(); ++c)
        table[c] = isLegalCharacter (c);

    return table;
}();

bool isLegal (uint32_t c) noexcept
{
    return c < legalCharacters.size() && legalCharacters[c];
}

//==============================================================================
/** Where the writer puts its bytes: it runs twice over the list, first into a counter and then
    into the string, so that the text of a long list is allocated once, at its exact size. */
struct ByteCounter
{
    void append (std::string_view bytes) noexcept   { size += bytes.size(); }
    void push_back (char) noexcept                  { ++size; }

    size_t size = 0;
};

struct ByteFiller
{
    void append (std::string_view bytes) noexcept
    {
        std::memcpy (destination, bytes.data(), bytes.size());
        destination += bytes.size();
    }

    void push_back (char c) noexcept                { *destination++ = c; }

    char* destination;
};

/** Compares what is written with a text, byte for byte, without keeping it. */
struct ByteComparer
{
    void append (std::string_view bytes) noexcept
    {
        same = same && bytes.size() <= rest.size() && std::memcmp (rest.data(), bytes.data(), bytes.size()) == 0;
        rest.remove_prefix (same ? bytes.size() : rest.size());
    }

    void push_back (char c) noexcept                { append (std::string_view (&c, 1)); }

    std::string_view rest;
    bool same = true;
};

struct ByteString
{
    void append (std::string_view bytes)            { text.append (bytes); }
    void push_back (char c)                         { text.push_back (c); }

    std::string text;
};

template <typename Sink>
void appendNumber (Sink& sink, int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars (std::begin (buffer), std::end (buffer), value);
    sink.append (std::string_view (buffer, static_cast<size_t> (result.ptr - buffer)));
}

/** Lower-case digits without leading zeros, like String::toHexString. */
template <typename Sink>
void appendHex (Sink& sink, uint64_t value)
{
    char buffer[16];
    auto* start = std::end (buffer);

    do
    {
        *--start = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
    while (value != 0);

    sink.append (std::string_view (start, static_cast<size_t> (std::end (buffer) - start)));
}

/** The same character-for-character escaping as JUCE's writer, which decodes the UTF-8 of a
    value one code point at a time and stops at the first nul it decodes. */
template <typename Sink>
void appendEscaped (Sink& sink, const juce::String& value)
{
    auto t = value.getCharPointer();

    for (;;)
    {
        // Runs of plain ASCII, the bulk of every value, are copied in one go.
        const auto* runStart = t.getAddress();
        const auto* runEnd = runStart;

        while (isLegal (static_cast<unsigned char> (*runEnd)))
            ++runEnd;

        sink.append (std::string_view (runStart, static_cast<size_t> (runEnd - runStart)));
        t = juce::CharPointer_UTF8 (runEnd);

        const auto character = static_cast<uint32_t> (t.getAndAdvance());

        if (character == 0)
            break;

        if (isLegal (character))
        {
            sink.push_back (static_cast<char> (character));
            continue;
        }

        switch (character)
        {
            case '&': sink.append ("&amp;"); break;
            case '"': sink.append ("&quot;"); break;
            case '>': sink.append ("&gt;"); break;
            case '<': sink.append ("&lt;"); break;
            default:
                sink.append ("&#");
                appendNumber (sink, static_cast<int> (character));
                sink.push_back (';');
                break;
        }
    }
}

/** A sync stamps every plug-in of its answer with the same time, so a list holds few distinct
    times. JUCE formats a time with half a dozen look-ups of the local time zone; this formats
    each distinct time of one write once. */
class TimeTexts final
{
public:
    std::string_view get (juce::Time time)
    {
        const auto [found, isNew] = texts.try_emplace (time.toMilliseconds());

        if (isNew)
            appendEscaped (found->second, time.toISO8601 (false));

        return found->second.text;
    }

private:
    std::unordered_map<int64_t, ByteString> texts;
};

/** The sync times of a text that the writer's text is compared with: each as the text has it
    where it needs no escaping, which is what JUCE writes for it. Formatting a time costs a
    time-zone lookup, and a list may hold as many times as entries. Only for entries that were
    read from that very text: a text that compares equal to the end gave each entry its time
    from the text at the place where it is taken here. */
class TimesInText final
{
public:
    explicit TimesInText (const ByteComparer& c) : comparer (c) {}

    std::string_view get (juce::Time time)
    {
        constexpr std::string_view start = " lastSyncedTime=\"";

        if (comparer.same && comparer.rest.starts_with (start))
        {
            const auto value = comparer.rest.substr (start.size());
            const auto end = value.find ('"');

            if (end != std::string_view::npos && end > 0
                && value.substr (0, end).find_first_not_of ("0123456789T.:+-Z") == std::string_view::npos)
                return value.substr (0, end);
        }

        return formatted.get (time);
    }

private:
    const ByteComparer& comparer;
    TimeTexts formatted;
};

/** Appends elements with their attributes in the order they are given. */
template <typename Sink>
class TextWriter final
{
public:
    explicit TextWriter (Sink& s) : sink (s) {}

    void raw (std::string_view bytes)               { sink.append (bytes); }

    void attribute (std::string_view name, const juce::String& value)
    {
        startAttribute (name);
        appendEscaped (sink, value);
        sink.push_back ('"');
    }

    void attribute (std::string_view name, int64_t value)
    {
        startAttribute (name);
        appendNumber (sink, value);
        sink.push_back ('"');
    }

    void hexAttribute (std::string_view name, uint64_t value)
    {
        startAttribute (name);
        appendHex (sink, value);
        sink.push_back ('"');
    }

    void escapedAttribute (std::string_view name, std::string_view escapedValue)
    {
        startAttribute (name);
        sink.append (escapedValue);
        sink.push_back ('"');
    }

private:
    void startAttribute (std::string_view name)
    {
        sink.push_back (' ');
        sink.append (name);
        sink.append ("=\"");
    }

    Sink& sink;
};

template <typename Sink, typename Times>
void writePlugin (TextWriter<Sink>& out, Times& times, const PluginInformation& plugin)
{
    out.raw ("<PluginInformation");
    out.escapedAttribute ("lastSyncedTime", times.get (plugin.getLastSyncedTime()));
    out.raw (">");

    // The attributes of PluginDescription::createXml, in its order.
    const auto& d = plugin.getDescription();
    out.raw ("<PluginDescription");
    out.attribute ("name", d.name);

    if (d.descriptiveName != d.name)
        out.attribute ("descriptiveName", d.descriptiveName);

    out.attribute ("format", d.pluginFormatName);
    out.attribute ("category", d.category);
    out.attribute ("manufacturer", d.manufacturerName);
    out.attribute ("version", d.version);
    out.attribute ("file", d.fileOrIdentifier);
    out.hexAttribute ("uniqueId", static_cast<uint32_t> (d.uniqueId));
    out.attribute ("isInstrument", d.isInstrument ? 1 : 0);
    out.hexAttribute ("fileTime", static_cast<uint64_t> (d.lastFileModTime.toMilliseconds()));
    out.hexAttribute ("infoUpdateTime", static_cast<uint64_t> (d.lastInfoUpdateTime.toMilliseconds()));
    out.attribute ("numInputs", d.numInputChannels);
    out.attribute ("numOutputs", d.numOutputChannels);
    out.attribute ("isShell", d.hasSharedContainer ? 1 : 0);
    out.attribute ("hasARAExtension", d.hasARAExtension ? 1 : 0);
    out.hexAttribute ("uid", static_cast<uint32_t> (d.deprecatedUid));
    out.raw ("/>");

    const auto& entry = plugin.getProductEntry();
    out.raw ("<PdbEntry");
    out.attribute ("brand", entry.brand);
    out.attribute ("pdbVersion", entry.pdbVersion);
    out.attribute ("pdbPath", entry.pdbPath);
    out.attribute ("pdbDevId", entry.pdbDevId);
    out.attribute ("url", entry.url);
    out.attribute ("pdbStatus", ProductEntry::statusToString (entry.status));
    out.attribute ("statusInfo", entry.statusInfo);
    out.raw ("/>");

    out.raw ("<options");
    out.attribute ("excludedFromSync", plugin.isExcludedFromSync() ? 1 : 0);
    out.attribute ("hidden", plugin.isHidden() ? 1 : 0);
    out.raw ("/></PluginInformation>");
}

template <typename Sink, typename Times>
void writeList (Sink& sink, Times& times, std::span<const PluginInformation> plugins)
{
    TextWriter<Sink> out (sink);
    out.raw ("<Plugins");
    out.attribute ("version", 1);

    if (plugins.empty())
    {
        out.raw ("/>");
        return;
    }

    out.raw (">");

    for (const auto& plugin : plugins)
        writePlugin (out, times, plugin);

    out.raw ("</Plugins>");
}

//==============================================================================
/** One attribute as it stands in the text: the value between its quotes, not yet decoded. */
struct Attribute
{
    std::string_view name;
    std::string_view value;
    bool hasEntities = false;
};

using Attributes = std::vector<Attribute>;

bool isIdentifierCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

/** The length of one of the entities that JUCE's reader knows, written the way its writer
    writes them, and what it stands for; 0 for anything else. */
size_t readEntity (const char* text, std::string* decoded)
{
    static constexpr std::pair<std::string_view, char> named[] = {
        { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' }, { "&lt;", '<' }, { "&gt;", '>' }
    };

    for (const auto& [entity, character] : named)
    {
        if (std::strncmp (text, entity.data(), entity.size()) == 0)
        {
            if (decoded != nullptr)
                decoded->push_back (character);

            return entity.size();
        }
    }

    if (text[1] != '#')
        return 0;

    uint32_t code = 0;
    size_t length = 2;

    for (; text[length] >= '0' && text[length] <= '9'; ++length)
    {
        if (length >= 9)
            return 0;

        code = code * 10 + static_cast<uint32_t> (text[length] - '0');
    }

    if (length == 2 || text[length] != ';' || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;

    if (decoded != nullptr)
    {
        char utf8[4];
        juce::CharPointer_UTF8 writer (utf8);
        writer.write (static_cast<juce::juce_wchar> (code));
        decoded->append (utf8, writer.getAddress());
    }

    return length + 1;
}

/** Walks text of exactly the shape that the writer gives. Every step returns false, or
    nothing, at the first byte that does not fit. */
class TextReader final
{
public:
    explicit TextReader (const char* text) : position (text) {}

    bool skip (std::string_view expected)
    {
        if (std::strncmp (position, expected.data(), expected.size()) != 0)
            return false;

        position += expected.size();
        return true;
    }

    bool atEnd() const noexcept  { return *position == 0; }

    enum class TagEnd { open, empty };

    /** Reads the attributes after a tag's name up to and including the tag's end. */
    std::optional<TagEnd> readAttributes (Attributes& attributes)
    {
        attributes.clear();

        for (;;)
        {
            if (*position == '>')
            {
                ++position;
                return TagEnd::open;
            }

            if (position[0] == '/' && position[1] == '>')
            {
                position += 2;
                return TagEnd::empty;
            }

            if (*position != ' ')
                return std::nullopt;

            const auto* nameStart = ++position;

            while (isIdentifierCharacter (*position))
                ++position;

            if (position == nameStart || position[0] != '=' || position[1] != '"')
                return std::nullopt;

            Attribute attribute;
            attribute.name = std::string_view (nameStart, static_cast<size_t> (position - nameStart));
            position += 2;

            const auto* valueStart = position;

            for (;;)
            {
                const auto c = static_cast<unsigned char> (*position);

                if (c == '"')
                    break;

                if (isLegal (c))
                {
                    ++position;
                }
                else if (const auto length = c == '&' ? readEntity (position, nullptr) : 0; length > 0)
                {
                    position += length;
                    attribute.hasEntities = true;
                }
                else
                {
                    return std::nullopt;
                }
            }

            attribute.value = std::string_view (valueStart, static_cast<size_t> (position - valueStart));
            ++position;
            attributes.push_back (attribute);
        }
    }

private:
    const char* position;
};

juce::String makeString (std::string_view text)
{
    return text.empty() ? juce::String()
                        : juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size()));
}

/** Formats, categories, makers, versions and brands repeat all through a list; each distinct
    text is allocated once and shared, which JUCE's reference-counted strings allow. */
class SharedTexts final
{
public:
    juce::String get (std::string_view text)
    {
        if (text.empty())
            return {};

        if (const auto found = texts.find (text); found != texts.end())
            return found->second;

        auto shared = makeString (text);
        texts.emplace (std::string_view (shared.toRawUTF8(), text.size()), shared);
        return shared;
    }

private:
    // The keys point into the strings that they map to.
    std::unordered_map<std::string_view, juce::String> texts;
};

/** Reads attribute values the way juce::XmlElement's getters do: the first attribute of the
    name counts, and numbers are read by JUCE's own rules from the decoded text. */
class AttributeValues final
{
public:
    explicit AttributeValues (const Attributes& a) : attributes (a) {}

    juce::String getString (std::string_view name, const juce::String& defaultValue = {})
    {
        if (const auto* attribute = find (name))
            return makeString (decode (*attribute));

        return defaultValue;
    }

    juce::String getSharedString (std::string_view name, SharedTexts& shared)
    {
        if (const auto* attribute = find (name))
            return shared.get (decode (*attribute));

        return {};
    }

    int getInt (std::string_view name, int defaultValue = 0)
    {
        if (const auto* attribute = find (name))
            return decodedPointer (*attribute).getIntValue32();

        return defaultValue;
    }

    bool getBool (std::string_view name, bool defaultValue = false)
    {
        if (const auto* attribute = find (name))
        {
            const auto first = *decodedPointer (*attribute).findEndOfWhitespace();
            return first == '1' || first == 't' || first == 'y' || first == 'T' || first == 'Y';
        }

        return defaultValue;
    }

    /** Like String::getHexValue32 and getHexValue64, which skip whatever is not a hex digit. */
    template <typename Unsigned>
    Unsigned getHex (std::string_view name)
    {
        Unsigned result = 0;

        if (const auto* attribute = find (name))
        {
            for (auto t = decodedPointer (*attribute); ! t.isEmpty();)
                if (const auto digit = juce::CharacterFunctions::getHexDigitValue (t.getAndAdvance()); digit >= 0)
                    result = static_cast<Unsigned> (result << 4) | static_cast<Unsigned> (digit);
        }

        return result;
    }

    /** The decoded text of an attribute; it is valid until the next call. */
    std::string_view decode (const Attribute& attribute)
    {
        if (! attribute.hasEntities)
            return attribute.value;

        scratch.clear();

        for (const auto* c = attribute.value.data(), *end = c + attribute.value.size(); c < end;)
        {
            if (*c == '&')
                c += readEntity (c, &scratch);
            else
                scratch.push_back (*c++);
        }

        return scratch;
    }

    const Attribute* find (std::string_view name) const
    {
        for (const auto& attribute : attributes)
            if (attribute.name == name)
                return &attribute;

        return nullptr;
    }

private:
    /** The decoded text with a nul after it, for JUCE's number readers. */
    juce::CharPointer_UTF8 decodedPointer (const Attribute& attribute)
    {
        const auto text = decode (attribute);

        if (text.data() != scratch.data())
            scratch.assign (text);

        return juce::CharPointer_UTF8 (scratch.data());
    }

    const Attributes& attributes;
    std::string scratch;
};

/** Sync times come in long runs of the same text; each distinct one is parsed once. */
class TimeReader final
{
public:
    juce::Time read (AttributeValues& values)
    {
        const auto* attribute = values.find ("lastSyncedTime");
        const auto text = attribute != nullptr ? values.decode (*attribute) : std::string_view();

        if (! hasLast || text != lastText)
        {
            lastText.assign (text);
            lastTime = juce::Time::fromISO8601 (juce::String (juce::CharPointer_UTF8 (lastText.data())));
            hasLast = true;
        }

        return lastTime;
    }

private:
    std::string lastText;
    juce::Time lastTime;
    bool hasLast = false;
};
} // namespace

//==============================================================================
juce::String PluginListText::write (std::span<const PluginInformation> plugins)
{
    TimeTexts times;
    ByteCounter counter;
    writeList (counter, times, plugins);

    // The string's own buffer is filled in place: the text of a long list is tens of
    // megabytes, and every fresh copy of it costs as much again in page faults.
    juce::String text;
    text.preallocateBytes (counter.size);
    auto* start = text.getCharPointer().getAddress();
    ByteFiller filler { start };
    writeList (filler, times, plugins);

    jassert (filler.destination == start + counter.size);
    *filler.destination = 0;
    return text;
}

std::optional<PluginListText::Contents> PluginListText::readExact (const juce::String& text)
{
    auto contents = read (text);

    if (! contents.has_value() || contents->version == 0)
        return std::nullopt;

    ByteComparer comparer { std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
    TimesInText times (comparer);
    writeList (comparer, times, contents->plugins);

    if (! comparer.same || ! comparer.rest.empty())
        return std::nullopt;

    return contents;
}

std::optional<PluginListText::Contents> PluginListText::read (const juce::String& text)
{
    TextReader in (text.toRawUTF8());
    Attributes attributes, childAttributes;

    if (! in.skip ("<Plugins"))
        return std::nullopt;

    const auto rootEnd = in.readAttributes (attributes);

    if (! rootEnd.has_value())
        return std::nullopt;

    Contents contents;
    contents.version = AttributeValues (attributes).getInt ("version");

    // No entry takes less than 400 bytes. Reserving more than is used costs no memory that
    // is touched; growing a vector of a hundred thousand entries copies it all again.
    contents.plugins.reserve (text.getNumBytesAsUTF8() / 400);

    TimeReader times;
    SharedTexts shared;

    while (*rootEnd == TextReader::TagEnd::open && ! in.skip ("</Plugins>"))
    {
        if (! in.skip ("<PluginInformation"))
            return std::nullopt;

        const auto end = in.readAttributes (attributes);

        if (! end.has_value())
            return std::nullopt;

        AttributeValues pluginValues (attributes);
        auto& plugin = contents.plugins.emplace_back();
        plugin.lastSyncedTime = times.read (pluginValues);

        bool seenDescription = false, seenEntry = false, seenOptions = false;

        while (*end == TextReader::TagEnd::open && ! in.skip ("</PluginInformation>"))
        {
            // Only the first child of each name counts, as with XmlElement::getChildByName.
            bool* seen = nullptr;

            if (in.skip ("<PluginDescription"))
                seen = &seenDescription;
            else if (in.skip ("<PdbEntry"))
                seen = &seenEntry;
            else if (in.skip ("<options"))
                seen = &seenOptions;
            else
                return std::nullopt;

            if (in.readAttributes (childAttributes) != TextReader::TagEnd::empty)
                return std::nullopt;

            if (std::exchange (*seen, true))
                continue;

            AttributeValues values (childAttributes);

            if (seen == &seenDescription)
            {
                // What PluginDescription::loadFromXml reads, with its defaults.
                auto& d = plugin.description;
                d.name               = values.getString ("name");
                d.descriptiveName    = values.getString ("descriptiveName", d.name);
                d.pluginFormatName   = values.getSharedString ("format", shared);
                d.category           = values.getSharedString ("category", shared);
                d.manufacturerName   = values.getSharedString ("manufacturer", shared);
                d.version            = values.getSharedString ("version", shared);
                d.fileOrIdentifier   = values.getString ("file");
                d.isInstrument       = values.getBool ("isInstrument", false);
                d.lastFileModTime    = juce::Time (static_cast<int64_t> (values.getHex<uint64_t> ("fileTime")));
                d.lastInfoUpdateTime = juce::Time (static_cast<int64_t> (values.getHex<uint64_t> ("infoUpdateTime")));
                d.numInputChannels   = values.getInt ("numInputs");
                d.numOutputChannels  = values.getInt ("numOutputs");
                d.hasSharedContainer = values.getBool ("isShell", false);
                d.hasARAExtension    = values.getBool ("hasARAExtension", false);
                d.deprecatedUid      = static_cast<int> (values.getHex<uint32_t> ("uid"));
                d.uniqueId           = static_cast<int> (values.getHex<uint32_t> ("uniqueId"));
            }
            else if (seen == &seenEntry)
            {
                auto& entry = plugin.productEntry;
                entry.brand      = values.getSharedString ("brand", shared);
                entry.pdbVersion = values.getSharedString ("pdbVersion", shared);
                entry.pdbPath    = values.getString ("pdbPath");
                entry.pdbDevId   = values.getInt ("pdbDevId");
                entry.url        = values.getString ("url");
                entry.status     = ProductEntry::statusFromString (values.getSharedString ("pdbStatus", shared));
                entry.statusInfo = values.getSharedString ("statusInfo", shared);
            }
            else
            {
                plugin.excludedFromSync = values.getBool ("excludedFromSync", false);
                plugin.hidden           = values.getBool ("hidden", false);
            }
        }
    }

    if (! in.atEnd())
        return std::nullopt;

    // A list of an old schema is dropped; the text above was still checked, as a malformed
    // text is not read at all.
    if (contents.version == 0)
        contents.plugins.clear();

    return contents;
}

} // namespace zarvo
