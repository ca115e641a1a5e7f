// The list's operations on one plug-in named by unique id and format, and its batch removal.

#include "DataTestHelpers.h"

#include "zarvo/data/PluginList.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Chosen so that a VST3 entry and a CLAP entry share one id; entries() prints ids in hexadecimal,
// where this one reads 5157.
constexpr int sharedId = 0x5157;

class PluginListKeyTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginList list;
    // Counts the change messages the list sends; takeChanges pumps the message loop first so
    // pending messages are counted, then sets the count back to zero.
    ChangeCounter changes { list };

    void SetUp() override
    {
        // Two formats share one id; the VST3 entry comes first in list order.
        add (makeDescription (1, "VST3", "1.0"));
        add (makeDescription (sharedId, "VST3", "1.0"));
        add (makeDescription (2, "CLAP", "1.0"));
        add (makeDescription (sharedId, "CLAP", "1.0"));
        add (makeDescription (3, "Kontakt", "1.0"));
        // Sets the count to zero after the five adds, so each test starts with no messages
        // counted.
        takeChanges();
    }

    void add (const juce::PluginDescription& d)  { addScanned (list, { d }); }

    int takeChanges()
    {
        pumpMessages();
        return std::exchange (changes.count, 0);
    }

    // Renders the list in order as hex id plus format name, followed by h for hidden and x for
    // excluded; for example, "5157CLAPh" is the hidden CLAP entry with the shared id.
    juce::String entries() const
    {
        juce::StringArray result;

        for (int i = 0; i < list.size(); ++i)
        {
            const auto& plugin = list.getPluginAt (i);
            const auto& d = plugin.getDescription();
            result.add (juce::String::toHexString (d.uniqueId) + d.pluginFormatName
                        + (plugin.isHidden() ? "h" : "") + (plugin.isExcludedFromSync() ? "x" : ""));
        }

        return result.joinIntoString (" ");
    }

    static PluginKey key (int id, PluginFormat::Type format)   { return { id, format }; }
};
} // namespace

TEST_F (PluginListKeyTest, KeyedChangesActOnTheirOwnFormat)
{
    // A key names an id and a format together, so each change touches only its own entry. A key
    // whose format that id does not have, an unknown id, or a key with no format matches nothing
    // and sends no message. A change by bare id acts on the first entry with that id in list
    // order, which here is the VST3 entry at position 1.
    const struct
    {
        const char* name;
        std::function<void (PluginList&)> change;
        const char* expected;
        int expectedMessages;
    } cases[] = {
        { "hide CLAP",        [] (PluginList& l) { l.setHidden (key (sharedId, PluginFormat::Type::CLAP), true); },             "1VST3 5157VST3 2CLAP 5157CLAPh 3Kontakt", 1 },
        { "hide VST3",        [] (PluginList& l) { l.setHidden (key (sharedId, PluginFormat::Type::VST3), true); },             "1VST3 5157VST3h 2CLAP 5157CLAP 3Kontakt", 1 },
        { "exclude CLAP",     [] (PluginList& l) { l.setExcludedFromSync (key (sharedId, PluginFormat::Type::CLAP), true); },   "1VST3 5157VST3 2CLAP 5157CLAPx 3Kontakt", 1 },
        { "remove CLAP",      [] (PluginList& l) { l.remove (key (sharedId, PluginFormat::Type::CLAP)); },                      "1VST3 5157VST3 2CLAP 3Kontakt", 1 },
        { "remove VST3",      [] (PluginList& l) { l.remove (key (sharedId, PluginFormat::Type::VST3)); },                      "1VST3 2CLAP 5157CLAP 3Kontakt", 1 },
        { "unknown format",   [] (PluginList& l) { l.setHidden (key (sharedId, PluginFormat::Type::Kontakt), true); },          "1VST3 5157VST3 2CLAP 5157CLAP 3Kontakt", 0 },
        { "unknown id",       [] (PluginList& l) { l.remove (key (99, PluginFormat::Type::VST3)); },                            "1VST3 5157VST3 2CLAP 5157CLAP 3Kontakt", 0 },
        { "no format",        [] (PluginList& l) { l.setExcludedFromSync (PluginKey { sharedId, std::nullopt }, true); },       "1VST3 5157VST3 2CLAP 5157CLAP 3Kontakt", 0 },
        { "by id, the first", [] (PluginList& l) { l.setHidden (sharedId, true); },                                             "1VST3 5157VST3h 2CLAP 5157CLAP 3Kontakt", 1 },
    };

    for (const auto& c : cases)
    {
        // On the first pass the fixture has already added the five entries. Adding the same id and
        // format again updates them instead of appending, so the list still holds five, and
        // takeChanges inside SetUp sets the count back to zero.
        SetUp();
        const auto revision = list.getRevision();
        c.change (list);
        EXPECT_EQ (entries(), c.expected) << c.name;
        EXPECT_EQ (takeChanges(), c.expectedMessages) << c.name;
        // The revision must rise exactly when a message was sent, so no change to the entries goes
        // unreported.
        EXPECT_EQ (list.getRevision() > revision, c.expectedMessages > 0) << c.name;

        // Start again from the same five entries.
        list.clear();
    }
}

