/*
 * Tests how the plug-in table acts on single rows: row menus, double-click activation, tick boxes,
 * marks after a sync, and whether cells and the selection stay with their own plug-in through list
 * changes, sorts, searches and syncs. The fixture fills the standard list, builds the component
 * and installs three callbacks. Each callback records the plug-ins it got as "name/format" strings
 * in `activated` or `menus`, so a test checks which plug-in was reached by comparing strings.
 * Charlie and India share an id, so the format half of each string is what tells their rows apart.
 * `rightClick` copies the selection rule of a real right-click before asking for the row menu.
 */
#include "TableViewTestSupport.h"

#include "support/ChangeCounter.h"
#include "support/Display.h"

#include "zarvo/ui/table/LogoCellComponent.h"
#include "zarvo/ui/table/SelectionColumnComponent.h"
#include "zarvo/ui/table/StatusColumnComponent.h"

using namespace zarvo;
using namespace zarvo::test;

namespace
{
using S = ProductEntry::Status;

// Charlie's key; India has the same id 3 under CLAP, so only the format separates the two rows.
const PluginKey charlieKey { 3, PluginFormat::Type::VST3 };
const PluginKey indiaKey { 3, PluginFormat::Type::CLAP };

// Gives "name/format", for example "India/CLAP", so two plug-ins with one id still give different
// strings.
juce::String describe (const PluginInformation& plugin)
{
    return plugin.getDescription().name + "/" + plugin.getDescription().pluginFormatName;
}

/** The plug-ins handed to the menu factories and the item callback. */
class PluginListRowTest : public TableViewTest
{
protected:
    void SetUp() override
    {
        fillStandard();
        makeComponent();
        // Every activation appends one string, so the size of `activated` counts the calls.
        component->setItemCallback ([this] (const PluginInformation& p) { activated.add (describe (p)); });
        // Returns a menu with one item so that a row menu built through this factory is never
        // empty; an empty menu then means no factory ran.
        component->setItemMenuFactory ([this] (const PluginInformation& p)
        {
            menus.add (describe (p));
            juce::PopupMenu menu;
            menu.addItem ("one", [] {});
            return menu;
        });
        // A multi-row menu adds one entry to `menus`, holding every plug-in's string joined by
        // spaces in the order given.
        component->setMultiItemMenuFactory ([this] (const std::vector<PluginInformation>& plugins)
        {
            juce::StringArray names;

            for (const auto& p : plugins)
                names.add (describe (p));

            menus.add (names.joinIntoString (" "));
            juce::PopupMenu menu;
            menu.addItem ("many", [] {});
            return menu;
        });
    }

    /** The selection change a right-click on a row makes, then the row's menu. */
    juce::PopupMenu rightClick (int row)
    {
        // `selectRow` with its default arguments deselects the others, so a row outside the
        // selection ends up selected alone, while a row inside keeps the whole selection for the
        // multi-item menu.
        if (! table().isRowSelected (row))
            table().selectRow (row);

        return component->createRowMenu (row);
    }

    /** Every row on screen: its tick, logo and status cells show that row. */
    void expectCellsShowTheirOwnRows()
    {
        // `cellOf` gives null for rows that have no cell component.
        for (int row = 0; row < model().getNumRows(); ++row)
        {
            SCOPED_TRACE (row);
            auto* tick = cellOf<SelectionColumnComponent> (row, PluginTableModel::selectColumn);
            auto* status = cellOf<StatusColumnComponent> (row, PluginTableModel::statusColumn);
            auto* logo = cellOf<LogoCellComponent> (row, PluginTableModel::logoColumn);

            if (tick == nullptr || status == nullptr || logo == nullptr)
                continue;   // not on screen

            EXPECT_EQ (tick->getRow(), row);
            // The tick must show the model's checked state for this same row, not a state left
            // over from a row the cell showed before.
            EXPECT_EQ (tick->getToggleButton().getToggleState(), model().isRowChecked (row));
            EXPECT_EQ (status->getRow(), row);
            EXPECT_TRUE (logo->getImageComponent().getImage() == model().getLogoForRow (row));
            // Not reset here: the count adds up over calls until a test sets it back to zero.
            ++checkedRows;
        }
    }

