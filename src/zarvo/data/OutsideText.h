#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zarvo
{

/** The one gate between text from outside the program (a plug-in's answer, a file a plug-in
    installed, a web answer, the stored settings) and JUCE's String, XML and JSON readers.

    JUCE 7.0.5 trusts its input: bytes that are not UTF-8 make its strings step past the end
    of their buffers, its XML and JSON parsers recurse once per level of nesting, and its XML
    parser never returns from some constructs (a processing instruction followed by text
    inside an element, an unknown entity that swallows the next tag). Outside XML therefore
    never reaches JUCE's XML parser: expat, a parser made for hostile input, reads it, without
    document types or entities of its own and within the limits, and JUCE's element tree is
    built from what expat reports. JSON is checked in one pass over the bytes, without
    recursion, before JUCE's parser sees it. Each reader says what it refused, so that each
    caller can report a clear error for that file or answer and go on with the rest. */
class OutsideText final
{
public:
    OutsideText() = delete;

    /** How much a reader accepts. */
    struct Limits
    {
        /** The most bytes of text. */
        size_t maxBytes = 16 * 1024 * 1024;

        /** The deepest nesting of elements, objects or arrays. */
        int maxDepth = 64;

        /** Whether an element may follow text inside its parent. JUCE's single-line writer
            dereferences a null line break for such an element when its attributes are long,
            and JUCE's properties file writes each stored element that way as it loads it. */
        bool allowsTextBeforeElements = true;

        /** The most attributes of one element: JUCE's element looks through all of its
            attributes for each one it is given. */
        int maxAttributes = 256;

        /** The most distinct key names in a JSON text: JUCE keeps every name it reads for the
            rest of the run in one sorted pool of the whole program, where each new name is
            searched for and inserted. */
        int maxKeyNames = 1024;

        /** The most keys of one JSON object: JUCE's object looks through all of its keys for
            each one it is given. */
        int maxKeysPerObject = 1024;

        /** The most JSON values in all (every text, number, literal, array and object, the
            outermost included): each becomes an object of its own in memory. */
        int maxValues = 1024 * 1024;
    };

    /** Text that passed a check, or why it was refused. */
    struct Text
    {
        juce::String text;
        juce::String error;

        bool failed() const noexcept { return error.isNotEmpty(); }
    };

    /** A parsed XML document, or why it was refused or could not be read. */
    struct Xml
    {
        std::unique_ptr<juce::XmlElement> element;
        juce::String error;

        /** True when the text was refused for what it holds or how large or deep it is, rather
            than for malformed XML. */
        bool refused = false;

        bool failed() const noexcept { return element == nullptr; }
    };

    /** A parsed JSON value, or why it was refused or could not be read. */
    struct Json
    {
        juce::var value;
        juce::String error;

        /** True when the check refused the text before JUCE's parser saw it. */
        bool refused = false;

        bool failed() const noexcept { return error.isNotEmpty(); }
    };

    /** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code
        points past U+10FFFF). */
    static bool isValidUtf8 (const char* data, size_t size) noexcept;

    /** The bytes as text; every sequence that is not well-formed UTF-8 becomes U+FFFD. */
    static juce::String fromUtf8Replacing (const char* data, size_t size);

    /** Bytes that isValidUtf8 accepts (or a part of them cut between characters) as
        juce::String::fromUTF8 makes them, up to a first nul, but copied at once instead of a
        character at a time: a settings file is tens of megabytes. */
    static juce::String copyOfValidUtf8 (const char* data, size_t size);

    /** The bytes as text, refused when they are not UTF-8 or larger than the limit. A byte
        order mark in front is left out. */
    static Text fromUtf8 (const char* data, size_t size, size_t maxBytes);

    /** Reads at most maxBytes from the stream as UTF-8 text; more than that is refused
        without reading the rest. */
    static Text readStream (juce::InputStream& stream, size_t maxBytes);

    /** Reads a whole file as UTF-8 text, refusing one larger than maxBytes before reading it. */
    static Text readFile (const juce::File& file, size_t maxBytes);

    /** Empty when JUCE's JSON parser may be given the text; otherwise why not: too large,
        nested too deep, more key names, keys in an object or values than the limits allow, or
        a number with more digits than JUCE's reader of numbers holds. One pass over the bytes,
        counting as JUCE's parser reads: a key name is counted as written (escapes and all). */
    static juce::String checkJson (const char* data, size_t size, const Limits& limits);

    /** Parses the first element of an XML document held in a string, as JUCE's parser would
        read a well-formed one: what follows that element is not read, text of white space
        only between elements is left out, comments are skipped, and CDATA sections become
        text elements of their own. Refused: text larger than the limit, nested deeper,
        elements with more attributes, a document type (and so any entity but the five of
        XML), a processing instruction inside an element, names that JUCE's parser does not
        read, and elements after text where the limits say so. */
    static Xml parseXml (const juce::String& text, const Limits& limits);

    /** Parses an XML document from raw bytes, refusing bytes that are not UTF-8. */
    static Xml parseXml (const char* data, size_t size, const Limits& limits);

    /** Checks and parses JSON held in a string. */
    static Json parseJson (const juce::String& text, const Limits& limits);

    /** Checks and parses JSON from raw bytes, refusing bytes that are not UTF-8. */
    static Json parseJson (const char* data, size_t size, const Limits& limits);

    /** At most the first maxCharacters of a text, for log lines and messages; a longer
        text ends with a note of how much was left out. */
    static juce::String head (const juce::String& text, int maxCharacters = defaultHeadLength);

    /** How much of an outside text a log line or message quotes by default. */
    static constexpr int defaultHeadLength = 2000;
};

} // namespace zarvo