TEST_F (PluginListKeyTest, FindByKey)
{
    // Positions follow list order, with the VST3 entry at 1 and the CLAP entry at 3; a format this
    // id does not have gives no position.
    EXPECT_EQ (list.findPosition (key (sharedId, PluginFormat::Type::VST3)), 1);
    EXPECT_EQ (list.findPosition (key (sharedId, PluginFormat::Type::CLAP)), 3);
    EXPECT_FALSE (list.findPosition (key (sharedId, PluginFormat::Type::Kontakt)).has_value());
    EXPECT_EQ (list.find (key (sharedId, PluginFormat::Type::CLAP))->getDescription().pluginFormatName, "CLAP");
    EXPECT_TRUE (list.contains (key (3, PluginFormat::Type::Kontakt)));
    EXPECT_FALSE (list.contains (key (3, PluginFormat::Type::VST3)));

    // An entry whose format name is none of the five is found by a key without format.
    add (makeDescription (77, "LV2", "1.0"));
    // LV2 is not one of the five formats, so its key carries no format, and that key finds the
    // entry at position 5, after the five fixture entries.
    EXPECT_EQ (list.findPosition (PluginKey::of (makeDescription (77, "LV2", "1.0"))), 5);
    EXPECT_EQ (PluginKey::of (makeDescription (77, "LV2", "1.0")), (PluginKey { 77, std::nullopt }));
}

TEST_F (PluginListKeyTest, BatchRemovalCompactsOnceWithOneMessage)
{
    // The repeated key and the absent id 404 are ignored; the other keys are removed together.
    const std::vector<PluginKey> keys { key (sharedId, PluginFormat::Type::CLAP), key (1, PluginFormat::Type::VST3),
                                        key (1, PluginFormat::Type::VST3), key (404, PluginFormat::Type::VST3) };
    list.remove (keys);
    EXPECT_EQ (entries(), "5157VST3 2CLAP 3Kontakt");
    EXPECT_EQ (takeChanges(), 1);

    // The index follows the compaction.
    EXPECT_EQ (list.findPosition (key (3, PluginFormat::Type::Kontakt)), 2);
    // A lookup by bare id now finds the VST3 entry, which is at position 0 after the removal.
    EXPECT_EQ (list.find (sharedId)->getDescription().pluginFormatName, "VST3");

    const std::vector<PluginKey> absent { key (404, PluginFormat::Type::VST3) };
    // A batch of only absent keys, and an empty span, send no message.
    list.remove (absent);
    list.remove (std::span<const PluginKey> {});
    EXPECT_EQ (takeChanges(), 0);
}