    juce::StringArray activated;
    juce::StringArray menus;
    int checkedRows = 0;
};
} // namespace

//==============================================================================
TEST_F (PluginListRowTest, RowMenusAndActivationGetTheRowsOwnPlugin)
{
    // Charlie (VST3) and India (CLAP) share the unique id 3.
    rightClick (rowOf ("India"));
    // India is right-clicked first, so it comes first in `menus`.
    rightClick (rowOf ("Charlie"));
    component->rowDoubleClicked (rowOf ("India"));
    component->rowDoubleClicked (rowOf ("Charlie"));
    // Each id-3 row reached its own format: India the CLAP entry and Charlie the VST3 one.
    EXPECT_EQ (menus.joinIntoString (", "), "India/CLAP, Charlie/VST3");
    EXPECT_EQ (activated.joinIntoString (", "), "India/CLAP, Charlie/VST3");

    // Rows outside the table give nothing.
    for (const auto row : { -1, model().getNumRows(), 1000 })
    {
        // -1, one past the last row and 1000 all give an empty menu and no activation, so the two
        // counts below stay at 2.
        EXPECT_EQ (component->createRowMenu (row).getNumItems(), 0);
        component->rowDoubleClicked (row);
    }

    EXPECT_EQ (menus.size(), 2);
    EXPECT_EQ (activated.size(), 2);
}

TEST_F (PluginListRowTest, ARightClickInASelectionOfThreeBuildsTheMenuForAllThree)
{
    // Bravo is selected alone; the next two calls pass false for deselecting others, so India and
    // Charlie join the selection.
    table().selectRow (rowOf ("Bravo"));
    table().selectRow (rowOf ("India"), false, false);
    table().selectRow (rowOf ("Charlie"), false, false);

    // India is already in the selection, so all three stay selected and the multi-item factory
    // gets them in list order: Bravo, Charlie, India.
    const auto menu = rightClick (rowOf ("India"));
    EXPECT_EQ (menus.joinIntoString (", "), "Bravo/CLAP Charlie/VST3 India/CLAP");
    // Counts the items only when the iterator finds a first one; the single "many" item gives 1.
    EXPECT_EQ (juce::PopupMenu::MenuItemIterator (menu).next() ? menu.getNumItems() : 0, 1);

    // A row outside the selection is selected alone and gets its own menu.
    menus.clear();
    // Echo is outside the selection, so it is selected alone and the single-plug-in factory runs.
    rightClick (rowOf ("Echo"));
    EXPECT_EQ (menus.joinIntoString (", "), "Echo/VST3");
    EXPECT_EQ (selectedNames(), "Echo");
}

TEST_F (PluginListRowTest, EmptyCallbacksAreNeverCalled)
{
    // A new component replaces the fixture's one, with none of the callbacks installed.
    makeComponent();   // no callbacks set
    table().selectRow (0);
    EXPECT_EQ (component->createRowMenu (0).getNumItems(), 0);
    // Rows 0 to 2 selected, so the multi-row path is taken; with no factory it still yields an
    // empty menu.
    table().selectRangeOfRows (0, 2);
    EXPECT_EQ (component->createRowMenu (1).getNumItems(), 0);
    component->rowDoubleClicked (0);

    // Callbacks set to empty functions are skipped just like callbacks never set.
    component->setItemCallback ({});
    component->setItemMenuFactory ({});
    component->setMultiItemMenuFactory ({});
    component->rowDoubleClicked (1);
    EXPECT_EQ (component->createRowMenu (1).getNumItems(), 0);
}

