/*
 * Tests of the two report table models and their panes, built from small ScanReports made against
 * a plug-in list. They check which rows the changes model makes and of what kind, and how a tab
 * filter and a column sort combine. They also check how error rows sort and what each row's
 * context menu offers and does. Menus are read by iterating their items and running an item's
 * action directly, and launches a menu makes are read back from the fixture's recorder.
 */
#include "ReportFixtures.h"
#include "support/TemporaryFolder.h"

#include "zarvo/ui/report/PluginChangesComponent.h"
#include "zarvo/ui/report/PluginChangesTableModel.h"
#include "zarvo/ui/report/PluginErrorsComponent.h"
#include "zarvo/ui/report/PluginErrorsTableModel.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;
using Type = PluginFormat::Type;

namespace
{
/** Five changes of every kind, over two formats, with names that only a natural and
    case-blind comparison orders well:
    "Beta/VST3" updated 1.0 > 1.2, "alpha 10/VST3" removed (2.0), and added
    "Alpha 9/VST3" 1.2.0.0, "Beta/CLAP" 0.5, "gamma/CLAP" 1.10. */
ScanReport makeChangesReport()
{
    // The list the scan is compared against: Beta, scanned again at 1.2, becomes the update, and
    // alpha 10, absent from the scan, becomes the removal.
    const auto listed = std::vector {
        named (1, "VST3", "1.0", "Beta", "/v/beta.vst3"),
        named (2, "VST3", "2.0", "alpha 10", "/v/alpha10.vst3"),
    };

    // Wraps one description as the scan of its own file, so each scanned plug-in comes from a
    // separate file.
    const auto scanned = [] (const juce::PluginDescription& d) { return scannedFile (d.fileOrIdentifier, { d }); };

    return makeReport (listed, {
        formatResult (Type::VST3, { scanned (named (1, "VST3", "1.2", "Beta", "/v/beta.vst3")),
                                    scanned (named (3, "VST3", "1.2.0.0", "Alpha 9", "/v/alpha9.vst3")) }),
        formatResult (Type::CLAP, { scanned (named (4, "CLAP", "0.5", "Beta", "/c/beta.clap")),
                                    scanned (named (5, "CLAP", "1.10", "gamma", "/c/gamma.clap")) }),
    });
}

/** "name/format" of every visible row, in display order. */
std::vector<std::string> shown (PluginChangesTableModel& model)
{
    std::vector<std::string> result;

    // Column 0 is the name and column 1 the format; every test's row keys are built from these
    // two.
    for (int i = 0; i < model.getNumRows(); ++i)
        result.push_back ((model.getVisibleRow (i)->columns[0] + "/" + model.getVisibleRow (i)->columns[1]).toStdString());

    return result;
}

struct MenuItemView
{
    juce::String text;
    bool enabled;
};

// Flattens a menu into each item's text and enabled flag, in menu order, so menus can be compared
// without showing them.
std::vector<MenuItemView> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItemView> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().text, it.getItem().isEnabled });

    return items;
}

/** Runs the action of the menu item with that text, as choosing it would. */
bool invoke (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Only the first enabled item with that text and an action runs; false means no such item,
        // a disabled one, or one without an action.
        if (it.getItem().text == text && it.getItem().isEnabled && it.getItem().action != nullptr)
        {
            it.getItem().action();
            return true;
        }
    }

    return false;
}

class ReportTableModelTest : public testing::Test
{
protected:
    // Declared first so JUCE's GUI state exists before the other members are built and outlives
    // them, since members are destroyed in reverse order.
    const juce::ScopedJuceInitialiser_GUI gui;
    // Passed as the owner component to each model under test.
    juce::Component owner;
    TemporaryFolder folder;
    LaunchRecorder launches;
    // While the fixture lives, launches requested by menu actions are recorded in
    // launches.started, which the tests read back.
    Launcher::ScopedStrategy scopedLaunches { launches };
};
} // namespace

