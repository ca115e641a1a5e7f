#include "DataTestHelpers.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/OutsideText.h"
#include "zarvo/data/StoredInformation.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
juce::String deep (const char* level, int count) { return juce::String::repeatedString (level, count); }

std::string bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// The 16 bytes that once made JUCE read past the end of a string's buffer.
const std::string invalidUtf8 ("s<?xmll>\x80\xff\xff\xff\x3e\xff\x3e\x3e", 16);

constexpr OutsideText::Limits limits { 1024 * 1024, 64 };

bool isValidUtf8String (const juce::String& text)
{
    return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}
} // namespace

// The outside XML that once hung or crashed JUCE's parser, or got past the check in front of
// it, is refused with its reason (or is malformed XML to the parser), and returns at once.
TEST (OutsideText, XmlThatJuceCannotReadSafelyIsRefused)
{
    constexpr auto malformed = "";   // refused as malformed XML, with the parser's message

    struct Case
    {
        const char* name;
        std::string text;
        const char* refusal;   // nullptr: read
    };

    const Case cases[] = {
        { "a plain document", bytesOf ("<?xml version=\"1.0\"?>\n<!-- c --><a x=\"1 &amp; &#x41; &#65;\" y='&lt;'><b/>t<![CDATA[<c>]]></a> trailing <"), nullptr },
        { "a processing instruction before the root", "<?xml version=\"1.0\"?><?other?><a/>", nullptr },
        { "nesting at the limit", bytesOf (deep ("<a>", 64) + deep ("</a>", 64)), nullptr },
        { "nesting past the limit", bytesOf (deep ("<a>", 65) + deep ("</a>", 65)), "nested deeper than 64 levels" },
        { "300,000 open elements", bytesOf (deep ("<a>", 300000)), "nested deeper than 64 levels" },
        { "more than the limit allows", bytesOf (deep ("<a/>", 300000)), "larger than 1048576 bytes" },
        { "only the first element is read", bytesOf (deep ("<a></a>", 10000)), nullptr },
        { "self-closed elements do not nest", bytesOf ("<r>" + deep ("<a/>", 10000) + "</r>"), nullptr },
        { "a processing instruction followed by text", "<plugins><?x?>b</plugins>", "processing instruction inside an element" },
        { "a processing instruction between elements", "<plugins><?x?><a/></plugins>", "processing instruction inside an element" },
        { "a document type", "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>", "document type declarations are not read" },
        { "a document type without declarations", "<!DOCTYPE a><a/>", "document type declarations are not read" },
        { "an external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "document type declarations are not read" },
        { "an entity of its own", "<a>&e;</a>", malformed },
        { "an unknown entity that swallows a tag", "<?xml version=\"1.0\"?><plugins>&</;<?x?>b</plugins>", malformed },
        { "30,000 of them", bytesOf ("<plugins>" + deep ("<a>&</a;", 30000) + "</plugins>"), malformed },
        { "a reference to a surrogate", "<a>&#xD800;</a>", malformed },
        { "a reference past Unicode", "<a x=\"&#1114112;\"/>", malformed },
        { "a reference to zero", "<a>&#0;</a>", malformed },
        { "a reference without end", "<a>&#x41</a>", malformed },
        { "text in a tag", "<a \"x\"/>", malformed },
        { "a tag without a name", "<a>< b/></a>", malformed },
        { "an attribute without a value", "<a x/>", malformed },
        { "an element left open", "<a><b></b>", malformed },
        { "no element", "  ", malformed },
        { "a name that JUCE does not read", "<a\xc3\xa4/>", "a name that is not read: a\xc3\xa4" },
        { "too many attributes", bytesOf ("<a" + [] { juce::String a; for (int i = 0; i < 257; ++i) a << " a" << i << "=\"\""; return a; }() + "/>"),
          "more than 256 attributes in an element" },
        { "bytes that are not UTF-8", invalidUtf8, "not UTF-8 text" },
        { "a zero byte", std::string ("<a>\0</a>", 8), "holds a zero byte" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = OutsideText::parseXml (c.text.data(), c.text.size(), limits);

        if (c.refusal == nullptr)
        {
            EXPECT_FALSE (parsed.failed()) << c.name << ": " << parsed.error;
            continue;
        }

        EXPECT_TRUE (parsed.failed()) << c.name;
        EXPECT_EQ (parsed.refused, juce::String (c.refusal).isNotEmpty()) << c.name << ": " << parsed.error;
        EXPECT_TRUE (parsed.error.isNotEmpty()) << c.name;

        if (parsed.refused)
        {
            EXPECT_EQ (parsed.error, juce::String::fromUTF8 (c.refusal)) << c.name;
        }
    }
}

// The tree is the one JUCE's parser builds from the same well-formed text: white space between
// elements left out, text with its white space kept, CDATA sections as text of their own,
// comments skipped, attributes in their order, the five entities and character references
// decoded, line ends as JUCE reads them, and what follows the first element not read.
TEST (OutsideText, XmlIsReadAsJuceReadsIt)
{
    juce::XmlElement written ("w");
    written.setAttribute ("controls", juce::String::fromUTF8 ("a\x01" "b\tc\nd\re\x1f\xc3\xbc\"'<>&"));
    written.addTextElement (juce::String::fromUTF8 ("t\x02 \xe2\x82\xac\n"));

    // Code points of the last private-use plane beside control characters, which JUCE writes as
    // references (U+10FF00 once cut the text short).
    juce::XmlElement privateUse ("p");
    const auto privateUseText = juce::String::fromUTF8 ("a\x01\xf4\x8f\xbc\x80" "b\xf4\x8f\xbc\x85\xf4\x8f\xbc\xa0\xf4\x8f\xbc\x9f" "c\x1f");
    privateUse.setAttribute ("v", privateUseText);
    privateUse.addTextElement (privateUseText);

    const juce::String documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n  <VALUE name=\"b\"><x z=\"2\" y=\"1\"/></VALUE>\n</PROPERTIES>\n",
        "  <a>  <b>  text &amp; more  </b> <!-- c -->  <c/>tail</a>",
        "<a>x<!-- c -->y &lt;&gt;&quot;&apos;&#65;&#x42;<b/>  <![CDATA[ <raw> ]]>  <![CDATA[]]>z</a>",
        "<a>one\r\ntwo\rthree</a>",
        "<a b='single' c=\"double\" d=\"&#10;&#13;&#9;\"/>",
        "<a><b/></a> <c/> anything",
        "<n:a n:b=\"1\" _c.d-e=\"2\"/>",
        written.toString(),
        written.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<a>t\r\n</a>",
        privateUse.toString(),
        // The same written as they are, and references where expat reads none.
        juce::String::fromUTF8 ("<a x=\"&#2;\xf4\x8f\xbc\x82\">&#1;\xf4\x8f\xbc\x81&#x10FF03;<![CDATA[&#1; \xf4\x8f\xbc\x81]]><!-- &#3; --></a>"),
    };

    for (const auto& text : documents)
    {
        const auto parsed = OutsideText::parseXml (text, limits);
        ASSERT_FALSE (parsed.failed()) << text << ": " << parsed.error;

        const auto juces = juce::parseXML (text);
        ASSERT_NE (juces, nullptr) << text;
        EXPECT_EQ (parsed.element->toString(), juces->toString()) << text;
        EXPECT_TRUE (parsed.element->isEquivalentTo (juces.get(), false)) << text;
    }

    const auto controls = OutsideText::parseXml (written.toString(), limits);
    ASSERT_FALSE (controls.failed()) << controls.error;
    EXPECT_TRUE (controls.element->isEquivalentTo (&written, false));
}

// A character reference may have any number of leading zeros: it names the same code point
// however it is written, in an attribute as in text. A control character (which JUCE writes
// as a reference, and XML does not allow) is one with leading zeros too; a reference past
// U+10FFFF is none, however many digits it has.
TEST (OutsideText, CharacterReferencesAreReadWithAllTheirDigits)
{
    struct Case
    {
        const char* name;
        const char* references;
        const char* text;   // nullptr: malformed
    };

    const Case cases[] = {
        { "a private-use code point with leading zeros beside a control", "&#x000010FF01;&#1;", "\xf4\x8f\xbc\x81\x01" },
        { "the same in decimal", "&#0000000001113857;&#1;", "\xf4\x8f\xbc\x81\x01" },
        { "the mark of the private-use plane with leading zeros", "&#x00000010FF20;&#2;", "\xf4\x8f\xbc\xa0\x02" },
        { "controls with leading zeros", "&#x0000000001;&#00000000000031;", "\x01\x1f" },
        { "a letter after forty zeros", "&#x000000000000000000000000000000000000000041;", "A" },
        { "past Unicode with leading zeros", "&#x0000000110000;&#1;", nullptr },
        { "past 64 bits, hex, where the low bits are a control", "&#x10000000000000001;", nullptr },
        { "past 64 bits, decimal, where the low bits are a control", "&#18446744073709551617;", nullptr },
        { "past 64 bits, where the low bits are the private-use plane", "&#x1000000000010FF01;&#1;", nullptr },
        { "zero with leading zeros", "&#x000000000;", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto document = juce::String ("<a v=\"") + c.references + "\">" + c.references + "</a>";
        const auto parsed = OutsideText::parseXml (document, limits);

        if (c.text == nullptr)
        {
            EXPECT_TRUE (parsed.failed()) << c.name;
            EXPECT_FALSE (parsed.refused) << c.name << ": " << parsed.error;
            continue;
        }

        ASSERT_FALSE (parsed.failed()) << c.name << ": " << parsed.error;
        const auto expected = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (parsed.element->getStringAttribute ("v"), expected) << c.name;
        EXPECT_EQ (parsed.element->getAllSubText(), expected) << c.name;
    }
}

// JUCE's single-line writer, which its properties file uses on every stored element as it
// loads it, dereferences a null line break for an element with long attributes after text.
TEST (OutsideText, ElementsAfterTextCanBeRefused)
{
    constexpr OutsideText::Limits stored { 1024, 64, false };

    struct Case
    {
        const char* text;
        const char* error;
    };

    const Case cases[] = {
        { "<a>t<b/></a>", "element after text" },
        { "<a><![CDATA[]]><b/></a>", "element after text" },
        { "<a>&amp;<b/></a>", "element after text" },
        { "<a> \n <b/> <!-- c --> <c>t</c><d/>t</a>", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (OutsideText::parseXml (c.text, std::strlen (c.text), stored).error, juce::String (c.error)) << c.text;
        EXPECT_EQ (OutsideText::parseXml (c.text, std::strlen (c.text), limits).error, juce::String()) << c.text;
    }
}

TEST (OutsideText, JsonNestingCountsOnlyOutsideTexts)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    };

    const Case cases[] = {
        { "an answer", R"({"a":[1,{"b":"]}"}],'c':'[[{{\'','d':"\"[["})", "" },
        { "arrays at the limit", bytesOf (deep ("[", 64)), "" },
        { "200,000 arrays", bytesOf (deep ("[", 200000)), "nested deeper than 64 levels" },
        { "200,000 objects", bytesOf (deep ("{\"a\":", 200000)), "nested deeper than 64 levels" },
        { "closed arrays do not add up", bytesOf (deep ("[]", 100000)), "" },
        { "closing brackets do not make room", bytesOf (deep ("]", 100) + deep ("[", 65)), "nested deeper than 64 levels" },
        { "bytes that are not UTF-8", invalidUtf8, "not UTF-8 text" },
        // JUCE's reader of numbers overflows past 18 digits before the point and 9 in the exponent.
        { "a number of 18 digits", "[-123456789012345678, 1e-12345678, 2E+8]", "" },
        { "a number of 19 digits", "[1234567890123456789]", "number with too many digits" },
        { "an exponent of 9 digits", "[1e-123456789]", "number with too many digits" },
        { "an exponent past a double's range", "[5448000200000002e123456789, 2E+12345678]", "number out of range" },
        { "a long fraction", "[0.123456789012345678901234]", "" },
        // JUCE reads on from a minus sign into a text's digits as if they were the number's.
        { "a minus sign before a text", "[ -\"5555555555555555555555555555.CO\n\"]", "minus sign without a number" },
        { "a minus sign at the end", "[1,-", "minus sign without a number" },
        { "a minus sign and blanks before digits", "[- 5, -\n7]", "" },
        // A number with a point or an exponent is a double, which a reader of an int takes as it is.
        { "doubles in the range of int", "[1.5, -2147483647.9, 4E4, 45E-6, 0.000001e9]", "" },
        { "a double past the range of int", "{\"deviceGroupId\":444445E45}", "number out of range" },
        { "a negative double past the range of int", "[-2147483648.0]", "number out of range" },
        { "long digits in a text", "[\"12345678901234567890123\"]", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OutsideText::checkJson (c.text.data(), c.text.size(), limits), juce::String (c.error)) << c.name;

    const auto deepObjects = OutsideText::parseJson (deep ("{\"a\":", 200000), { 16 * 1024 * 1024, 64 });
    EXPECT_TRUE (deepObjects.failed());
    EXPECT_TRUE (deepObjects.refused);
    EXPECT_EQ (deepObjects.error, "nested deeper than 64 levels");

    const auto answer = OutsideText::parseJson (R"({"a":[1,2]})", limits);
    ASSERT_FALSE (answer.failed());
    EXPECT_EQ ((int) answer.value["a"][1], 2);
}