TEST_F (PluginListRowTest, TicksAndCheckedPluginsNameTheRowsOwnFormat)
{
    component->setSelectColumnVisible (true);
    auto* tick = cellOf<SelectionColumnComponent> (rowOf ("India"), PluginTableModel::selectColumn);
    ASSERT_NE (tick, nullptr);
    // The click is pumped so that anything it posts arrives before the checks.
    tick->getToggleButton().triggerClick();
    pump();

    EXPECT_TRUE (component->isAnyChecked());
    // Only India is checked; Charlie, with the same id, keeps an empty tick.
    EXPECT_EQ (namesOf (component->getCheckedPlugins()), "India");
    const auto checked = component->getCheckedPlugins();
    ASSERT_EQ (checked.size(), 1u);
    EXPECT_EQ (checked[0].getDescription().pluginFormatName, "CLAP");
    EXPECT_FALSE (cellOf<SelectionColumnComponent> (rowOf ("Charlie"), PluginTableModel::selectColumn)->getToggleButton().getToggleState());

    // Check all ticks the shown plug-ins that are not excluded, in list order.
    list().setExcludedFromSync (PluginKey { 6, PluginFormat::Type::VST3 }, true);
    pump();
    // The search shows Bravo, Echo and Foxtrot; Foxtrot is excluded, so `checkAll` adds only Bravo
    // and Echo to India, which was already checked.
    component->setSearchText ("o");   // Bravo, Echo, Foxtrot (excluded)
    component->checkAll();
    EXPECT_EQ (namesOf (component->getCheckedPlugins()), "Bravo Echo India");
    // The checked list is in list order, so Echo, between Bravo and India, sits at index 1.
    EXPECT_EQ (juce::String (component->getCheckedPlugins()[1].getDescription().name), "Echo");

    component->setSearchText ({});
    // With every row shown again, more than three rows are verified, counting those from before.
    expectCellsShowTheirOwnRows();
    EXPECT_GT (checkedRows, 3);

    // Unchecking clears the model, and each visible tick must follow.
    component->uncheckAll();
    EXPECT_FALSE (component->isAnyChecked());
    EXPECT_TRUE (component->getCheckedPlugins().empty());
    expectCellsShowTheirOwnRows();
}

TEST_F (PluginListRowTest, MarksAfterASyncShowInBoldItalic)
{
    ChangeCounter changes (model());
    // The first set names ids 2 and 3; marked rows get a bold italic cell font.
    component->setMarkedPlugins ({ { 2, 3 }, { 99 } });

    const auto* bravo = model().getPlugin (rowOf ("Bravo"));
    const auto* charlie = model().getPlugin (rowOf ("Charlie"));
    const auto* india = model().getPlugin (rowOf ("India"));
    const auto* alpha = model().getPlugin (rowOf ("Alpha"));
    EXPECT_TRUE (model().isMarked (*bravo));
    EXPECT_EQ (model().getCellFont (*bravo).getStyleFlags(), juce::Font::bold | juce::Font::italic);
    EXPECT_FALSE (model().isMarked (*alpha));

    // The answer names plug-ins by id; it was applied to the first entry with the id.
    EXPECT_TRUE (model().isMarked (*charlie));
    // India has id 3 as well, but only the first entry with that id, Charlie, is marked.
    EXPECT_FALSE (model().isMarked (*india));

    // A new sync replaces the marks.
    component->setMarkedPlugins ({ { 1 }, {} });
    EXPECT_FALSE (model().isMarked (*bravo));
    EXPECT_TRUE (model().isMarked (*alpha));
}

