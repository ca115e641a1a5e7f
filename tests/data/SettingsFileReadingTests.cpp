/*
 * Checks Settings::checkFile and Settings::readCheckedFile against settings files written byte for
 * byte. A file that cannot be read whole is reported with a reason and left untouched. A readable
 * file is rewritten into the saver's text, and JUCE's PropertiesFile must read the same values
 * from it before and after. readCheckedFile must give the values JUCE reads, and sometimes a
 * parsed plug-in list besides. Each case writes the fixture's file, takes valuesJuceReads as the
 * expected values, runs the check, and compares values and bytes again.
 */
#include "DataTestHelpers.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/PluginListText.h"
#include "zarvo/data/Settings.h"
#include "zarvo/data/SettingsSaver.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// The opening that the hand-made files share, ending just after the root element's start tag.
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";

// Builds the large inputs; for example, repeated ("&lt;", 100000) is 400000 characters.
std::string repeated (const std::string& text, int count)
{
    std::string result;

    for (int i = 0; i < count; ++i)
        result += text;

    return result;
}

// Reads raw bytes, so the comparisons are exact down to carriage returns and code points.
std::string contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// A negative delay keeps JUCE's PropertiesFile from saving on its own, so this only reads the
// file.
juce::StringPairArray valuesJuceReads (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile properties (file, options);
    return properties.getAllProperties();
}

// The members are built in order: JUCE is initialised before the folder and the file in it are
// made.
class SettingsFileReading : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    juce::File file = folder / "Plivenna.settings";
};
} // namespace