TEST_F (ReportTableModelTest, EveryChangeBecomesARowOfItsKind)
{
    const auto report = makeChangesReport();
    PluginChangesTableModel model (&owner, &report);

    // Five rows: three added, one updated and one removed.
    ASSERT_EQ (model.getNumRows(), 5);

    // Rows are keyed by name and format so the check does not depend on display order.
    std::map<std::string, std::pair<std::array<juce::String, 4>, PluginChangesTableModel::ChangeKind>> rows;
    for (int i = 0; i < model.getNumRows(); ++i)
    {
        const auto* row = model.getVisibleRow (i);
        rows[(row->columns[0] + "/" + row->columns[1]).toStdString()] = { row->columns, row->kind };
    }

    using Kind = PluginChangesTableModel::ChangeKind;
    const struct { const char* key; std::array<juce::String, 4> columns; Kind kind; } cases[] = {
        { "Beta/VST3", { "Beta", "VST3", "1.0", "1.2" }, Kind::updated },
        { "alpha 10/VST3", { "alpha 10", "VST3", "2.0", "-" }, Kind::removed },
        { "Alpha 9/VST3", { "Alpha 9", "VST3", "-", "1.2.0.0" }, Kind::added },
        { "Beta/CLAP", { "Beta", "CLAP", "-", "0.5" }, Kind::added },
        { "gamma/CLAP", { "gamma", "CLAP", "-", "1.10" }, Kind::added },
    };

    for (const auto& c : cases)
    {
        ASSERT_EQ (rows.count (c.key), 1u) << c.key;
        EXPECT_EQ (rows[c.key].first, c.columns) << c.key;
        EXPECT_EQ (rows[c.key].second, c.kind) << c.key;
    }

    // Indexes outside 0 to rows - 1 give nullptr, not a row.
    EXPECT_EQ (model.getVisibleRow (5), nullptr);
    EXPECT_EQ (model.getVisibleRow (-1), nullptr);
}

TEST_F (ReportTableModelTest, EachTabShowsItsKindInReportOrder)
{
    const auto report = makeChangesReport();
    PluginChangesTableModel model (&owner, &report);
    const auto all = shown (model);

    // Filter 0 shows all rows, 1 the added, 2 the updated and 3 the removed; 4 and -1 show
    // nothing. Going back to 0 gives the first order again, so a filter never drops or reorders
    // rows for good.
    const struct { int filter; std::vector<std::string> rows; } cases[] = {
        { 0, all },
        { 1, { "Alpha 9/VST3", "Beta/CLAP", "gamma/CLAP" } },
        { 2, { "Beta/VST3" } },
        { 3, { "alpha 10/VST3" } },
        { 4, {} },
        { -1, {} },
        { 0, all },
    };

    for (const auto& c : cases)
    {
        model.setFilter (c.filter);
        EXPECT_EQ (shown (model), c.rows) << c.filter;
    }
}

TEST_F (ReportTableModelTest, EachColumnSortsByItsKeyAndTieBreaks)
{
    const auto report = makeChangesReport();
    PluginChangesTableModel model (&owner, &report);

    const struct { int column; bool forwards; std::vector<std::string> rows; } cases[] = {
        // Natural and case-blind: 9 before 10; equal names fall back to the format, in the same direction.
        { 1, true, { "Alpha 9/VST3", "alpha 10/VST3", "Beta/CLAP", "Beta/VST3", "gamma/CLAP" } },
        { 1, false, { "gamma/CLAP", "Beta/VST3", "Beta/CLAP", "alpha 10/VST3", "Alpha 9/VST3" } },
        // Equal formats fall back to the name, always ascending.
        { 2, true, { "Beta/CLAP", "gamma/CLAP", "Alpha 9/VST3", "alpha 10/VST3", "Beta/VST3" } },
        { 2, false, { "Alpha 9/VST3", "alpha 10/VST3", "Beta/VST3", "Beta/CLAP", "gamma/CLAP" } },
        // "-" reads as 0.0.0.0; equal versions fall back to name, then format, ascending.
        { 3, true, { "Alpha 9/VST3", "Beta/CLAP", "gamma/CLAP", "Beta/VST3", "alpha 10/VST3" } },
        { 3, false, { "alpha 10/VST3", "Beta/VST3", "Alpha 9/VST3", "Beta/CLAP", "gamma/CLAP" } },
        // 1.2 and 1.2.0.0 are equal; 1.10 is newer than 1.2.
        { 4, true, { "alpha 10/VST3", "Beta/CLAP", "Alpha 9/VST3", "Beta/VST3", "gamma/CLAP" } },
        { 4, false, { "gamma/CLAP", "Alpha 9/VST3", "Beta/VST3", "Beta/CLAP", "alpha 10/VST3" } },
    };

    // Name and format together are unique across the five rows, so each case's tie-breaks fix one
    // order whatever the case before left.
    for (const auto& c : cases)
    {
        model.sortOrderChanged (c.column, c.forwards);
        EXPECT_EQ (shown (model), c.rows) << "column " << c.column << (c.forwards ? " forwards" : " backwards");
    }

    // An unknown column leaves the order as it was.
    const auto before = shown (model);
    // After the loop the order is by new version, descending; column 9 must keep it.
    model.sortOrderChanged (9, true);
    EXPECT_EQ (shown (model), before);
}