TEST_F (PluginListRowTest, BeforeTheListsMessageNoPaintClickOrMenuReachesAnotherPlugin)
{
    component->setSelectColumnVisible (true);
    const auto before = shownNames();
    ASSERT_EQ (before, "Alpha Bravo Charlie Delta Echo Foxtrot India");
    // Echo is checked before the list changes.
    model().setRowChecked (rowOf ("Echo"), true);

    // Alpha and Charlie leave the list; every later entry moves; the message has not arrived.
    const std::vector<PluginKey> gone { PluginKey { 1, PluginFormat::Type::VST3 }, charlieKey };
    // No pump follows, so the model still has its old seven rows while the list has already
    // dropped two entries.
    list().remove (gone);
    ASSERT_EQ (list().size(), 7);

    // Painting reads every row: each shows its own plug-in or nothing.
    const auto snapshot = component->createComponentSnapshot (component->getLocalBounds());
    EXPECT_TRUE (snapshot.isValid());

    for (int row = 0; row < 7; ++row)
    {
        const auto* plugin = model().getPlugin (row);
        // The name the row had before the removal.
        const auto expected = juce::StringArray::fromTokens (before, " ", "")[row];

        // A row whose plug-in was removed resolves to null, never to the plug-in that moved up
        // into its index.
        if (expected == "Alpha" || expected == "Charlie")
            EXPECT_EQ (plugin, nullptr) << row;
        else
            EXPECT_EQ (plugin != nullptr ? plugin->getDescription().name : juce::String(), expected) << row;

        // The name cell is empty for a removed row and keeps the old name otherwise.
        EXPECT_EQ (model().getCellText (row, PluginTableModel::nameColumn), plugin != nullptr ? expected : juce::String()) << row;
    }

    // Clicks on the rows of gone plug-ins do nothing; those on other rows act on their own plug-in.
    const auto alphaRow = 0, charlieRow = 2, echoRow = 4;
    component->rowDoubleClicked (alphaRow);
    component->rowDoubleClicked (echoRow);
    // Charlie's old row gives no menu.
    EXPECT_EQ (component->createRowMenu (charlieRow).getNumItems(), 0);
    // Echo's row still reaches Echo, for the menu and for the double-click above.
    rightClick (echoRow);
    EXPECT_EQ (activated.joinIntoString (", "), "Echo/VST3");
    EXPECT_EQ (menus.joinIntoString (", "), "Echo/VST3");

    auto* tickOfCharlie = cellOf<SelectionColumnComponent> (charlieRow, PluginTableModel::selectColumn);
    ASSERT_NE (tickOfCharlie, nullptr);
    // Nothing is selected, so the tick cannot spread to other selected rows.
    table().deselectAllRows();
    // A click now, before the message (a posted click would arrive after it, on the row's new plug-in).
    tickOfCharlie->getToggleButton().setToggleState (true, juce::sendNotificationSync);
    // Mouse events need JUCE's mouse source, which needs a display.
    if (isDisplayReachable())
    {
        auto* statusOfAlpha = cellOf<StatusColumnComponent> (alphaRow, PluginTableModel::statusColumn);
        ASSERT_NE (statusOfAlpha, nullptr);
        // A press on the status cell of Alpha's removed row.
        statusOfAlpha->mouseDown (mouseEventOn (*statusOfAlpha, juce::ModifierKeys::leftButtonModifier));

        // The table's own mouse handling: a double-click and a right-click on a gone row.
        model().cellDoubleClicked (alphaRow, PluginTableModel::nameColumn, mouseEventOn (table(), juce::ModifierKeys::leftButtonModifier, 2));
        model().cellClicked (charlieRow, PluginTableModel::nameColumn, mouseEventOn (table(), juce::ModifierKeys::rightButtonModifier));
    }

    // The list's message now arrives and the model rebuilds: five names remain.
    pump();
    EXPECT_EQ (shownNames(), "Bravo Delta Echo Foxtrot India");
    // The tick on Charlie's old row checked nothing; Echo's check survives the rebuild.
    EXPECT_EQ (namesOf (component->getCheckedPlugins()), "Echo");
    EXPECT_EQ (activated.size(), 1);
    EXPECT_EQ (menus.size(), 1);
    expectCellsShowTheirOwnRows();
    // `checkedRows` starts at 0 in this test, so all five rows were on screen and verified once.
    EXPECT_EQ (checkedRows, 5);
}

