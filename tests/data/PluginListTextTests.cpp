/*
 * Checks that PluginList's text writer and its fast reader agree with JUCE's own XML element tree
 * in every case these tests build. fillVariedList makes entries that exercise escaping, non-ASCII
 * text, negative and extreme numbers, and sync times on both sides of a daylight-saving change.
 * describe turns a list into JUCE's single-line XML so that two lists can be compared as strings.
 * Each test sets TZ through setTimeZone because written sync times carry the local offset, and the
 * fixture restores the previous zone afterwards.
 */
#include "DataTestHelpers.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/PluginListText.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <optional>
#include <string>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Single-line output without an XML header is the form toXmlText is expected to match byte for
// byte.
const auto singleLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();

/** Entries that take every path of the writer: characters it escapes, text outside ASCII,
    empty and equal fields, negative numbers, and times on both sides of a change of offset. */
PluginList& fillVariedList (PluginList& list)
{
    // Builds strings from UTF-8 byte literals, so the bytes are read as UTF-8 rather than in the
    // default narrow encoding.
    const auto text = [] (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); };

    struct Case
    {
        juce::String name, descriptiveName, format, version, file;
        int uniqueId, deprecatedUid;
        juce::int64 fileTime;
        juce::Time synced;
        ProductEntry::Status status;
        juce::String statusInfo;
    };

    // The second row has characters XML escapes plus newlines and a tab in statusInfo. The third
    // has INT_MAX, INT_MIN, the largest int64 file time and a control byte. The fourth has empty
    // name fields and a sync time one day before the epoch. The third and fifth rows share one
    // sync time.
    const Case cases[] = {
        { "Plain", "Plain", "VST3", "1.0", "/p/Plain.vst3", 1, 0, 0, {}, ProductEntry::Status::unsynced, {} },
        { "A <b> & \"c\" 'd'", "Other name", "CLAP", "2.0-beta+1", "/p/a&b.clap", -123456, -7, -1,
          juce::Time (2024, 0, 15, 12, 30, 5, 7, false), ProductEntry::Status::notFound, "line one\nline two\r\tend" },
        { text ("\xc3\x9cnic\xc3\xb6" "de \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9"), {}, "Kontakt", {}, {}, INT_MAX, INT_MIN,
          std::numeric_limits<juce::int64>::max(), juce::Time (2024, 6, 15, 23, 59, 59, 999, false), ProductEntry::Status::pdbNewer,
          text ("caf\xc3\xa9 \x01 ~{}|[]") },
        { {}, {}, "AudioUnit", "3", "Identifier:with;odd=chars?!$#@%*()", 0, 1, 1700000000123,
          juce::Time (-86400000), ProductEntry::Status::upToDate, "=;:" },
        { "Same time", "Same time", "Unknown", "1", "/p/x", 0x7abcdef0, 42, 5, juce::Time (2024, 6, 15, 23, 59, 59, 999, false),
          ProductEntry::Status::ignore, {} },
    };

    std::vector<PluginInformation> plugins;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        juce::PluginDescription d;
        d.name = c.name;
        d.descriptiveName = c.descriptiveName;
        d.pluginFormatName = c.format;
        // The other fields vary with the index i: the category is set only for even i, and inputs
        // run from -1, so the first entry has a negative channel count. Only index 2 has a shared
        // container and only index 3 an ARA extension.
        d.category = i % 2 == 0 ? "Fx|Delay" : "";
        d.manufacturerName = text ("M\xc3\xa4ker & Sons");
        d.version = c.version;
        d.fileOrIdentifier = c.file;
        d.uniqueId = c.uniqueId;
        d.deprecatedUid = c.deprecatedUid;
        d.lastFileModTime = juce::Time (c.fileTime);
        // Integer division truncates toward zero, so the second row's file time of -1 gives an
        // update time of 0.
        d.lastInfoUpdateTime = juce::Time (c.fileTime / 2);
        d.isInstrument = i % 2 == 1;
        d.hasSharedContainer = i == 2;
        d.hasARAExtension = i == 3;
        d.numInputChannels = static_cast<int> (i) - 1;
        d.numOutputChannels = static_cast<int> (i) * 2;

        PluginInformation plugin (d);
        ProductEntry entry;
        entry.uid = c.uniqueId;
        // The first entry keeps an empty brand, so the writer also meets an empty PdbEntry
        // attribute.
        entry.brand = i == 0 ? juce::String() : d.manufacturerName;
        entry.pdbVersion = c.version + ".1";
        entry.pdbPath = "brand/" + c.name;
        // Gives -1500, -500, 500, 1500 and 2500, so both negative and positive developer ids are
        // written.
        entry.pdbDevId = static_cast<int> (i) * 1000 - 1500;
        entry.url = "https://example.org/p?id=" + juce::String (i) + "&lang=de";
        entry.statusInfo = c.statusInfo;
        entry.status = c.status;
        plugin.updateProductEntry (entry);
        plugin.setLastSyncedTime (c.synced);
        // Indices 0, 2 and 4 are excluded from sync and indices 0 and 3 are hidden, so all four
        // combinations of the two flags appear.
        plugin.setExcludedFromSync (i % 2 == 0);
        plugin.setHidden (i % 3 == 0);
        plugins.push_back (plugin);
    }

    addStored (list, plugins);
    return list;
}