// JUCE's parser keeps each key name in one pool of the whole program, looks for each key among
// its object's keys before it, and makes an object in memory of each value: answers of many
// keys once took minutes to read. The check counts all three as the parser meets them.
TEST (OutsideText, JsonKeyNamesKeysOfAnObjectAndValuesAreBounded)
{
    constexpr OutsideText::Limits few { .maxBytes = 1024, .maxDepth = 8, .maxKeyNames = 3, .maxKeysPerObject = 3, .maxValues = 8 };

    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    };

    const Case cases[] = {
        { "names, keys and values at the limits", R"({"a":1,"b":[2,3,5],"c":{"a":4}})", "" },
        { "a name met again is no new one", R"([{"a":0,"b":0},{"a":0,"c":0}])", "" },
        { "a fourth name", R"([{"a":{"b":{"c":{"d":0}}}}])", "more than 3 distinct key names" },
        { "names as written", R"({"a":{"\u0061":{"b":{"c":0}}}})", "more than 3 distinct key names" },
        { "a key again in its object", R"({"a":0,"b":0,"a":1,"c":2})", "more than 3 keys in an object" },
        { "keys after every blank the parser passes over", "{\v\"a\":0,\f\"b\":0,\t\"c\":0,\r\n\"d\":0}", "more than 3 keys in an object" },
        { "keys inside texts", R"(["{\"a\":0,\"b\":0,\"c\":0,\"d\":0}",'{"e":0,"f":0,"g":0,"h":0}'])", "" },
        { "a ninth value", "[1,2,3,4,5,6,7,8]", "more than 8 values" },
        { "arrays and objects are values", "[[],{},[],{},[],{},[],{}]", "more than 8 values" },
        { "empty arrays and a comma before the end hold none", "[[],[1,],{},\"x\",'y',true]", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OutsideText::checkJson (c.text.data(), c.text.size(), few), juce::String (c.error)) << c.name;

    const auto refused = OutsideText::parseJson (juce::String (cases[2].text), few);
    EXPECT_TRUE (refused.refused);
    EXPECT_EQ (refused.error, "more than 3 distinct key names");
}