TEST_F (ReportTableModelTest, ATabKeepsTheColumnTheUserSortedBy)
{
    const auto report = makeChangesReport();
    PluginChangesTableModel model (&owner, &report);

    model.sortOrderChanged (4, false);
    model.setFilter (PluginChangesTableModel::addedRows);
    EXPECT_EQ (shown (model), (std::vector<std::string> { "gamma/CLAP", "Alpha 9/VST3", "Beta/CLAP" }));

    // Returning to all rows keeps that sort, with the removed row last because its "-" reads as
    // the oldest version.
    model.setFilter (PluginChangesTableModel::allRows);
    EXPECT_EQ (shown (model), (std::vector<std::string> { "gamma/CLAP", "Alpha 9/VST3", "Beta/VST3", "Beta/CLAP", "alpha 10/VST3" }));
}

TEST_F (ReportTableModelTest, ShowInExplorerFollowsTheFileOrBundleFolder)
{
    // The bundle is a directory with a Contents folder inside and the plain file holds one
    // character, so both exist on disk while the third path does not.
    const auto bundle = folder / "Bundle.vst3";
    ASSERT_TRUE (bundle.getChildFile ("Contents").createDirectory().wasOk());
    const auto plainFile = folder / "single.clap";
    ASSERT_TRUE (plainFile.replaceWithText ("x"));

    const auto report = makeReport ({}, {
        formatResult (Type::VST3, { scannedFile (bundle.getFullPathName(), { named (1, "VST3", "1", "A bundle", bundle.getFullPathName()) }),
                                    scannedFile ("/gone/x.vst3", { named (2, "VST3", "1", "B gone", "/gone/x.vst3") }) }),
        formatResult (Type::CLAP, { scannedFile (plainFile.getFullPathName(), { named (3, "CLAP", "1", "C file", plainFile.getFullPathName()) }) }),
    });

    PluginChangesTableModel model (&owner, &report);
    // Sorting by name makes row 0 the bundle, row 1 the missing file and row 2 the plain file.
    model.sortOrderChanged (1, true);
    ASSERT_EQ (shown (model), (std::vector<std::string> { "A bundle/VST3", "B gone/VST3", "C file/CLAP" }));

    // The show item is enabled only for paths that exist; a missing path gets a disabled item and
    // launches nothing.
    const struct { int row; bool enabled; juce::File file; } cases[] = {
        { 0, true, bundle },
        { 1, false, {} },
        { 2, true, plainFile },
    };

    for (const auto& c : cases)
    {
        const auto menu = model.createMenuForRow (c.row);
        const auto items = itemsOf (menu);
        ASSERT_EQ (items.size(), 1u);
        EXPECT_EQ (items[0].text, "Show in Explorer");
        EXPECT_EQ (items[0].enabled, c.enabled) << c.row;

        // Cleared for each case so the size check counts only this case's launch.
        launches.started.clear();
        EXPECT_EQ (invoke (menu, "Show in Explorer"), c.enabled);

        if (c.enabled)
        {
            ASSERT_EQ (launches.started.size(), 1u);
            EXPECT_EQ (launches.started[0][0], Launcher::opener);
            // The launch starts with the opener and ends with the folder holding the path; for the
            // bundle, itself a directory, that is the temporary folder, not the bundle.
            EXPECT_EQ (launches.started[0][launches.started[0].size() - 1], c.file.getParentDirectory().getFullPathName());
        }
        else
        {
            EXPECT_TRUE (launches.started.empty());
        }
    }

    // Row 3 is past the last row, so its menu is empty.
    EXPECT_TRUE (itemsOf (model.createMenuForRow (3)).empty());
}

