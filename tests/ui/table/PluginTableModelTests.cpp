// The plug-in table model, headless: filters, counts, sort keys, ticks and marks, and rows that
// stay true to the list between a change of the list and its change message.

#include "TableTestSupport.h"

#include "support/Display.h"

#include <tuple>

using namespace zarvo;
using namespace zarvo::test;
using Status = ProductEntry::Status;

namespace
{
/** Counts the change messages of one broadcaster. */
struct MessageCounter final : public juce::ChangeListener
{
    // Registers on construction and unregisters on destruction, so the counter must not outlive
    // the broadcaster it holds by reference.
    explicit MessageCounter (juce::ChangeBroadcaster& b) : broadcaster (b)   { broadcaster.addChangeListener (this); }
    ~MessageCounter() override                                               { broadcaster.removeChangeListener (this); }
    // JUCE change messages are asynchronous and merged, so this counts messages delivered during a
    // pump, not calls that send them.
    void changeListenerCallback (juce::ChangeBroadcaster*) override          { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    // Tests set this back to zero before each change they measure.
    int count = 0;
};

// Eight entries that each trigger a different filter: two makers spelled "Apple" and "apple",
// hidden and excluded entries and one that is both, a pdbDevId of 42, and a brand alias.
class FilterTest : public TableModelTest
{
protected:
    void SetUp() override
    {
        // The list is filled before the model exists, so the model reads these entries when it is
        // built.
        fill ({
            { .id = 1, .format = "VST3",    .name = "Alpha Verb",      .maker = "Valhalla",  .category = "Fx",               .status = Status::upToDate, .pdbDevId = 42 },
            { .id = 2, .format = "CLAP",    .name = "Beta Synth",      .maker = "Verbworks", .category = "Instrument|Synth", .status = Status::notFound },
            { .id = 3, .format = "Kontakt", .name = "Cello Library",   .maker = "Spitfire",  .category = "Reverb",           .status = Status::unsynced },
            { .id = 4, .format = "VST3",    .name = "Delta EQ",        .maker = "FabFilter", .category = "Fx|EQ",            .status = Status::pdbNewer, .excluded = true, .brand = "DevAlias" },
            { .id = 5, .format = "VST3",    .name = "Echo Hidden",     .maker = "Soundtoys", .category = "Fx|Delay",         .status = Status::localNewer, .hidden = true },
            { .id = 6, .format = "VST3",    .name = "Logic Thing",     .maker = "Apple",     .category = "Fx",               .status = Status::upToDate },
            { .id = 7, .format = "VST3",    .name = "Fruit",           .maker = "apple",     .category = "Fx",               .status = Status::ignore },
            { .id = 8, .format = "CLAP",    .name = "Hidden Excluded", .maker = "X",         .category = "Fx",               .status = Status::upToDate, .hidden = true, .excluded = true },
        });
        makeModel();
    }
};
} // namespace

// Each case starts from a new model, applies its filter calls and compares the row names in row
// order. The default rows come sorted by name and leave out the hidden entries and Logic Thing by
// "Apple", while Fruit by "apple" stays.
TEST_F (FilterTest, FilterChain)
{
    const struct
    {
        const char* name;
        std::function<void (PluginTableModel&)> setUp;
        // Names are joined with spaces; an empty string means no rows at all.
        const char* expectedRows;
    } cases[] = {
        { "defaults: no Apple, no hidden", [] (PluginTableModel&) {},                                                            "Alpha Verb Beta Synth Cello Library Delta EQ Fruit" },
        { "only hidden",                  [] (PluginTableModel& m) { m.setShowOnlyHidden (true); },                             "Echo Hidden Hidden Excluded" },
        { "only excluded",                [] (PluginTableModel& m) { m.setShowOnlyExcluded (true); },                           "Delta EQ" },
        { "hidden and excluded",          [] (PluginTableModel& m) { m.setShowOnlyHidden (true); m.setShowOnlyExcluded (true); }, "Hidden Excluded" },
        { "CLAP",                         [] (PluginTableModel& m) { m.setFormatFilter ({ PluginFormat::Type::CLAP }); },       "Beta Synth" },
        { "CLAP and Kontakt",             [] (PluginTableModel& m) { m.setFormatFilter ({ PluginFormat::Type::CLAP, PluginFormat::Type::Kontakt }); }, "Beta Synth Cello Library" },
        { "search in capitals",           [] (PluginTableModel& m) { m.setSearchText ("VERB"); },                               "Alpha Verb Beta Synth Cello Library" },
        { "no match across two fields",   [] (PluginTableModel& m) { m.setSearchText ("synthverb"); },                          "" },
        { "search for nothing",           [] (PluginTableModel& m) { m.setSearchText ("zzz"); },                                "" },
        { "status",                       [] (PluginTableModel& m) { m.setStatusFilter ({ Status::upToDate }); },               "Alpha Verb" },
        { "two statuses",                 [] (PluginTableModel& m) { m.setStatusFilter ({ Status::notFound, Status::unsynced }); }, "Beta Synth Cello Library" },
        { "brand by id and other name",   [] (PluginTableModel& m) { m.setManufacturerFilter ({ Developer (42, "DevCo", { "DevAlias" }) }); }, "Alpha Verb Delta EQ" },
        { "all at once",                  [] (PluginTableModel& m) { m.setSearchText ("a"); m.setFormatFilter ({ PluginFormat::Type::VST3 }); m.setStatusFilter ({ Status::pdbNewer }); }, "Delta EQ" },
    };

    // "synthverb" gets no match because Beta Synth only has "Synth" in its name and "Verb" in its
    // maker. The search does not join fields. "all at once" shows that filters combine: only Delta
    // EQ contains "a", is VST3 and is pdbNewer.
    for (const auto& c : cases)
    {
        // A new model for every case stops filters from an earlier case from carrying over.
        makeModel();
        c.setUp (*model);
        EXPECT_EQ (shownNames(), c.expectedRows) << c.name;
    }
}

// The status counts change only with the format filter and the hidden switch, plus the default
// leaving-out of the Apple entry. Search, status, brand and only-excluded filters leave them
// alone.
TEST_F (FilterTest, StatusCountsFollowOnlyTheFirstThreeFilters)
{
    using Counts = std::unordered_map<Status, int32_t>;
    // Defaults skip hidden entries 5 and 8 and the Apple entry 6, which leaves one each of
    // upToDate, notFound, unsynced, pdbNewer and ignore. The only-hidden case counts entry 5
    // (localNewer) and entry 8 (upToDate).
    const Counts all { { Status::upToDate, 1 }, { Status::notFound, 1 }, { Status::unsynced, 1 }, { Status::pdbNewer, 1 }, { Status::ignore, 1 } };

    const struct
    {
        const char* name;
        std::function<void (PluginTableModel&)> setUp;
        Counts expected;
    } cases[] = {
        { "defaults",           [] (PluginTableModel&) {},                                                        all },
        { "search",             [] (PluginTableModel& m) { m.setSearchText ("zzz"); },                           all },
        { "status filter",      [] (PluginTableModel& m) { m.setStatusFilter ({ Status::upToDate }); },          all },
        { "brand filter",       [] (PluginTableModel& m) { m.setManufacturerFilter ({ Developer (42, "", {}) }); }, all },
        { "only excluded",      [] (PluginTableModel& m) { m.setShowOnlyExcluded (true); },                      all },
        { "format",             [] (PluginTableModel& m) { m.setFormatFilter ({ PluginFormat::Type::CLAP }); },  { { Status::notFound, 1 } } },
        { "only hidden",        [] (PluginTableModel& m) { m.setShowOnlyHidden (true); },                        { { Status::localNewer, 1 }, { Status::upToDate, 1 } } },
    };

    // A new model per case, so counts start from the defaults each time.
    for (const auto& c : cases)
    {
        makeModel();
        c.setUp (*model);
        EXPECT_EQ (model->getStatusCounts(), c.expected) << c.name;
    }
}

// Each filter or tick call should produce exactly one delivered message. This includes setting a
// switch to false and setting an empty brand filter.
TEST_F (FilterTest, EveryFilterChangeEndsInOneChangeMessage)
{
    // The counter listens to the model itself, which is the broadcaster here.
    MessageCounter messages (*model);

    const std::function<void (PluginTableModel&)> changes[] = {
        [] (PluginTableModel& m) { m.setSearchText ("a"); },
        [] (PluginTableModel& m) { m.setFormatFilter ({ PluginFormat::Type::VST3 }); },
        [] (PluginTableModel& m) { m.setStatusFilter ({ Status::notFound }); },
        [] (PluginTableModel& m) { m.setManufacturerFilter ({}); },
        [] (PluginTableModel& m) { m.setShowOnlyExcluded (false); },
        [] (PluginTableModel& m) { m.setShowOnlyHidden (false); },
        [] (PluginTableModel& m) { m.checkAll(); },
        [] (PluginTableModel& m) { m.uncheckAll(); },
        [] (PluginTableModel& m) { m.setRowChecked (0, true); },
    };

    for (const auto& change : changes)
    {
        // Pumping before the reset clears messages left from building the model or from the
        // previous change, so they are not counted for this one.
        pump();
        messages.count = 0;
        change (*model);
        // The second pump delivers the message this change queued.
        pump();
        EXPECT_EQ (messages.count, 1);
    }

    // A sort change or new marks bring the table up to date without a message.
    pump();
    // Sorting and marking are expected to refresh the table directly, so the count must stay at
    // zero.
    messages.count = 0;
    model->sortOrderChanged (PluginTableModel::developerColumn, false);
    model->setMarkedIds ({ 1 });
    pump();
    EXPECT_EQ (messages.count, 0);
}

// Checks the text of each column for one entry with empty category and pdbVersion, and one that
// has been synced.
TEST_F (FilterTest, CellTexts)
{
    // The fixture's eight entries are dropped so only the two below are in the list.
    list.clear();
    fill ({
        { .id = 1, .name = "Plain", .category = "", .version = "1.2", .pdbVersion = "" },
        { .id = 2, .name = "Synced", .category = "Fx", .version = "2.0", .pdbVersion = "2.1", .lastSyncedMs = juce::Time (2024, 2, 3, 16, 5, 9).toMilliseconds() },
    });
    makeModel();
    // Delivers any messages queued by clearing and refilling before the cells are read.
    pump();

    const auto plain = rowOf ("Plain");
    const auto synced = rowOf ("Synced");

    // Empty values read "-". The select, logo and status columns draw something other than text
    // and give "". Row 99 is past the end and gives "".
    const struct { int row; int column; juce::String expected; } cases[] = {
        { plain,  PluginTableModel::nameColumn,             "Plain" },
        { plain,  PluginTableModel::formatColumn,           "VST3" },
        { plain,  PluginTableModel::categoryColumn,         "-" },
        { plain,  PluginTableModel::developerColumn,        "Maker" },
        { plain,  PluginTableModel::installedVersionColumn, "1.2" },
        { plain,  PluginTableModel::availableVersionColumn, "-" },
        { plain,  PluginTableModel::lastSyncedColumn,       "-" },
        { plain,  PluginTableModel::selectColumn,           "" },
        { plain,  PluginTableModel::logoColumn,             "" },
        { plain,  PluginTableModel::statusColumn,           "" },
        { synced, PluginTableModel::categoryColumn,         "Fx" },
        { synced, PluginTableModel::availableVersionColumn, "2.1" },
        { synced, PluginTableModel::lastSyncedColumn,       juce::Time (2024, 2, 3, 16, 5, 9).toString (true, true, true, false) },
        { 99,     PluginTableModel::nameColumn,             "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (model->getCellText (c.row, c.column), c.expected) << c.row << " " << c.column;

    // toString is called with the 24-hour flag false, so 16:05:09 shows as the 12-hour "4:05:09".
    EXPECT_TRUE (model->getCellText (synced, PluginTableModel::lastSyncedColumn).contains ("4:05:09"));
}

//==============================================================================
namespace
{
// Four entries built so that each column has ties and differences in letter case. Versions 1.9 and
// 1.10 check numeric comparison, and an empty pdbVersion and a zero sync time sort first.
class SortTest : public TableModelTest
{
protected:
    void SetUp() override
    {
        fill ({
            { .id = 11, .format = "VST3",    .name = "banana",    .maker = "Beta",  .category = "eq",    .version = "1.10", .status = Status::upToDate, .pdbVersion = "2.0",  .lastSyncedMs = 3000 },
            { .id = 12, .format = "CLAP",    .name = "Apple Pie", .maker = "beta",  .category = "Synth", .version = "1.9",  .status = Status::unsynced, .pdbVersion = "",     .lastSyncedMs = 0 },
            { .id = 13, .format = "VST3",    .name = "cherry",    .maker = "Alpha", .category = "eq",    .version = "1.9",  .status = Status::notFound, .pdbVersion = "10.0", .lastSyncedMs = 1000 },
            { .id = 14, .format = "Kontakt", .name = "Date",      .maker = "gamma", .category = "Synth", .version = "2.0",  .status = Status::notFound, .pdbVersion = "2.0",  .lastSyncedMs = 2000 },
        });
        makeModel();
    }
};
} // namespace

// For each column, ascending is checked directly, and descending is checked by reading rows from
// the bottom up against the same string.
TEST_F (SortTest, EverySortKeyAndItsTieBreak)
{
    const struct { int column; const char* ascending; } cases[] = {
        // Names compare in lower case.
        { PluginTableModel::nameColumn,             "Apple Pie banana cherry Date" },
        // Format names as stored, then the name.
        { PluginTableModel::formatColumn,           "Apple Pie Date banana cherry" },
        // Categories as stored: upper case before lower case; equal ones by name.
        { PluginTableModel::categoryColumn,         "Apple Pie Date banana cherry" },
        // Makers in lower case: "Beta" and "beta" are equal and ordered by name.
        { PluginTableModel::developerColumn,        "cherry Apple Pie banana Date" },
        // Versions as values: 1.9 before 1.10.
        { PluginTableModel::installedVersionColumn, "Apple Pie cherry banana Date" },
        { PluginTableModel::availableVersionColumn, "Apple Pie banana Date cherry" },
        { PluginTableModel::statusColumn,           "Apple Pie cherry Date banana" },
        { PluginTableModel::lastSyncedColumn,       "Apple Pie cherry Date banana" },
    };

    // Worked example for the developer column: lower-cased makers give alpha (cherry), beta (Apple
    // Pie, banana, tie broken by name), then gamma (Date). The status ranks shown put unsynced
    // before notFound before upToDate.
    for (const auto& c : cases)
    {
        model->sortOrderChanged (c.column, true);
        EXPECT_EQ (shownNames(), c.ascending) << c.column;

        // Descending reverses the whole key, tie-break included.
        model->sortOrderChanged (c.column, false);
        EXPECT_EQ (model->getSortColumnId(), c.column);
        EXPECT_FALSE (model->isSortedForwards());

        juce::StringArray reversedRows;

        // Reading from the last row up must give exactly the ascending string, so ties are
        // reversed too, not kept in name order.
        for (int row = model->getNumRows(); --row >= 0;)
            reversedRows.add (model->getPlugin (row)->getDescription().name);

        EXPECT_EQ (reversedRows.joinIntoString (" "), c.ascending) << c.column;
    }
}

// Installed version descending gives 2.0 Date, 1.10 banana, then the 1.9 pair with its name tie
// reversed.
TEST_F (SortTest, ANewListAndARefilterKeepTheSortColumn)
{
    model->sortOrderChanged (PluginTableModel::installedVersionColumn, false);
    EXPECT_EQ (shownNames(), "Date banana cherry Apple Pie");

    model->setSearchText ("an");
    // Only banana contains "an", and the descending version sort is still in effect.
    EXPECT_EQ (shownNames(), "banana");

    model->setSearchText ("");
    // Version 1.9.5 ranks above 1.9 and below 1.10, so Avocado falls between banana and cherry.
    addStored (list, { makePlugin ({ .id = 15, .name = "Avocado", .version = "1.9.5" }) });
    // The new entry reaches the model only through the list's change message, which the pump then
    // delivers.
    list.sendChangeMessage();
    pump();
    EXPECT_EQ (shownNames(), "Date banana Avocado cherry Apple Pie");
}

// The changes run in order and build on each other. After each one the model is compared with a
// model built from scratch on the same list.
TEST_F (SortTest, AfterEveryKindOfListChangeTheRowsAreThoseOfAFreshModel)
{
    // A sync answer, hiding and excluding keep the texts and the description columns' ranks;
    // the changes after them read the entries again. Either way the rows, in every sort order,
    // and the counts are those of a model made after the change.
    std::vector<ProductEntry> answers;

    // Sync answers for three of the four entries, with new statuses and available versions.
    for (auto [id, status, version] : { std::tuple { 11, Status::notFound, "0.5" }, std::tuple { 12, Status::pdbNewer, "3.0" },
                                        std::tuple { 14, Status::upToDate, "" } })
    {
        ProductEntry answer;
        answer.uid = id;
        answer.status = status;
        answer.pdbVersion = version;
        answers.push_back (answer);
    }

    // The second sync answer edits answers[0] in place, so it changes only the status of id 11.
    const struct { const char* name; std::function<void()> change; } changes[] = {
        { "sync answer", [&] { list.applyProductEntries (answers); } },
        { "hidden", [&] { list.setHidden (13, true); } },
        { "excluded", [&] { list.setExcludedFromSync (11, true); } },
        { "renamed", [&] { addScanned (list, { makePlugin ({ .id = 12, .format = "CLAP", .name = "Zucchini", .maker = "alpha", .category = "fx" }).getDescription() }); } },
        { "shown again", [&] { list.setHidden (13, false); } },
        { "second sync answer", [&] { answers[0].status = Status::localNewer; list.applyProductEntries (answers); } },
        { "removed", [&] { list.remove (11); } },
    };

    // Unlike shownNames, this assumes each row has a plug-in. That holds after a pump, once the
    // model has handled the list's message.
    const auto rowsOf = [] (PluginTableModel& m)
    {
        juce::StringArray names;

        for (int row = 0; row < m.getNumRows(); ++row)
            names.add (m.getPlugin (row)->getDescription().name);

        return names.joinIntoString (" ");
    };

    // Every column's ranks are made before the changes, so that kept ones would show.
    for (int column = PluginTableModel::nameColumn; column <= PluginTableModel::lastSyncedColumn; ++column)
        model->sortOrderChanged (column, true);

    // Each change is followed by a pump, so the model has handled the list's message before it is
    // compared.
    for (const auto& c : changes)
    {
        c.change();
        pump();

        // The fresh owner is declared before the fresh model, so the model is destroyed first.
        TestTableOwner freshOwner;
        PluginTableModel fresh (freshOwner, &list, nullptr);
        freshOwner.table.setModel (&fresh);

        for (int column = PluginTableModel::nameColumn; column <= PluginTableModel::lastSyncedColumn; ++column)
        {
            for (auto forwards : { true, false })
            {
                // Both models get the same column and direction, so any rank the old model kept
                // from before the change would show as a different row order.
                model->sortOrderChanged (column, forwards);
                fresh.sortOrderChanged (column, forwards);
                EXPECT_EQ (rowsOf (*model), rowsOf (fresh)) << c.name << ", column " << column;
            }
        }

        EXPECT_EQ (model->getStatusCounts(), fresh.getStatusCounts()) << c.name;
        // The table is detached here because the fresh model is destroyed before its table at the
        // end of the scope.
        freshOwner.table.setModel (nullptr);
    }
}

// Built only when JUCE_DEBUG is off; in debug builds the test body is empty.
TEST_F (SortTest, AColumnWithoutSortKeyKeepsListOrder)
{
   #if ! JUCE_DEBUG
    model->sortOrderChanged (42, true);
    // The expected order is the order of the fill: banana, Apple Pie, cherry, Date.
    EXPECT_EQ (shownNames(), "banana Apple Pie cherry Date");
   #endif
}

// Under the default name sort, cherry and Date are rows 2 and 3. After sorting by developer they
// are rows 0 and 3, and the selection has to move with them.
TEST_F (SortTest, SortingFollowsTheSelectedPlugins)
{
    owner.table.selectRow (rowOf ("cherry"));
    // Passing false for deselectOthersFirst adds Date to the selection instead of replacing it.
    owner.table.selectRow (rowOf ("Date"), false, false);
    ASSERT_EQ (selectedNames(), "cherry Date");

    model->sortOrderChanged (PluginTableModel::developerColumn, true);
    EXPECT_EQ (shownNames(), "cherry Apple Pie banana Date");
    EXPECT_EQ (selectedNames(), "cherry Date");
    EXPECT_TRUE (owner.table.isRowSelected (0));
    EXPECT_TRUE (owner.table.isRowSelected (3));
}

//==============================================================================
namespace
{
// Used as the id of two entries that differ only in format.
constexpr int twinId = 0x77;

// Five entries: two share an id in different formats, and Two is excluded from sync.
class TickTest : public TableModelTest
{
protected:
    void SetUp() override
    {
        // One unique id in two formats: two plug-ins.
        fill ({
            { .id = twinId, .format = "VST3", .name = "Twin VST3" },
            { .id = twinId, .format = "CLAP", .name = "Twin CLAP" },
            { .id = 1,      .format = "VST3", .name = "One" },
            { .id = 2,      .format = "VST3", .name = "Two", .excluded = true },
            { .id = 3,      .format = "CLAP", .name = "Three" },
        });
        makeModel();
    }

    // Names come in the order getCheckedPlugins returns them. The expected strings follow the
    // list's order, not the row order.
    juce::String checkedNames() const
    {
        juce::StringArray names;

        for (const auto& plugin : model->getCheckedPlugins())
            names.add (plugin.getDescription().name);

        return names.joinIntoString (" ");
    }
};
} // namespace

// A tick is stored per id and format pair, so ticking Twin CLAP leaves Twin VST3 unticked.
TEST_F (TickTest, TicksBelongToTheRowsOwnPlugin)
{
    model->setRowChecked (rowOf ("Twin CLAP"), true);

    EXPECT_TRUE (model->isRowChecked (rowOf ("Twin CLAP")));
    EXPECT_FALSE (model->isRowChecked (rowOf ("Twin VST3")));
    EXPECT_EQ (checkedNames(), "Twin CLAP");
    EXPECT_EQ (model->getCheckedKeys(), (std::vector<PluginKey> { { twinId, PluginFormat::Type::CLAP } }));
    EXPECT_TRUE (model->isAnyChecked());

    model->setRowChecked (rowOf ("Twin VST3"), true);
    model->setRowChecked (rowOf ("Twin CLAP"), false);
    EXPECT_EQ (checkedNames(), "Twin VST3");
}

TEST_F (TickTest, MarksBelongToThePluginTheSyncChanged)
{
    // A sync answer names plug-ins by id and is applied to the first entry with it.
    ProductEntry answer;
    answer.uid = twinId;
    answer.status = Status::upToDate;
    // applyProductEntries returns the ids it changed. These become the marks, and the answer lands
    // on Twin VST3 because it comes first in the list.
    const auto changed = list.applyProductEntries (std::vector { answer });
    model->setMarkedIds (changed);

    const auto* first = model->getPlugin (rowOf ("Twin VST3"));
    const auto* second = model->getPlugin (rowOf ("Twin CLAP"));
    ASSERT_EQ (first->getProductEntry().status, Status::upToDate);
    EXPECT_TRUE (model->isMarked (*first));
    EXPECT_FALSE (model->isMarked (*second));

    // Marked rows draw bold italic and unmarked rows draw plain.
    EXPECT_EQ (model->getCellFont (*first).getStyleFlags(), juce::Font::bold | juce::Font::italic);
    EXPECT_EQ (model->getCellFont (*second).getStyleFlags(), juce::Font::plain);

    // Marked and excluded: italic alone.
    list.setExcludedFromSync (PluginKey::of (first->getDescription()), true);
    // No pump runs after the exclusion, yet the font already reflects it.
    EXPECT_EQ (model->getCellFont (*model->getPlugin (rowOf ("Twin VST3"))).getStyleFlags(), juce::Font::italic);

    model->setFontHeight (24.0f);
    EXPECT_EQ (model->getCellFont (*second).getHeight(), 24.0f);

    model->setMarkedIds ({});
    EXPECT_FALSE (model->isMarked (*model->getPlugin (rowOf ("Twin VST3"))));
}

// When the ticked row is one of several selected rows, the tick or untick applies to all of them.
TEST_F (TickTest, TickingOneOfSeveralSelectedRowsTicksThemAll)
{
    owner.table.selectRow (rowOf ("One"));
    owner.table.selectRow (rowOf ("Three"), false, false);
    owner.table.selectRow (rowOf ("Twin CLAP"), false, false);

    model->setRowChecked (rowOf ("Three"), true);
    // The result follows the list's order: Twin CLAP, One, Three.
    EXPECT_EQ (checkedNames(), "Twin CLAP One Three");

    model->setRowChecked (rowOf ("One"), false);
    EXPECT_EQ (checkedNames(), "");

    // One selected row: the ticked row alone, wherever the selection is.
    owner.table.selectRow (rowOf ("One"));
    model->setRowChecked (rowOf ("Three"), true);
    EXPECT_EQ (checkedNames(), "Three");
}

// With "t", One is filtered out. checkAll ticks the shown rows except Two, which is excluded, and
// the selection on row 0 does not limit it.
TEST_F (TickTest, CheckAllTicksTheShownPluginsThatAreNotExcluded)
{
    model->setSearchText ("t");
    ASSERT_EQ (shownNames(), "Three Twin CLAP Twin VST3 Two");
    owner.table.selectRow (0);

    model->checkAll();
    EXPECT_EQ (checkedNames(), "Twin VST3 Twin CLAP Three");
    EXPECT_FALSE (model->isRowChecked (rowOf ("Two")));

    // Ticks of plug-ins that a filter hides stay; uncheckAll drops them too.
    model->setSearchText ("one");
    EXPECT_EQ (checkedNames(), "Twin VST3 Twin CLAP Three");
    EXPECT_TRUE (model->isAnyChecked());
    model->uncheckAll();
    EXPECT_FALSE (model->isAnyChecked());
    EXPECT_EQ (checkedNames(), "");
}

// Removing a plug-in drops its tick right away, without waiting for the list's message.
TEST_F (TickTest, TicksOfRemovedPluginsAreDroppedAtOnce)
{
    model->setRowChecked (rowOf ("Twin CLAP"), true);
    list.remove (PluginKey { twinId, PluginFormat::Type::CLAP });

    // Before the list's message: no plug-in of the list is ticked.
    EXPECT_FALSE (model->isAnyChecked());
    EXPECT_EQ (checkedNames(), "");

    // A later scan that adds it again does not bring the tick back.
    addScanned (list, { makePlugin ({ .id = twinId, .format = "CLAP", .name = "Twin CLAP" }).getDescription() });
    list.sendChangeMessage();
    pump();
    EXPECT_FALSE (model->isRowChecked (rowOf ("Twin CLAP")));
}

//==============================================================================
namespace
{
// Six VST3 entries A to F with ids 1 to 6. The fixture pumps after building the model, so it
// starts fully up to date.
class StaleRowTest : public TableModelTest
{
protected:
    void SetUp() override
    {
        fill ({
            { .id = 1, .name = "A" }, { .id = 2, .name = "B" }, { .id = 3, .name = "C" },
            { .id = 4, .name = "D" }, { .id = 5, .name = "E" }, { .id = 6, .name = "F" },
        });
        makeModel();
        pump();
    }

    /** Paints the whole table as the screen would. */
    void paintTable()
    {
        // Rendering a snapshot runs the table's paint code over every row, including rows whose
        // plug-in is gone.
        const auto image = owner.component.createComponentSnapshot (owner.component.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (image.isValid());
    }

    // Makes VST3 keys only, which match the fixture's entries: findRow locates id 3 as VST3 at row
    // 2.
    std::vector<PluginKey> keysOf (std::initializer_list<int> ids)
    {
        std::vector<PluginKey> keys;

        for (auto id : ids)
            keys.push_back ({ id, PluginFormat::Type::VST3 });

        return keys;
    }
};

// A mouse event at the origin of the component, which is both the event and originating component.
// It has the given buttons and click count and is not a drag.
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::ModifierKeys modifiers, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, {}, now, numberOfClicks, false };
}
} // namespace

// Until the list's message arrives, the model keeps its six rows. Removed positions give no
// plug-in, and the remaining rows still resolve to their own plug-in, not to whichever entry slid
// into that index.
TEST_F (StaleRowTest, RowsBeforeTheListsMessageNeverShowAnotherPlugin)
{
    // Removing B and D moves every later entry; the message has not arrived yet.
    list.remove (keysOf ({ 2, 4 }));

    EXPECT_EQ (model->getNumRows(), 6);
    EXPECT_EQ (shownNames(), "A ? C ? E F");
    paintTable();

    // C is still at row 2, so this is row 1, where B was.
    const auto gone = rowOf ("C") - 1;
    EXPECT_EQ (model->getCellText (gone, PluginTableModel::nameColumn), "");
    EXPECT_FALSE (model->getLogoForRow (gone).isValid());
    // The key of a row whose plug-in is gone still resolves to the removed plug-in's key.
    EXPECT_EQ (model->getPluginKey (gone), (PluginKey { 2, PluginFormat::Type::VST3 }));
    EXPECT_EQ (model->getCellText (rowOf ("F"), PluginTableModel::nameColumn), "F");

    // Ticking a row whose plug-in is gone ticks nothing.
    model->setRowChecked (gone, true);
    EXPECT_FALSE (model->isAnyChecked());
    model->setRowChecked (rowOf ("E"), true);
    EXPECT_EQ (model->getCheckedPlugins().front().getDescription().name, "E");

    // Emptying the list puts every position out of range.
    const auto rowOfE = rowOf ("E");
    list.clear();
    // After clear, every one of the six rows is out of range in the list and reads "?".
    EXPECT_EQ (shownNames(), "? ? ? ? ? ?");
    paintTable();
    EXPECT_FALSE (model->isRowChecked (rowOfE));

    // Once the message is delivered, the row count drops to zero.
    pump();
    EXPECT_EQ (model->getNumRows(), 0);
    paintTable();
}

// Before the message the removed A reads "?" and the added G does not appear. After the message
// the rows are rebuilt.
TEST_F (StaleRowTest, ChangesWithoutMessageReadThroughKeys)
{
    // A scan's additions and removals change the list first and send their message at the end.
    const std::vector<ScanReport::Change> scan { ScanReport::RemovedPlugin { makePlugin ({ .id = 1, .name = "A" }).getDescription() },
                                                 ScanReport::AddedPlugin { makePlugin ({ .id = 7, .name = "G" }).getDescription() } };
    list.applyChanges (scan);

    EXPECT_EQ (shownNames(), "? B C D E F");
    paintTable();

    list.sendChangeMessage();
    pump();
    EXPECT_EQ (shownNames(), "B C D E F G");
}

// Needs a display because it builds real mouse events.
TEST_F (StaleRowTest, ClicksBeforeTheListsMessageActOnTheShownPlugin)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    list.remove (keysOf ({ 1 }));
    const auto rowOfB = 1;
    ASSERT_EQ (model->getPlugin (rowOfB)->getDescription().name, "B");

    const auto doubleClick = makeMouseEvent (owner.table, {}, 2);
    // The double-clicks on row 0 (A, removed) and row 6 (past the end) are dropped. Only B's
    // double-click reaches the owner.
    model->cellDoubleClicked (0, PluginTableModel::nameColumn, doubleClick);
    model->cellDoubleClicked (rowOfB, PluginTableModel::nameColumn, doubleClick);
    model->cellDoubleClicked (6, PluginTableModel::nameColumn, doubleClick);
    EXPECT_EQ (owner.doubleClickedRows, std::vector<int> { rowOfB });

    const auto rightClick = makeMouseEvent (owner.table, juce::ModifierKeys::rightButtonModifier, 1);
    // Only the right-click on a row that has a plug-in asks for a menu. A left click, row 0 with
    // its removed plug-in and row -1 do not.
    model->cellClicked (0, PluginTableModel::nameColumn, rightClick);
    model->cellClicked (rowOfB, PluginTableModel::nameColumn, rightClick);
    model->cellClicked (rowOfB, PluginTableModel::nameColumn, makeMouseEvent (owner.table, juce::ModifierKeys::leftButtonModifier, 1));
    model->cellClicked (-1, PluginTableModel::nameColumn, rightClick);
    EXPECT_EQ (owner.menuRows, std::vector<int> { rowOfB });
}

// The selection is kept per plug-in, not per row index, across refilters, list changes and hiding.
TEST_F (StaleRowTest, SelectionFollowsPluginsAcrossARefilter)
{
    owner.table.selectRow (rowOf ("B"));
    owner.table.selectRow (rowOf ("D"), false, false);

    // A search that leaves out D drops it from the selection.
    model->setSearchText ("b");
    EXPECT_EQ (shownNames(), "B");
    EXPECT_EQ (selectedNames(), "B");

    model->setSearchText ("");
    EXPECT_EQ (selectedNames(), "B");

    // A change of the list moves B up a row; the selection moves with it.
    owner.table.selectRow (rowOf ("E"), false, false);
    // Removing A and C moves B from row 1 to row 0 and E from row 4 to row 2.
    list.remove (keysOf ({ 1, 3 }));
    pump();
    EXPECT_EQ (shownNames(), "B D E F");
    EXPECT_EQ (selectedNames(), "B E");

    // Hiding a selected plug-in takes it out of the selection.
    list.setHidden (PluginKey { 2, PluginFormat::Type::VST3 }, true);
    pump();
    EXPECT_EQ (selectedNames(), "E");
    EXPECT_TRUE (owner.table.isRowSelected (rowOf ("E")));
}

// The model is destroyed while the list's message about removing A is still queued. The pumps
// afterwards must not reach it.
TEST_F (StaleRowTest, MessagesOfTheListNeverReachADestroyedModel)
{
    list.remove (keysOf ({ 1 }));
    owner.table.setModel (nullptr);
    model.reset();
    pump();

    list.remove (keysOf ({ 2 }));
    pump();
    // Six entries minus the two removed leave four.
    EXPECT_EQ (list.size(), 4);
}

// Rows without a brand get a 50 by 50 opaque placeholder logo with the pixel colour checked at its
// centre.
TEST_F (StaleRowTest, PlaceholderLogoWithoutBrand)
{
    const auto logo = model->getLogoForRow (0);
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 50);
    EXPECT_EQ (logo.getHeight(), 50);
    EXPECT_FALSE (logo.hasAlphaChannel());
    EXPECT_EQ (logo.getPixelAt (25, 25), juce::Colour (51, 51, 51));

    // One image for every row.
    EXPECT_TRUE (model->getLogoForRow (3) == logo);
    // Row 6 is past the last row and gives no image.
    EXPECT_FALSE (model->getLogoForRow (6).isValid());
}

// findRow and getPluginKey map between keys and rows in both directions, and give no value for an
// unknown key or an out-of-range row.
TEST_F (StaleRowTest, FindRowAndKeyOfRow)
{
    const PluginKey keyOfC { 3, PluginFormat::Type::VST3 };
    EXPECT_EQ (model->findRow (keyOfC), 2);
    EXPECT_EQ (model->getPluginKey (2), keyOfC);
    EXPECT_FALSE (model->findRow ({ 3, PluginFormat::Type::CLAP }).has_value());
    EXPECT_FALSE (model->getPluginKey (6).has_value());
    EXPECT_FALSE (model->getPluginKey (-1).has_value());
}