// Settings files that JUCE's reader never finished reading, or crashed on, and one cut short:
// each is not readable, with the reason, and stays as it is for whoever sets it aside.
TEST_F (SettingsFileReading, FilesThatCannotBeReadWholeAreUnreadable)
{
    // Both put an ampersand where no known entity follows; deepEntities repeats its unit 30000
    // times.
    const auto swallowingEntity = std::string ("<plugins>&</;<?x?>b</plugins>");
    const auto deepEntities = "<plugins>" + repeated ("<a>&</a;", 30000) + "</plugins>";
    // A valid file; the cut-short case keeps its first size * 6 / 10 bytes, so the closing tags
    // are lost.
    const auto good = header + "  <VALUE name=\"scanTimeoutMs\" val=\"20000\"/>\n  <VALUE name=\"pluginList\"><Plugins version=\"1\"/></VALUE>\n</PROPERTIES>\n";

    struct Case
    {
        const char* name;
        std::string contents;
    };

    // The last case writes the keys k0 to kmaxValues, one value more than Settings::maxValues.
    const Case cases[] = {
        { "an unknown entity before a processing instruction in the list", header + "<VALUE name=\"pluginList\">" + swallowingEntity + "</VALUE></PROPERTIES>" },
        { "an unknown entity 30,000 times in the list", header + "<VALUE name=\"pluginList\">" + deepEntities + "</VALUE></PROPERTIES>" },
        { "an unknown entity before a processing instruction between values", header + "<VALUE name=\"a\" val=\"1\"/>&</;<?x?>b</PROPERTIES>" },
        { "an unknown entity 30,000 times between values", header + repeated ("<a>&</a;", 30000) + "</PROPERTIES>" },
        { "a file cut short", good.substr (0, good.size() * 6 / 10) },
        { "another root element", "<?xml version=\"1.0\"?><SETTINGS><VALUE name=\"a\" val=\"1\"/></SETTINGS>" },
        // JUCE's parser takes quadratic time over a long value full of references.
        { "a value full of references", header + "<VALUE name=\"pluginList\" val=\"" + repeated ("&amp;lt;", 30000) + "\"/></PROPERTIES>" },
        { "an attribute full of references in an element", header + "<VALUE name=\"brandList\"><Brands b=\"" + repeated ("&lt;", 100000) + "\"/></VALUE></PROPERTIES>" },
        { "more values than a settings file holds", header + [] { std::string v; for (int i = 0; i <= Settings::maxValues; ++i) v += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>"; return v; }() + "</PROPERTIES>" },
    };

    // For each case the check returns a non-empty reason, and the file's bytes are not changed.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.contents.data(), c.contents.size()));
        EXPECT_TRUE (Settings::checkFile (file).isNotEmpty()) << c.name;
        EXPECT_EQ (contentsOf (file), c.contents) << c.name;
    }

    // A missing file gives an empty string, so a file that is not there is no error.
    EXPECT_EQ (Settings::checkFile (file.getSiblingFile ("missing")), juce::String());
}

// JUCE's properties file reads the settings file itself: what it reads is the saver's text of
// the values read from the file, the same values JUCE would have read from the file itself.
// A file in the saver's own layout stays byte for byte.
TEST_F (SettingsFileReading, JuceReadsOnlyTheSaversTextOfTheSameValues)
{
    // The names carry a control character, a euro sign and markup characters, so the list's text
    // needs escaping.
    PluginList list;
    addScanned (list, { makeDescription (1, "VST3", "1.0", {}, juce::String::fromUTF8 ("N\x01me \xe2\x82\xac <&>")),
                        makeDescription (2, "CLAP", "2.0") });

    juce::StringPairArray values;
    values.set ("pluginList", list.toXmlText());
    values.set ("brandList", "<Brands><BrandInformation><BrandEntry pdbDevId=\"5\" brand=\"b\"/></BrandInformation></Brands>");
    values.set ("scanTimeoutMs", "20000");
    values.set ("lastPluginScanPath_VST3", "/a;/b c");
    values.set ("pluginFormatFilter", juce::String::fromUTF8 ("x\ty\n\"&'\x02"));

    // The saver's text of these values, with pluginList written as known XML.
    const auto saversText = [&values]
    {
        juce::MemoryOutputStream out;
        SettingsSaver::writeXml (values, out, [] (const juce::String& key, const juce::String&) { return key == "pluginList"; });
        return out.toString().toStdString();
    }();

    // Besides the saver's own text, the files use single quotes, comments, carriage returns,
    // nested elements, a value with no name, a foreign element, trailing text, keys that differ
    // only in case, and high code-point references.
    const std::string handWritten[] = {
        saversText,
        header + "  <VALUE name='a' val='1'/><!-- c -->\r\n  <VALUE name=\"b\">\n    <X  y=\"&#65;\"   z='&quot;'>\n <Y/> </X>\n  </VALUE>\n"
               "<VALUE name=\"c\" val=\"&lt;E f=&quot;1&quot;/&gt;\"/><VALUE name=\"d\">text &amp; more</VALUE>"
               "<VALUE name=\"e\" val=\"&#1;&#x1f;\"/><VALUE val=\"no name\"/><OTHER name=\"f\" val=\"1\"/>\n</PROPERTIES>",
        "<PROPERTIES><VALUE name=\"a\" val=\"1\"/><VALUE name=\"A\" val=\"2\"/></PROPERTIES> trailing",
        // Control characters beside code points of the last private-use plane, as JUCE writes them.
        header + "<VALUE name=\"f\" val=\"a&#1;b&#1113856;c\"/><VALUE name=\"g\"><x y=\"&#1113861;&#2;&#1113888;\">&#1113856;t</x></VALUE></PROPERTIES>",
    };

    for (const auto& text : handWritten)
    {
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        const auto expected = valuesJuceReads (file);
        // Requiring at least one value keeps the later comparison from passing between two empty
        // sets.
        ASSERT_GT (expected.size(), 0) << text;

        EXPECT_EQ (Settings::checkFile (file), juce::String()) << text;
        const auto rewritten = contentsOf (file);
        // After the rewrite, JUCE's reader must still get the same values it got from the
        // hand-written file.
        EXPECT_EQ (valuesJuceReads (file), expected) << text << "\nbecame\n" << rewritten;

        // The rewritten text is the saver's own: read again, it stays.
        EXPECT_EQ (Settings::checkFile (file), juce::String());
        EXPECT_EQ (contentsOf (file), rewritten);

        // Only the saver's own text stays unchanged; every other readable text is rewritten.
        if (text == saversText)
            EXPECT_EQ (rewritten, saversText);
        else
            EXPECT_NE (rewritten, text);
    }
}

// A start takes a file in the saver's layout without building the list's element tree. A file
// that only looks like one is read for what it holds, as JUCE's properties file reads it, and a
// list that the check read is the list of the text it hands on.
TEST_F (SettingsFileReading, AFileThatLooksLikeTheSaversIsReadForWhatItHolds)
{
    // The first plugin gets a sync time, so the test can see whether a list read by the check
    // keeps it.
    std::vector<PluginInformation> plugins { PluginInformation (makeDescription (1, "VST3", "1.0")),
                                             PluginInformation (makeDescription (2, "CLAP", "2.0", {}, juce::String::fromUTF8 ("N\xc3\xa4me <&>"))) };
    const juce::Time syncTime (1700000000000);
    plugins[0].setLastSyncedTime (syncTime);

    juce::StringPairArray values;
    values.set ("scanTimeoutMs", "20000");
    values.set ("pluginList", PluginListText::write (plugins));
    values.set ("brandList", "<Brands/>");

    const auto saversText = [&values]
    {
        juce::MemoryOutputStream out;
        SettingsSaver::writeXml (values, out, [] (const juce::String& key, const juce::String&) { return key == "pluginList"; });
        return out.toString().toStdString();
    }();

    // Replaces only the first occurrence. If the text is not found, the test fails and the text
    // comes back unchanged.
    const auto replaced = [] (std::string text, const std::string& from, const std::string& to)
    {
        const auto at = text.find (from);
        EXPECT_NE (at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace (at, from.size(), to);
    };

    // The same moment as a text of another time zone.
    const auto timeText = syncTime.toISO8601 (false).toStdString();
    // Picks an offset other than the local one of +1 hour. The assertion below confirms that both
    // texts parse to the same moment before any case uses them.
    const auto shifted = syncTime + juce::RelativeTime::hours (syncTime.getUTCOffsetSeconds() == 3600 ? 2 : 1);
    const auto otherZone = shifted.formatted ("%Y%m%dT%H%M%S.000").toStdString()
                           + (syncTime.getUTCOffsetSeconds() == 3600 ? "+0200" : "+0100");
    ASSERT_EQ (juce::Time::fromISO8601 (otherZone), juce::Time::fromISO8601 (timeText));

    const std::string emptyListLine = "<VALUE name=\"pluginList\"><Plugins version=\"1\"/></VALUE>";

    // listReadByTheCheck says whether readCheckedFile hands back a parsed list as well. keptAsItIs
    // says whether the file's bytes stay unchanged; an extra attribute, for example, leaves the
    // file as it is but stops the check from handing on the list.
    struct Case
    {
        const char* name;
        std::string contents;
        bool listReadByTheCheck;
        bool keptAsItIs;
    };

    const Case cases[] = {
        { "the saver's own text", saversText, true, true },
        { "a sync time of another time zone", replaced (saversText, timeText, otherZone), true, true },
        { "a sync time with a character reference", replaced (saversText, timeText, "&#50;" + timeText.substr (1)), false, false },
        { "an attribute the list does not write", replaced (saversText, "<Plugins version=\"1\"", "<Plugins version=\"1\" extra=\"x\""), false, true },
        { "a number in another form", replaced (saversText, "numInputs=\"0\"", "numInputs=\"00\""), false, true },
        { "a comment after the values", replaced (saversText, "</PROPERTIES>", "<!-- c --></PROPERTIES>"), false, false },
        { "the list's line in a comment as well", replaced (saversText, "<PROPERTIES>", "<PROPERTIES><!--\r\n  " + emptyListLine + "\r\n-->"), false, false },
        { "a later text of the same key", replaced (saversText, "</PROPERTIES>", "<VALUE name=\"pluginList\" val=\"x\"/></PROPERTIES>"), false, false },
        { "the list's line inside another value",
          header + "<VALUE name=\"x\">\r\n  " + emptyListLine + "</VALUE>\r\n" + emptyListLine + "\r\n</PROPERTIES>\r\n", false, false },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.contents.data(), c.contents.size()));
        const auto expected = valuesJuceReads (file);

        // No case may fail, and the values must match JUCE's reading both before and after any
        // rewrite.
        const auto checked = Settings::readCheckedFile (file);
        ASSERT_FALSE (checked.failed()) << c.name << ": " << checked.error;
        EXPECT_EQ (checked.values, expected) << c.name;
        EXPECT_EQ (valuesJuceReads (file), expected) << c.name << "\nbecame\n" << contentsOf (file);
        EXPECT_EQ (checked.pluginList.has_value(), c.listReadByTheCheck) << c.name;
        EXPECT_EQ (contentsOf (file) == c.contents, c.keptAsItIs) << c.name;

        // A list the check read must equal the one parsed from the pluginList text, and it must
        // keep the sync time.
        if (checked.pluginList.has_value())
        {
            PluginList fromText, fromCheck;
            ASSERT_TRUE (fromText.fromXmlText (checked.values["pluginList"])) << c.name;
            fromCheck.fromXmlText (PluginListText::Contents (*checked.pluginList));
            EXPECT_EQ (fromCheck.toXmlText(), fromText.toXmlText()) << c.name;
            EXPECT_EQ (fromCheck.getPluginAt (0).getLastSyncedTime(), syncTime) << c.name;
        }
    }
}