namespace
{
/** A failed file, a timed-out one and a duplicate plug-in. */
ScanReport makeErrorsReport (const juce::String& existingFile, const juce::String& duplicateFile)
{
    // Both scanned files hold the plug-in Dup, at 1.0 and 1.1, which makes one duplicate error;
    // the failed and timed-out files add one error each, three rows in all.
    return makeReport ({}, { formatResult (Type::VST3, {
        FileScanResult::failed (juce::File ("/v/b10.vst3"), juce::Time(), juce::RelativeTime(), "crashed"),
        FileScanResult::timedOut (juce::File ("/v/b9.vst3"), juce::Time(), juce::RelativeTime()),
        scannedFile (duplicateFile, { named (7, "VST3", "1.0", "Dup", duplicateFile) }, "log of duplicate "),
        scannedFile (existingFile, { named (7, "VST3", "1.1", "Dup", existingFile) }, "log of existing "),
    }) });
}
} // namespace

TEST_F (ReportTableModelTest, ErrorRowsSortByFileNaturallyAndByErrorPlainly)
{
    const auto report = makeErrorsReport ("/v/dupB.vst3", "/v/dupA.vst3");
    PluginErrorsTableModel model (&owner, &report);
    ASSERT_EQ (model.getNumRows(), 3);

    // The duplicate row takes the first-scanned file as its own and names the other file and its
    // version in its text.
    const auto duplicateText = juce::String ("Plugin Dup with version 1.0 was also found in file /v/dupB.vst3 with version 1.1");

    // Column 1 sorts files naturally, so b9 comes before b10; column 2 compares error texts
    // plainly, so "File failed..." < "File scan timed out." < "Plugin..." puts b10 before b9.
    const struct { int column; bool forwards; std::vector<juce::String> files; } cases[] = {
        { 1, true, { "/v/b9.vst3", "/v/b10.vst3", "/v/dupA.vst3" } },
        { 1, false, { "/v/dupA.vst3", "/v/b10.vst3", "/v/b9.vst3" } },
        { 2, true, { "/v/b10.vst3", "/v/b9.vst3", "/v/dupA.vst3" } },
        { 2, false, { "/v/dupA.vst3", "/v/b9.vst3", "/v/b10.vst3" } },
    };

    const std::map<juce::String, juce::String> errorOf {
        { "/v/b10.vst3", "File failed to scan." },
        { "/v/b9.vst3", "File scan timed out." },
        { "/v/dupA.vst3", duplicateText },
    };

    for (const auto& c : cases)
    {
        model.sortOrderChanged (c.column, c.forwards);
        std::vector<juce::String> files;

        for (int i = 0; i < model.getNumRows(); ++i)
        {
            files.push_back (model.getFileText (i));
            // Each row's error text must stay with its file whatever the sort, so it is checked
            // against the map.
            EXPECT_EQ (model.getErrorText (i), errorOf.at (model.getFileText (i)));
        }

        EXPECT_EQ (files, c.files) << "column " << c.column << (c.forwards ? " forwards" : " backwards");
    }

    // Rows past the end or negative give empty text.
    EXPECT_EQ (model.getFileText (3), juce::String());
    EXPECT_EQ (model.getErrorText (-1), juce::String());
}