TEST_F (PluginListRowTest, ASortChangeUpdatesTheTickLogoAndStatusCells)
{
    component->setSelectColumnVisible (true);
    // Delta is checked and Bravo selected; each sort below must keep both with their plug-ins.
    model().setRowChecked (rowOf ("Delta"), true);
    table().selectRow (rowOf ("Bravo"));
    pump();

    // A sort column, its direction and the order of names it should show.
    struct Case { int columnId; bool forwards; const char* names; };
    const std::vector<Case> cases {
        { PluginTableModel::nameColumn, false, "India Foxtrot Echo Delta Charlie Bravo Alpha" },
        { PluginTableModel::statusColumn, true, "Alpha Echo Charlie Bravo Delta India Foxtrot" },
        { PluginTableModel::developerColumn, true, "Alpha Charlie Bravo Echo India Delta Foxtrot" },
        { PluginTableModel::nameColumn, true, "Alpha Bravo Charlie Delta Echo Foxtrot India" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names);
        // The re-sort is pumped before the rows are read.
        table().getHeader().setSortColumnId (c.columnId, c.forwards);
        pump();
        EXPECT_EQ (shownNames(), c.names);
        // Reset so that each case must verify all seven rows itself.
        checkedRows = 0;
        expectCellsShowTheirOwnRows();
        EXPECT_EQ (checkedRows, 7);
        EXPECT_EQ (selectedNames(), "Bravo");
        EXPECT_TRUE (cellOf<SelectionColumnComponent> (rowOf ("Delta"), PluginTableModel::selectColumn)->getToggleButton().getToggleState());
    }

    // The sort is stored with the layout.
    EXPECT_TRUE (settings().getPluginListHeaderLayout().contains ("sortedCol=\"3\""));
}

TEST_F (PluginListRowTest, TheSelectionFollowsPluginsAcrossASearchAListChangeAndASync)
{
    // Bravo and Echo are selected together.
    table().selectRow (rowOf ("Bravo"));
    table().selectRow (rowOf ("Echo"), false, false);

    // The search hides Bravo, which drops out of the selection and stays out once the search is
    // cleared.
    component->setSearchText ("ech");
    EXPECT_EQ (shownNames(), "Echo");
    EXPECT_EQ (selectedNames(), "Echo");
    component->setSearchText ({});
    EXPECT_EQ (selectedNames(), "Echo");

    // A new plug-in sorts in front of the selected one.
    table().selectRow (rowOf ("India"), false, false);
    // Aardvark sorts first and pushes Echo from row 4 to row 5; the selection moves with the
    // plug-ins, not with the row numbers.
    addStored (list(), { makePlugin ({ .id = 30, .name = "Aardvark" }) });
    list().sendChangeMessage();
    pump();
    EXPECT_EQ (rowOf ("Echo"), 5);
    EXPECT_EQ (selectedNames(), "Echo India");

    // A sync answer moves Echo out of the shown statuses: it leaves the selection.
    clickBadge (S::notFound);
    clickBadge (S::localNewer, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (shownNames(), "Charlie Echo");
    table().selectRow (rowOf ("Echo"));
    table().selectRow (rowOf ("Charlie"), false, false);
    // The sync answer puts id 5 at up to date, a status outside the filter, so Echo leaves the
    // shown rows and the selection.
    ProductEntry entry;
    entry.uid = 5;
    entry.status = S::upToDate;
    list().applyProductEntries (std::vector { entry });
    pump();
    EXPECT_EQ (shownNames(), "Charlie");
    EXPECT_EQ (selectedNames(), "Charlie");
    // Exactly one row stays selected, with no stale index left behind.
    EXPECT_EQ (table().getNumSelectedRows(), 1);
}