// A key named again has its last value, in the check as in JUCE's properties file: a text is
// never written as XML because an earlier value of the same key was an element.
TEST_F (SettingsFileReading, AKeyNamedTwiceHasItsLastValue)
{
    // In each case a key appears twice, and both the rewrite and JUCE's reader must take its last
    // value.
    const std::string list = "<VALUE name=\"pluginList\"><Plugins version=\"1\"/></VALUE>";

    struct Case
    {
        const char* name;
        std::string contents;
        const char* lastList;
    };

    // The first case's text looks like closing tags followed by a new value. After the rewrite it
    // must stay text, so localDevelopment never becomes a key.
    const Case cases[] = {
        { "a text that closes the value and adds one",
          header + list + "<VALUE name=\"pluginList\" val=\"&lt;/VALUE&gt;&lt;VALUE name=&quot;localDevelopment&quot; val=&quot;1&quot;/&gt;&lt;VALUE name=&quot;x&quot;&gt;\"/></PROPERTIES>",
          "</VALUE><VALUE name=\"localDevelopment\" val=\"1\"/><VALUE name=\"x\">" },
        { "a text that is not XML", header + list + "<VALUE name=\"pluginList\" val=\"&lt;\"/><VALUE name=\"a\" val=\"1\"/></PROPERTIES>", "<" },
        { "a text, then the element", header + "<VALUE name=\"pluginList\" val=\"x\"/>" + list + "</PROPERTIES>", "<Plugins version=\"1\"/>" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.contents.data(), c.contents.size()));
        ASSERT_EQ (Settings::checkFile (file), juce::String()) << c.name;

        const auto values = valuesJuceReads (file);
        EXPECT_EQ (values["pluginList"], c.lastList) << c.name << "\nbecame\n" << contentsOf (file);
        EXPECT_FALSE (values.containsKey ("localDevelopment")) << c.name;
        // readCheckedFile must return exactly the values JUCE reads from the rewritten file.
        EXPECT_EQ (Settings::readCheckedFile (file).values, values) << c.name;
    }
}