TEST_F (ReportTableModelTest, ErrorMenusOfferTheirFilesAndTheScanErrorsTheirLogs)
{
    const auto existing = folder / "Existing.vst3";
    const auto duplicate = folder / "Duplicate.vst3";
    // Both paths are created as directories so they exist on disk when the report is built.
    ASSERT_TRUE (existing.createDirectory().wasOk());
    ASSERT_TRUE (duplicate.createDirectory().wasOk());

    const auto report = makeErrorsReport (existing.getFullPathName(), duplicate.getFullPathName());
    PluginErrorsTableModel model (&owner, &report);
    model.sortOrderChanged (2, true); // failed, timed out, duplicate

    // Deleted after the model was made, so the existing file's show item must reflect the disk at
    // the time its menu is made.
    ASSERT_TRUE (existing.deleteRecursively());

    // The scan errors' /v paths do not exist, so their show item is disabled, but copying the path
    // and showing the log stay enabled; the duplicate row offers one show item per file, and only
    // the still-present duplicate's is enabled.
    const struct { int row; std::vector<std::pair<juce::String, bool>> items; } cases[] = {
        { 0, { { "Show in Explorer", false }, { "Copy file path to clipboard", true }, { "Show log", true } } },
        { 1, { { "Show in Explorer", false }, { "Copy file path to clipboard", true }, { "Show log", true } } },
        { 2, { { "Show Dup 1.1 in Explorer", false }, { "Show duplicate Dup 1.0 in Explorer", true } } },
    };

    for (const auto& c : cases)
    {
        std::vector<std::pair<juce::String, bool>> items;
        for (const auto& item : itemsOf (model.createMenuForRow (c.row)))
            items.emplace_back (item.text, item.enabled);

        EXPECT_EQ (items, c.items) << c.row;
    }

    // Running the duplicate's item launches once, ending with the folder that holds the duplicate
    // directory.
    EXPECT_TRUE (invoke (model.createMenuForRow (2), "Show duplicate Dup 1.0 in Explorer"));
    ASSERT_EQ (launches.started.size(), 1u);
    EXPECT_EQ (launches.started[0][launches.started[0].size() - 1], folder.getFolder().getFullPathName());

    EXPECT_TRUE (itemsOf (model.createMenuForRow (3)).empty());
}

TEST_F (ReportTableModelTest, LabelsCountWhatTheySay)
{
    // The changes label says "plugin" only when the three counts add up to one, and "No changed
    // plugins" when all are zero.
    const struct { int added, updated, removed; const char* text; } changeCases[] = {
        { 0, 0, 0, "No changed plugins" },
        { 0, 1, 0, "0 added, 1 updated, 0 removed plugin" },
        { 1, 0, 0, "1 added, 0 updated, 0 removed plugin" },
        { 3, 1, 2, "3 added, 1 updated, 2 removed plugins" },
    };

    for (const auto& c : changeCases)
        EXPECT_EQ (PluginChangesComponent::describeChanges (c.added, c.updated, c.removed), c.text);

    const auto changes = makeChangesReport();
    PluginChangesComponent changesPane (&changes);
    const auto labels = [] (juce::Component& pane)
    {
        juce::StringArray texts;
        for (auto* child : pane.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());
        return texts;
    };
    // The changes report built above holds three added, one updated and one removed row, so the
    // pane's label must say so.
    EXPECT_TRUE (labels (changesPane).contains ("3 added, 1 updated, 1 removed plugins"));

    const struct { int errors; const char* text; } errorCases[] = {
        { 0, "No errors found during scan" },
        { 1, "1 error found during scan" },
        { 3, "3 errors found during scan" },
    };

    for (const auto& c : errorCases)
    {
        std::vector<FileScanResult> files;
        // Each case makes exactly c.errors failed files, each at a different path.
        for (int i = 0; i < c.errors; ++i)
            files.push_back (FileScanResult::failed (juce::File ("/v/f" + juce::String (i)), juce::Time(), juce::RelativeTime(), "x"));

        const auto report = makeReport ({}, { formatResult (Type::VST3, files) });
        PluginErrorsComponent pane (&report);
        // The label says "error" only for exactly one; on failure the message lists every label in
        // the pane.
        EXPECT_TRUE (labels (pane).contains (c.text)) << labels (pane).joinIntoString ("|");
    }
}