TEST_F (PluginListKeyTest, BatchRemovalOfManyKeepsTheRestInOrder)
{
    list.clear();

    for (int i = 0; i < 10000; ++i)
        add (makeDescription (i + 1, i % 2 == 0 ? "VST3" : "CLAP", "1.0"));

    std::vector<PluginKey> keys;

    // Positions 0, 3, ..., 9999 give 3334 keys. Position i holds id i + 1, so the removed ids are
    // those where id - 1 is divisible by 3.
    for (int i = 0; i < 10000; i += 3)
        keys.push_back (PluginKey::of (list.getPluginAt (i).getDescription()));

    takeChanges();
    list.remove (keys);
    EXPECT_EQ (takeChanges(), 1);
    ASSERT_EQ (list.size(), 10000 - 3334);

    // The remaining ids must all keep that property and stay in ascending order, which shows the
    // removal kept the other entries in order.
    int previous = 0;

    for (int i = 0; i < list.size(); ++i)
    {
        const auto id = list.getPluginAt (i).getDescription().uniqueId;
        EXPECT_NE ((id - 1) % 3, 0);
        EXPECT_GT (id, previous);
        previous = id;
    }
}

TEST_F (PluginListKeyTest, RepeatedKeysOfAStoredListAreAllActedOn)
{
    // A stored list may hold one plug-in twice; reading it does not merge them.
    auto xml = list.toXml();
    // Appending a copy of the CLAP entry at position 3 gives a stored list of six, with that key
    // at both 3 and 5.
    xml->addChildElement (list.getPluginAt (3).toXml().release());
    PluginList stored;
    ASSERT_TRUE (stored.fromXml (*xml));
    ASSERT_EQ (stored.size(), 6);

    // A keyed change acts on every entry with that key, not only the first, and removal drops both
    // copies.
    stored.setHidden (key (sharedId, PluginFormat::Type::CLAP), true);
    EXPECT_TRUE (stored.getPluginAt (3).isHidden());
    EXPECT_TRUE (stored.getPluginAt (5).isHidden());
    EXPECT_FALSE (stored.getPluginAt (1).isHidden());

    stored.remove (key (sharedId, PluginFormat::Type::CLAP));
    EXPECT_EQ (stored.size(), 4);
    EXPECT_FALSE (stored.contains (key (sharedId, PluginFormat::Type::CLAP)));
}

// Every operation that alters entries moves the revision, including a product entry for plug-in 3
// and a scan that only changes a version. Removing a key that matches nothing (id 2 exists only as
// CLAP) and plain reads leave the revision as it was.
TEST_F (PluginListKeyTest, RevisionMovesWithEveryChangeOfTheEntries)
{
    const struct
    {
        const char* name;
        std::function<void (PluginList&)> change;
        bool moves;
    } cases[] = {
        { "scan adds",           [] (PluginList& l) { addScanned (l, { makeDescription (50, "VST3", "1.0") }); },                  true },
        { "scan updates",        [] (PluginList& l) { addScanned (l, { makeDescription (1, "VST3", "2.0") }); },                   true },
        { "remove by key",       [] (PluginList& l) { l.remove (PluginKey::of (makeDescription (2, "CLAP", "1.0"))); },           true },
        { "remove absent key",   [] (PluginList& l) { l.remove (PluginKey::of (makeDescription (2, "VST3", "1.0"))); },           false },
        { "remove by id",        [] (PluginList& l) { l.remove (1); },                                                             true },
        { "clear",               [] (PluginList& l) { l.clear(); },                                                                true },
        { "applyProductEntries", [] (PluginList& l) { ProductEntry e; e.uid = 3; l.applyProductEntries (std::vector { e }); },     true },
        { "reads",               [] (PluginList& l) { (void) l.find (1); (void) l.getStatistics(); (void) l.toXml(); },            false },
    };

    for (const auto& c : cases)
    {
        // As in the earlier test, SetUp rebuilds the same five entries on each pass before the
        // revision is read.
        SetUp();
        const auto revision = list.getRevision();
        c.change (list);
        EXPECT_EQ (list.getRevision() != revision, c.moves) << c.name;
        list.clear();
    }
}