TEST (OutsideText, OnlyUtf8BecomesAString)
{
    struct Case
    {
        std::string bytes;
        bool valid;
        std::string replaced;
    };

    const Case cases[] = {
        { "plain", true, "plain" },
        { "\xc3\xbc\xe2\x82\xac\xf0\x9f\x8e\xb9", true, "\xc3\xbc\xe2\x82\xac\xf0\x9f\x8e\xb9" },
        { "a\x80z", false, "a\xef\xbf\xbdz" },
        { "\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd" },                    // overlong
        { "\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },    // surrogate
        { "\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // past U+10FFFF
        { "end\xe2\x82", false, "end\xef\xbf\xbd\xef\xbf\xbd" },              // cut short
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (OutsideText::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;

        const auto replaced = OutsideText::fromUtf8Replacing (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (bytesOf (replaced), c.replaced);

        const auto checked = OutsideText::fromUtf8 (c.bytes.data(), c.bytes.size(), 100);
        EXPECT_EQ (checked.failed(), ! c.valid);
    }

    const auto repaired = OutsideText::fromUtf8Replacing (invalidUtf8.data(), invalidUtf8.size());
    EXPECT_TRUE (isValidUtf8String (repaired));
    EXPECT_TRUE (repaired.startsWith ("s<?xmll>"));

    EXPECT_EQ (OutsideText::fromUtf8 ("\xef\xbb\xbfx", 4, 100).text, "x");
    EXPECT_EQ (OutsideText::fromUtf8 ("12345", 5, 4).error, "larger than 4 bytes");

    // A file reads as its bytes do, which is what JUCE makes of them: up to a first nul.
    TemporaryFolder folder;
    const auto file = folder / "text";
    std::vector<std::string> files { std::string ("a\0b", 3), "\xef\xbb\xbf", std::string ("\xef\xbb\xbfx\0y", 6) };

    for (const auto& c : cases)
        files.push_back (c.bytes);

    for (const auto& bytes : files)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        const auto fromFile = OutsideText::readFile (file, 100);
        const auto fromBytes = OutsideText::fromUtf8 (bytes.data(), bytes.size(), 100);
        EXPECT_EQ (fromFile.error, fromBytes.error) << bytes;
        EXPECT_EQ (bytesOf (fromFile.text), bytesOf (fromBytes.text)) << bytes;

        const auto withoutMark = bytes.rfind ("\xef\xbb\xbf", 0) == 0 ? bytes.substr (3) : bytes;

        if (! fromBytes.failed())
        {
            EXPECT_EQ (bytesOf (fromBytes.text), bytesOf (juce::String::fromUTF8 (withoutMark.data(), (int) withoutMark.size()))) << bytes;
        }
    }

    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 101)));
    EXPECT_EQ (OutsideText::readFile (file, 100).error, "larger than 100 bytes");

    // A file whose size says nothing is read as a stream.
    EXPECT_TRUE (OutsideText::readFile (juce::File ("/proc/self/status"), 100000).text.startsWith ("Name:"));
}

