/*
 * Tests PluginList as a whole: its XML form and schema versions, scans that add or update entries
 * by id and format, hiding, excluding and removal by bare id, product entries, batches of scan
 * changes, and snapshots. Each group of edits made before the message loop is pumped must arrive
 * as one change message. One test compares applyChanges on a whole batch with the same changes
 * applied one at a time.
 */
#include "DataTestHelpers.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/PluginListText.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
class PluginListTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginList list;
    ChangeCounter changes { list };

    int takeChanges()
    {
        pumpMessages();
        return std::exchange (changes.count, 0);
    }

    void add (const juce::PluginDescription& d)  { addScanned (list, { d }); }

    // Lists each entry in order as id, format name and version, for example "5CLAP:1.0".
    std::vector<juce::String> idsAndFormats() const
    {
        std::vector<juce::String> result;
        for (int i = 0; i < list.size(); ++i)
            result.push_back (juce::String (list.getPluginAt (i).getDescription().uniqueId) + list.getPluginAt (i).getDescription().pluginFormatName
                              + ":" + list.getPluginAt (i).getDescription().version);
        return result;
    }
};

// Builds the XML of a list of numChildren VST3 entries with ids from 1, then replaces its version
// attribute; an empty versionAttribute leaves the attribute out.
std::unique_ptr<juce::XmlElement> listXml (const juce::String& versionAttribute, int numChildren)
{
    PluginList source;
    for (int i = 0; i < numChildren; ++i)
        addScanned (source, { makeDescription (i + 1, "VST3", "1.0") });

    auto xml = source.toXml();
    xml->removeAttribute ("version");
    if (versionAttribute.isNotEmpty())
        xml->setAttribute ("version", versionAttribute);
    return xml;
}
} // namespace