/** Everything about a list that its element tree stores, in JUCE's words. */
juce::String describe (const PluginList& list)
{
    // Starts with the version and the entry count, so lists that differ only in those still
    // compare unequal.
    juce::String result;
    result << list.getVersion() << ":" << list.size();

    for (int i = 0; i < list.size(); ++i)
        result << "\n" << list.getPluginAt (i).toXml()->toString (singleLine);

    return result;
}

class PluginListTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers TZ only if it was set, so a variable that was unset is restored as unset
        // rather than as an empty string.
        if (const auto* zone = std::getenv ("TZ"))
            previousZone = zone;
    }

    void TearDown() override
    {
        if (previousZone.has_value())
            setTimeZone (previousZone->c_str());
        else
            unsetenv ("TZ");

        // tzset makes the C library read TZ again, so later local-time conversions use the
        // restored zone.
        tzset();
    }

    /** Reads the text through the fast path and through JUCE's parser and compares. */
    void expectSameReading (const juce::String& text, const juce::String& label)
    {
        PluginList fast, tree;
        ChangeCounter fastChanges (fast), treeChanges (tree);

        // The fast path reads the text directly, while the tree side parses it with juce::parseXML
        // first and hands the element to fromXml.
        const auto fastResult = fast.fromXmlText (text);
        const auto xml = juce::parseXML (text);
        // Text JUCE cannot parse counts as a failed read, so the fast path must fail on it too.
        const auto treeResult = xml != nullptr && tree.fromXml (*xml);
        // Messages are pumped before the counts are compared, so any notifications still queued
        // reach both counters.
        pumpMessages (10);

        EXPECT_EQ (fastResult, treeResult) << label;
        EXPECT_EQ (describe (fast), describe (tree)) << label;
        EXPECT_EQ (fastChanges.count, treeChanges.count) << label;
    }

    // Initialises JUCE's GUI and message system for each test, which the message pumping above
    // needs.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::optional<std::string> previousZone;
};
} // namespace