TEST (OutsideText, HeadsAreBounded)
{
    EXPECT_EQ (OutsideText::head ("short", 10), "short");
    EXPECT_EQ (OutsideText::head ("exactly10!", 10), "exactly10!");
    EXPECT_EQ (OutsideText::head (juce::String::fromUTF8 ("\xc3\xbc\xc3\xbc\xc3\xbc"), 2),
               juce::String::fromUTF8 ("\xc3\xbc\xc3\xbc... (2 more bytes)"));
    EXPECT_EQ (OutsideText::head (deep ("x", 1000000)), deep ("x", OutsideText::defaultHeadLength) + "... (998000 more bytes)");
}

TEST (OutsideText, StreamsAreReadNoFurtherThanTheLimit)
{
    // An endless source: the reader must stop by itself.
    struct Endless final : juce::InputStream
    {
        juce::int64 getTotalLength() override           { return -1; }
        bool isExhausted() override                     { return false; }
        juce::int64 getPosition() override              { return position; }
        bool setPosition (juce::int64) override         { return false; }

        int read (void* buffer, int bytes) override
        {
            std::memset (buffer, 'x', (size_t) bytes);
            position += bytes;
            return bytes;
        }

        juce::int64 position = 0;
    };

    Endless endless;
    const auto text = OutsideText::readStream (endless, 1024 * 1024);
    EXPECT_EQ (text.error, "larger than 1048576 bytes");
    EXPECT_LE (endless.position, 1024 * 1024 + 65536);
}