TEST_F (PluginListTest, NewListAndItsXml)
{
    // A list never read from XML reports version -1, yet toXml writes version 1.
    EXPECT_EQ (list.getVersion(), -1);
    EXPECT_EQ (list.size(), 0);
    const auto xml = list.toXml();
    EXPECT_TRUE (xml->hasTagName ("Plugins"));
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

TEST_F (PluginListTest, FromXmlBySchemaVersion)
{
    // A missing version or version "0" still makes fromXml return true, but it loads nothing and
    // sends no message. Versions 1 and 2 both load the three entries and send one message, and the
    // version is kept as read.
    const struct { const char* version; int expectedVersion; int expectedSize; int expectedMessages; } cases[] = {
        { "", 0, 0, 0 },          // an old schema is dropped, quietly
        { "0", 0, 0, 0 },
        { "1", 1, 3, 1 },
        { "2", 2, 3, 1 },
    };

    for (const auto& c : cases)
    {
        PluginList fresh;
        ChangeCounter counter (fresh);
        auto xml = listXml (c.version, 3);
        EXPECT_TRUE (fresh.fromXml (*xml));
        pumpMessages();
        EXPECT_EQ (fresh.getVersion(), c.expectedVersion) << c.version;
        EXPECT_EQ (fresh.size(), c.expectedSize) << c.version;
        EXPECT_EQ (counter.count, c.expectedMessages) << c.version;
    }

    // A wrong root tag makes fromXml fail and leaves the version and the message count untouched.
    juce::XmlElement wrong ("PluginList");
    EXPECT_FALSE (list.fromXml (wrong));
    EXPECT_EQ (list.getVersion(), -1);
    EXPECT_EQ (takeChanges(), 0);
}

TEST_F (PluginListTest, XmlKeepsOrderAndSkipsOtherChildren)
{
    // Entries keep the order of the file rather than id order, and the unknown Something child is
    // skipped.
    auto xml = juce::parseXML (R"(<Plugins version="1">
        <PluginInformation><PluginDescription name="B" format="CLAP" uniqueId="2" version="1" file="/b"/></PluginInformation>
        <Something/>
        <PluginInformation><PluginDescription name="A" format="VST3" uniqueId="1" version="2" file="/a"/></PluginInformation>
        <PluginInformation><PluginDescription name="C" format="VST3" uniqueId="3" version="3" file="/c"/></PluginInformation>
    </Plugins>)");

    ASSERT_TRUE (list.fromXml (*xml));
    EXPECT_EQ (idsAndFormats(), (std::vector<juce::String> { "2CLAP:1", "1VST3:2", "3VST3:3" }));

    PluginList again;
    auto written = list.toXml();
    ASSERT_TRUE (again.fromXml (*written));
    ASSERT_EQ (again.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (again.getPluginAt (i).getDescription().name, list.getPluginAt (i).getDescription().name);
}

TEST_F (PluginListTest, AScanAddsOrUpdatesByIdAndFormatAndAKeyRemoves)
{
    add (makeDescription (5, "VST3", "1.0"));
    add (makeDescription (5, "CLAP", "1.0"));
    list.setHidden (5, true);
    // The two adds and the hide, all made before one pump, arrive as one message; setHidden by
    // bare id hid the first entry with id 5, the VST3 one.
    EXPECT_EQ (takeChanges(), 1);

    ProductEntry entry;
    entry.uid = 5;
    entry.pdbVersion = "1.0";
    entry.status = ProductEntry::Status::upToDate;
    list.applyProductEntries (std::vector { entry });

    // A rescan at a new path with the same version keeps the status and the hidden flag. The
    // rescan at version 1.1 below resets only the status to unsynced and keeps pdb version 1.0.
    add (makeDescription (5, "VST3", "1.0", "/moved/5.vst3"));
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list.getPluginAt (0).getDescription().fileOrIdentifier, "/moved/5.vst3");
    EXPECT_EQ (list.getPluginAt (0).getProductEntry().status, ProductEntry::Status::upToDate);
    EXPECT_TRUE (list.getPluginAt (0).isHidden());

    add (makeDescription (5, "VST3", "1.1"));
    EXPECT_EQ (list.getPluginAt (0).getProductEntry().status, ProductEntry::Status::unsynced);
    EXPECT_EQ (list.getPluginAt (0).getProductEntry().pdbVersion, "1.0");
    takeChanges();

    // The key ignores the version, so a CLAP description at version 9 still removes the CLAP
    // entry.
    list.remove (PluginKey::of (makeDescription (5, "CLAP", "9")));
    EXPECT_EQ (idsAndFormats(), (std::vector<juce::String> { "5VST3:1.1" }));
    EXPECT_EQ (takeChanges(), 1);

    add (makeDescription (5, "CLAP", "1.0"));
    // Removal by bare id takes the first entry with id 5, the VST3 one, and leaves the CLAP entry
    // just added.
    list.remove (5);
    EXPECT_EQ (idsAndFormats(), (std::vector<juce::String> { "5CLAP:1.0" }));
    EXPECT_EQ (list.find (5)->getDescription().pluginFormatName, "CLAP");
    EXPECT_EQ (takeChanges(), 1);

    list.setHidden (99, true);
    list.setExcludedFromSync (99, true);
    list.remove (99);
    EXPECT_EQ (takeChanges(), 0);

    list.clear();
    EXPECT_EQ (list.size(), 0);
    EXPECT_FALSE (list.find (5).has_value());
    EXPECT_EQ (takeChanges(), 1);
}

TEST_F (PluginListTest, GetPluginsAndStatistics)
{
    add (makeDescription (1, "VST3", "1"));
    add (makeDescription (2, "VST3", "1"));
    add (makeDescription (3, "Kontakt", "1"));
    list.setExcludedFromSync (2, true);
    list.setHidden (3, true);

    // getPlugins(false) leaves out plug-in 2, which is excluded, but keeps plug-in 3, which is
    // only hidden, so plug-in 3 sits at index 1.
    const auto included = list.getPlugins (false);
    ASSERT_EQ (included.size(), 2u);
    EXPECT_EQ (included[1].getDescription().uniqueId, 3);
    EXPECT_EQ (list.getPlugins (true).size(), 3u);

    const auto statistics = list.getStatistics();
    EXPECT_EQ (statistics.numPlugins, 3);
    EXPECT_EQ (statistics.numExcludedFromSync, 1);
    EXPECT_EQ (statistics.numHidden, 1);
    EXPECT_EQ (statistics.numByFormat.at (PluginFormat::Type::VST3), 2);
}

TEST_F (PluginListTest, ApplyProductEntriesStampsAndReportsChanges)
{
    add (makeDescription (1, "VST3", "1"));
    add (makeDescription (2, "VST3", "1"));
    takeChanges();

    ProductEntry unchanged;            // what plug-in 1 already holds
    unchanged.uid = 1;
    ProductEntry unknown;
    unknown.uid = 77;

    const auto before = juce::Time::getCurrentTime();
    // An entry equal to what the plug-in already holds is not reported as changed, yet it still
    // stamps that plug-in's sync time. Uid 77 matches no plug-in, and plug-in 2, named in no
    // entry, keeps the default Time.
    EXPECT_TRUE (list.applyProductEntries (std::vector { unchanged, unknown }).empty());
    EXPECT_GE (list.find (1)->getLastSyncedTime(), before);
    EXPECT_EQ (list.find (2)->getLastSyncedTime(), juce::Time());
    // The new sync time has to reach the stored list, so the list announces it.
    EXPECT_EQ (takeChanges(), 1);

    ProductEntry changed;
    changed.uid = 2;
    changed.status = ProductEntry::Status::notFound;
    // Only ids whose entry differs from the stored one are returned, here 2 with its new notFound
    // status.
    EXPECT_EQ (list.applyProductEntries (std::vector { changed, unchanged }), (std::vector<int32_t> { 2 }));
    EXPECT_EQ (takeChanges(), 1);

    // When no entry matches any plug-in, nothing is stamped and no message is sent.
    EXPECT_TRUE (list.applyProductEntries (std::vector { unknown }).empty());
    EXPECT_EQ (takeChanges(), 0);
}

TEST_F (PluginListTest, ApplyChangesActsInOrder)
{
    add (makeDescription (1, "VST3", "1.0"));
    add (makeDescription (2, "VST3", "1.0"));
    add (makeDescription (2, "CLAP", "1.0"));
    add (makeDescription (3, "VST3", "1.0"));
    list.setHidden (3, true);
    takeChanges();

    // Traced from 1VST3, 2VST3, 2CLAP, 3VST3 (hidden): 2VST3 is removed, 3 is updated in place to
    // 2.0 and stays hidden, and 4 is added, removed, then added again at 1.5 at the end. 2VST3
    // then returns at the end at 3.0, and the AudioUnit removal matches nothing.
    const std::vector<ScanReport::Change> changes {
        ScanReport::RemovedPlugin { makeDescription (2, "VST3", "1.0") },
        ScanReport::UpdatedPlugin { makeDescription (3, "VST3", "2.0"), "1.0" },
        ScanReport::AddedPlugin { makeDescription (4, "VST3", "1.0") },
        ScanReport::RemovedPlugin { makeDescription (4, "VST3", "1.0") },
        ScanReport::AddedPlugin { makeDescription (4, "VST3", "1.5") },
        ScanReport::AddedPlugin { makeDescription (2, "VST3", "3.0") },
        ScanReport::RemovedPlugin { makeDescription (1, "AudioUnit", "1.0") },
    };

    list.applyChanges (changes);
    EXPECT_EQ (idsAndFormats(), (std::vector<juce::String> { "1VST3:1.0", "2CLAP:1.0", "3VST3:2.0", "4VST3:1.5", "2VST3:3.0" }));
    EXPECT_TRUE (list.find (3)->isHidden());
    // find(2) returns the CLAP entry because it is now the first entry with id 2.
    EXPECT_EQ (list.find (2)->getDescription().pluginFormatName, "CLAP");
    EXPECT_EQ (takeChanges(), 1);

    // An empty batch still sends one message.
    list.applyChanges ({});
    EXPECT_EQ (list.size(), 5);
    EXPECT_EQ (takeChanges(), 1);
}

TEST_F (PluginListTest, ApplyChangesEqualsEachChangeAppliedInTurn)
{
    // A hand-edited or merged file can hold one id and format twice; the batch path must treat
    // such entries exactly as the single-step operations do.
    auto xml = juce::parseXML (R"(<Plugins version="1">
        <PluginInformation><PluginDescription name="A" format="VST3" uniqueId="1" version="1" file="/a1"/><options hidden="1"/></PluginInformation>
        <PluginInformation><PluginDescription name="B" format="CLAP" uniqueId="2" version="1" file="/b"/></PluginInformation>
        <PluginInformation><PluginDescription name="A" format="VST3" uniqueId="1" version="1" file="/a2"/></PluginInformation>
        <PluginInformation><PluginDescription name="C" format="VST3" uniqueId="3" version="1" file="/c"/><options excludedFromSync="1"/></PluginInformation>
        <PluginInformation><PluginDescription name="C" format="VST3" uniqueId="3" version="1" file="/c2"/></PluginInformation>
    </Plugins>)");

    // Traced: the update of 3 reaches only the first 3VST3 entry, /c, which keeps its excluded
    // flag. Removing 1 VST3 drops both copies, so the 1 added next is a new entry and its update
    // to 6.0 at /a4 has no hidden flag. 2VST3 is appended at the helper's default path, the CLAP 2
    // is removed, and the key with format name Unknown matches none of the VST3 entries.
    const std::vector<ScanReport::Change> changes {
        ScanReport::UpdatedPlugin { makeDescription (3, "VST3", "2.0", "/c"), "1" },
        ScanReport::RemovedPlugin { makeDescription (1, "VST3", "1") },
        ScanReport::AddedPlugin { makeDescription (1, "VST3", "5.0", "/a3") },
        ScanReport::UpdatedPlugin { makeDescription (1, "VST3", "6.0", "/a4"), "5.0" },
        ScanReport::AddedPlugin { makeDescription (2, "VST3", "1.0") },
        ScanReport::RemovedPlugin { makeDescription (2, "CLAP", "1") },
        ScanReport::RemovedPlugin { makeDescription (3, "Unknown", "1") },
    };

    PluginList batched, stepwise;
    ASSERT_TRUE (batched.fromXml (*xml));
    ASSERT_TRUE (stepwise.fromXml (*xml));

    batched.applyChanges (changes);

    // One-element spans send each change through the same call, one at a time.
    for (const auto& change : changes)
        stepwise.applyChanges (std::span (&change, 1));

    // Describes each entry by id, format, version, file and flags, so the two lists are compared
    // on all of these.
    const auto picture = [] (const PluginList& l)
    {
        juce::StringArray lines;
        for (int i = 0; i < l.size(); ++i)
        {
            const auto& p = l.getPluginAt (i);
            const auto& d = p.getDescription();
            lines.add (juce::String (d.uniqueId) + d.pluginFormatName + ":" + d.version + " " + d.fileOrIdentifier
                       + (p.isHidden() ? " hidden" : "") + (p.isExcludedFromSync() ? " excluded" : ""));
        }
        return lines.joinIntoString ("\n");
    };

    EXPECT_EQ (picture (batched), picture (stepwise));
    EXPECT_EQ (picture (batched), "3VST3:2.0 /c excluded\n3VST3:1 /c2\n1VST3:6.0 /a4\n2VST3:1.0 /plugins/2.vst3");
}

TEST_F (PluginListTest, ASnapshotKeepsTheEntriesItWasTakenOfWhateverChangesNext)
{
    struct Case
    {
        const char* name;
        std::function<void (PluginList&)> change;
    };

    ProductEntry answer;
    answer.uid = 2;
    answer.status = ProductEntry::Status::pdbNewer;
    answer.pdbVersion = "9.0";

    const Case cases[] = {
        { "hidden by id", [] (PluginList& l) { l.setHidden (1, true); } },
        { "excluded by key", [] (PluginList& l) { l.setExcludedFromSync (PluginKey::of (makeDescription (2, "VST3", "1.0")), true); } },
        { "removed by id", [] (PluginList& l) { l.remove (3); } },
        { "removed by keys", [] (PluginList& l) { const PluginKey keys[] { PluginKey::of (makeDescription (1, "VST3", "1.0")) }; l.remove (keys); } },
        { "cleared", [] (PluginList& l) { l.clear(); } },
        { "added", [] (PluginList& l) { addScanned (l, { makeDescription (9, "CLAP", "1.0") }); } },
        { "updated", [] (PluginList& l) { addScanned (l, { makeDescription (1, "VST3", "2.0") }); } },
        { "scan changes", [] (PluginList& l)
          {
              const std::vector<ScanReport::Change> scan { ScanReport::AddedPlugin { makeDescription (7, "VST3", "1.0") },
                                                           ScanReport::RemovedPlugin { makeDescription (2, "VST3", "1.0") } };
              l.applyChanges (scan);
          } },
        { "sync answer", [&answer] (PluginList& l) { l.applyProductEntries (std::span (&answer, 1)); } },
        { "read from text", [] (PluginList& l) { PluginList other; addScanned (other, { makeDescription (5, "VST3", "1.0") });
                                                 l.fromXmlText (other.toXmlText()); } },
    };

    for (const auto& c : cases)
    {
        PluginList subject;

        for (int uid = 1; uid <= 3; ++uid)
            addScanned (subject, { makeDescription (uid, "VST3", "1.0") });

        const auto textBefore = subject.toXmlText();
        // The snapshot is taken after the three adds. Each case must change the list's text, while
        // PluginListText::write of the snapshot must still give the text from before the change.
        const auto snapshot = subject.getSnapshot();
        c.change (subject);
        const auto textAfter = subject.toXmlText();

        EXPECT_NE (textAfter, textBefore) << c.name;
        EXPECT_EQ (PluginListText::write (*snapshot), textBefore) << c.name;

        // Without a snapshot held the entries are changed in place, and a new snapshot sees them.
        if (subject.size() > 0)
        {
            // Toggling hidden on the first entry must leave it at the same address; the cleared
            // case has no entries and skips this step.
            const auto* first = &subject.getPluginAt (0);
            subject.setHidden (first->getDescription().uniqueId, ! first->isHidden());
            EXPECT_EQ (&subject.getPluginAt (0), first) << c.name;
        }

        // A snapshot taken now writes exactly what toXmlText gives, so it includes every change
        // made so far.
        EXPECT_EQ (PluginListText::write (*subject.getSnapshot()), subject.toXmlText()) << c.name;
    }
}