TEST_F (PluginListTextTest, WritesWhatTheElementTreeWrites)
{
    // Central European rules give two offsets; India's a half hour; UTC writes "Z".
    for (const auto* zone : { "CET-1CEST,M3.5.0,M10.5.0/3", "<+0530>-5:30", "UTC0" })
    {
        // The zone is set before the expected text is made, so writer and element tree format the
        // sync times with the same offset.
        setTimeZone (zone);
        PluginList list;
        fillVariedList (list);

        const auto expected = list.toXml()->toString (singleLine);
        EXPECT_EQ (list.toXmlText(), expected) << zone;
        EXPECT_TRUE (expected.contains ("&lt;b&gt; &amp; &quot;c&quot; 'd'"));
        EXPECT_TRUE (expected.contains ("&#127929;"));
        EXPECT_TRUE (expected.contains ("line one&#10;line two&#13;&#9;end"));
    }

    setTimeZone ("CET-1CEST,M3.5.0,M10.5.0/3");
    PluginList list;
    fillVariedList (list);
    const auto written = list.toXmlText();
    // The second row's sync time is 12:30:05.007 UTC on 15 January, which CET at +1 writes as
    // 13:30:05.007+0100. The third and fifth rows hold 23:59:59.999 UTC on 15 July (month 6
    // counting from 0), which CEST at +2 moves to 01:59:59.999 on the 16th.
    EXPECT_TRUE (written.contains ("lastSyncedTime=\"20240115T133005.007+0100\""));
    EXPECT_TRUE (written.contains ("lastSyncedTime=\"20240716T015959.999+0200\""));

    PluginList empty;
    // An empty list still writes a self-closed root carrying its version.
    EXPECT_EQ (empty.toXmlText(), empty.toXml()->toString (singleLine));
    EXPECT_EQ (empty.toXmlText(), "<Plugins version=\"1\"/>");
}