//==============================================================================
namespace
{
class StoredSettings : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
};

const char* const settingsHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
} // namespace

// A settings file that JUCE would never finish reading, or would crash on, is set aside; the
// program starts with fresh settings and the file is kept for the user.
TEST_F (StoredSettings, AnUnreadableSettingsFileIsSetAside)
{
    struct Case
    {
        const char* name;
        std::string contents;
        bool setAside;
    };

    const Case cases[] = {
        { "a list with a processing instruction", std::string (settingsHeader)
              + "<VALUE name=\"pluginList\"><plugins><?x?>b</plugins></VALUE></PROPERTIES>", true },
        { "elements nested 300,000 deep", std::string (settingsHeader) + "<VALUE name=\"pluginList\">"
              + bytesOf (deep ("<a>", 300000)) + "</VALUE></PROPERTIES>", true },
        { "bytes that are not UTF-8", std::string (settingsHeader) + "<VALUE name=\"x\" val=\"" + invalidUtf8 + "\"/></PROPERTIES>", true },
        { "the 16 bytes alone", invalidUtf8, true },
        { "JUCE's compressed binary form", std::string ("CPRP\x01\x00\x00\x00", 8) + "\x1f\x8b", true },
        { "an element with long attributes after text", std::string (settingsHeader) + "<VALUE name=\"pluginList\"><Plugins>text"
              + "<PluginDescription name=\"A\" format=\"VST3\" manufacturer=\"Maker\" version=\"1\" category=\"Instrument|Synth\""
              + " descriptiveName=\"A long descriptive name\" file=\"/p/a.vst3\"/></Plugins></VALUE></PROPERTIES>", true },
        { "the settings element far from the start", bytesOf ("<!--" + deep (" ", 9000) + "-->") + settingsHeader + "</PROPERTIES>", true },
        // Refused only when the value is read: the list's own reader and JUCE's behind it.
        { "an escaped list with a processing instruction", std::string (settingsHeader)
              + "<VALUE name=\"pluginList\" val=\"&lt;plugins&gt;&lt;?x?&gt;b&lt;/plugins&gt;\"/>"
              + "<VALUE name=\"brandList\" val=\"&lt;Brands&gt;&lt;?x?&gt;b&lt;/Brands&gt;\"/></PROPERTIES>", false },
    };

    for (const auto& c : cases)
    {
        juce::ApplicationProperties properties;
        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
        const auto file = properties.getStorageParameters().getDefaultFile();
        const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
        aside.deleteFile();
        ASSERT_TRUE (file.replaceWithData (c.contents.data(), c.contents.size()));

        {
            StoredInformation stored (properties, folder.getFolder());
            pumpMessages();

            EXPECT_EQ (stored.getPluginList().size(), 0) << c.name;
            EXPECT_TRUE (stored.getBrandList().getBrands().empty()) << c.name;
            EXPECT_EQ (aside.existsAsFile(), c.setAside) << c.name;

            if (c.setAside)
            {
                juce::MemoryBlock kept;
                ASSERT_TRUE (aside.loadFileAsData (kept));
                EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), c.contents) << c.name;
            }
        }

        properties.closeFiles();
    }
}

TEST (PluginListText, HostileListTextsAreNotRead)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const juce::String cases[] = {
        "<plugins><?x?>b</plugins>",
        "<Plugins version=\"1\"><?x?> <PluginInformation/></Plugins>",
        deep ("<a>", 300000),
        "<!DOCTYPE a [<!ENTITY e \"<a>&e;</a>\">]><Plugins>&e;</Plugins>",
        // An unknown entity that swallowed the next tag hid a processing instruction, or real depth.
        "<?xml version=\"1.0\"?><plugins>&</;<?x?>b</plugins>",
        "<plugins>" + deep ("<a>&</a;", 30000) + "</plugins>",
    };

    for (const auto& text : cases)
    {
        PluginList list;
        EXPECT_FALSE (list.fromXmlText (text)) << text.substring (0, 40);
        EXPECT_EQ (list.size(), 0);
    }
}