TEST_F (PluginListTextTest, ReadsWhatJuceReads)
{
    setTimeZone ("CET-1CEST,M3.5.0,M10.5.0/3");
    PluginList list;
    fillVariedList (list);
    const auto written = list.toXmlText();

    // The written text is taken by the fast path and gives back the same entries.
    ASSERT_TRUE (PluginListText::read (written).has_value());
    PluginList again;
    ASSERT_TRUE (again.fromXmlText (written));
    // read returning a value means the fast path took the written text. Writing again after
    // reading must reproduce the exact text, so nothing is lost or reordered in the round trip.
    EXPECT_EQ (again.toXmlText(), written);
    expectSameReading (written, "written");

    const auto entry = [] (const juce::String& attributes, const juce::String& children = {})
    {
        return "<PluginInformation" + attributes + ">" + children + "</PluginInformation>";
    };
    // The uniqueId is hexadecimal text, so "1f" stands for 31.
    const juce::String description = "<PluginDescription name=\"A\" format=\"VST3\" uniqueId=\"1f\" version=\"1\"/>";

    // Each case says whether the fast path should take the text. Either way, expectSameReading
    // demands the same return value, the same entries and the same number of change signals as
    // JUCE's parser.
    const struct { const char* label; juce::String text; bool fast; } cases[] = {
        // Shapes the writer gives, read by the fast path.
        { "no version", "<Plugins>" + entry (" lastSyncedTime=\"\"", description) + "</Plugins>", true },
        { "version 2", "<Plugins version=\"2\">" + entry ({}, description) + "</Plugins>", true },
        { "self-closed entry", "<Plugins version=\"1\"><PluginInformation lastSyncedTime=\"20200101T000000.000Z\"/></Plugins>", true },
        { "empty entry", "<Plugins version=\"1\">" + entry ({}) + "</Plugins>", true },
        { "repeated attributes and children", "<Plugins version=\"1\">"
              + entry (" lastSyncedTime=\"2020\" lastSyncedTime=\"2021\"",
                       "<PdbEntry brand=\"first\" brand=\"second\"/><PdbEntry brand=\"third\"/>"
                       "<options hidden=\"1\"/><options hidden=\"0\" excludedFromSync=\"yes\"/>" + description)
              + "</Plugins>", true },
        { "numbers as JUCE reads them", "<Plugins version=\" 1x\">"
              + entry (" lastSyncedTime=\"garbage\"",
                       "<PluginDescription uniqueId=\"zz1g2\" uid=\"-1\" numInputs=\" 12abc\" numOutputs=\"&#49;&#50;\" "
                       "isInstrument=\"True\" isShell=\" yes\" hasARAExtension=\"0\" fileTime=\"FFFFFFFFFFFFFFFFF\"/>"
                       "<PdbEntry pdbDevId=\"-5\" pdbStatus=\"neverSynced\"/><options excludedFromSync=\"t\" hidden=\"\"/>")
              + "</Plugins>", true },
        { "entities", "<Plugins version=\"1\">"
              + entry ({}, "<PluginDescription name=\"&amp;&lt;&gt;&quot;&apos;&#233;&#0128249;&#65;\"/>") + "</Plugins>", true },
        { "old schema", "<Plugins version=\"0\">" + entry ({}, description) + "</Plugins>", true },

        // Anything else goes to JUCE's parser.
        { "header", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + written, false },
        { "indented", list.toXml()->toString(), false },
        { "single quotes", "<Plugins version='1'>" + entry ({}, "<PluginDescription name='A' format='VST3'/>") + "</Plugins>", false },
        { "other children", "<Plugins version=\"1\"><Something/>" + entry ({}, description + "<extra/>") + "</Plugins>", false },
        { "other case", "<Plugins version=\"1\">" + entry ({}, "<pluginDescription name=\"A\"/><PDBENTRY brand=\"B\"/>") + "</Plugins>", false },
        { "text and comments", "<Plugins version=\"1\"> text <!-- note -->" + entry ({}, description) + "</Plugins>", false },
        { "raw UTF-8", juce::String (juce::CharPointer_UTF8 ("<Plugins version=\"1\"><PluginInformation><PluginDescription name=\"\xc3\x9c\"/></PluginInformation></Plugins>")), false },
        { "trailing text", written + "<more/>", false },
        { "other root", "<PluginList version=\"1\">" + entry ({}, description) + "</PluginList>", false },
        { "unclosed", "<Plugins version=\"1\">" + entry ({}, description), false },
        { "cut in a value", written.substring (0, 100), false },
        { "empty", {}, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PluginListText::read (c.text).has_value(), c.fast) << c.label;
        expectSameReading (c.text, c.label);
    }
    // What is not well-formed XML, which JUCE's parser read on past, is not read at all; a line
    // break in an attribute's value is a space, as XML has it.
    const struct { const char* label; juce::String text; juce::String readAs; } notWellFormed[] = {
        { "other entities", "<Plugins version=\"1\">" + entry ({}, "<PluginDescription name=\"&AMP;&#x41;&nbsp;\"/>") + "</Plugins>", {} },
        { "other close tag", "<Plugins version=\"1\"><PluginInformation></Other></Plugins>", {} },
        { "raw line break", "<Plugins version=\"1\">" + entry ({}, "<PluginDescription name=\"a\nb\"/>") + "</Plugins>",
          "<Plugins version=\"1\">" + entry ({}, "<PluginDescription name=\"a b\"/>") + "</Plugins>" },
    };

    // These texts are refused by the fast path, and fromXmlText returns true only where readAs is
    // given. In that case the text must read like readAs, with the raw newline in the value turned
    // into a space.
    for (const auto& c : notWellFormed)
    {
        EXPECT_FALSE (PluginListText::read (c.text).has_value()) << c.label;

        // expected stays a fresh list when readAs is empty, so a refused text must leave read as a
        // fresh list too.
        PluginList read, expected;
        EXPECT_EQ (read.fromXmlText (c.text), c.readAs.isNotEmpty()) << c.label;

        if (c.readAs.isNotEmpty())
            expected.fromXml (*juce::parseXML (c.readAs));

        EXPECT_EQ (describe (read), describe (expected)) << c.label;
    }
}

TEST_F (PluginListTextTest, AppendsToAListThatHasEntries)
{
    setTimeZone ("UTC0");
    PluginList source;
    fillVariedList (source);

    // Both lists start with one scanned entry with id 99, so reading must add the stored entries
    // next to it rather than replace it.
    PluginList fast, tree;
    addScanned (fast, { makeDescription (99, "VST3", "9") });
    addScanned (tree, { makeDescription (99, "VST3", "9") });

    ASSERT_TRUE (fast.fromXmlText (source.toXmlText()));
    ASSERT_TRUE (tree.fromXml (*source.toXml()));
    EXPECT_EQ (describe (fast), describe (tree));
    EXPECT_TRUE (fast.find (99).has_value());
    // 0x7abcdef0 is the fifth row's unique id, so this finds the entry named "Same time" after the
    // append.
    EXPECT_EQ (fast.find (0x7abcdef0)->getDescription().name, "Same time");
}
