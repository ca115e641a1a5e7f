// Scans started from the main view, on real fixture plug-ins through the real scanner
// program: the status strip, the report (also of a scan whose files all failed), the
// notices, the first-scan panel, cancelling, and a view that goes during a scan.

#include "ViewTestHelpers.h"

#include "zarvo/ui/view/LeftSideComponent.h"
#include "zarvo/ui/report/PluginErrorsComponent.h"
#include "zarvo/ui/table/PluginListComponent.h"
#include "zarvo/ui/report/ScanReportComponent.h"

#include <gtest/gtest.h>


using namespace zarvo;
using namespace zarvo::test;

namespace
{

/** The file names in the errors pane of a report. */
juce::StringArray reportedErrorFiles (ScanReportComponent& report)
{
    juce::StringArray files;

    for (auto* errors : findAll<PluginErrorsComponent> (report))
        for (int row = 0; row < errors->getModel().getNumRows(); ++row)
            files.add (juce::File (errors->getModel().getFileText (row)).getFileName());

    // The sort is case-sensitive (ignoreCase is false), which gives a fixed order; that is why a
    // test can compare with a joined string such as "ZarvoCrash.vst3,ZarvoHang.vst3".
    files.sort (false);
    return files;
}

// Fixture for scans started from the view, each test on a fresh home folder into which it copies
// its fixture plug-ins.
class PluginViewScanTest : public PluginViewTest
{
protected:
    void SetUp() override
    {
        PluginViewTest::SetUp();

        // When the base SetUp skipped the test, prepare is not run on a fixture that was never set
        // up.
        if (IsSkipped())
            return;

        prepare();
    }

    // Both folders are under the fixture's home; setSearchPaths points the scanner at them.
    juce::File vst3Folder() const   { return home / "plugins/vst3"; }
    juce::File clapFolder() const   { return home / "plugins/clap"; }

    // The loadable fixtures: the synth bundle and the single module as VST3, the multi module as
    // CLAP. The first-scan test expects at least four plug-ins from them.
    void installGoodPlugins()
    {
        copyPlugin (getJuceSynthBundle(), vst3Folder());
        copyPlugin (getVst3Fixture ("ZarvoSingle"), vst3Folder());
        copyPlugin (getClapFixture ("multi"), clapFolder());
    }

    // Each of these must end up among the report's errors and never in the list.
    void installBadPlugins()
    {
        copyPlugin (getVst3Fixture ("ZarvoCrash"), vst3Folder());
        copyPlugin (getVst3Fixture ("ZarvoHang"), vst3Folder());
        copyPlugin (getClapFixture ("crashinit"), clapFolder());

        // Keeps the CLAP scan running until its time-out, long enough for its strip to be seen.
        copyPlugin (getClapFixture ("hang"), clapFolder());
    }

    /** Runs the message loop through a scan, noting every text the strip shows. */
    bool watchScan (juce::StringArray& stripTitles, const std::function<void()>& whileVst3Runs = {})
    {
        // vst3Seen makes the callback fire at most once, on the first poll that shows a VST3
        // status naming a file.
        auto vst3Seen = false;

        const auto ended = runMessagesUntil ([&]
        {
            auto& strip = view->getProgressReporter();

            if (strip.isVisible())
            {
                // Only the text up to and including ": " is kept, so each format's title is
                // recorded once, however many file names follow it.
                stripTitles.addIfNotAlreadyThere (strip.getStatusText().upToFirstOccurrenceOf (": ", true, false));

                // The prefix is 27 characters long, so a length above 30 needs at least four more
                // characters after it, which means the strip is naming what it scans and not only
                // the format.
                if (! vst3Seen && strip.getStatusText().startsWith ("Scanning for VST3 plugins: ")
                    && strip.getStatusText().length() > 30)
                {
                    vst3Seen = true;

                    if (whileVst3Runs != nullptr)
                        whileVst3Runs();
                }
            }

            // The scan counts as done once no scan is current and either the report or an alert is
            // up. The limit is 120000 ms, and the caller asserts the boolean result.
            return ! view->getScanQueue().getCurrentScan().has_value() && (isReportShown() || ! shownAlerts().isEmpty());
        }, 120000);

        return ended;
    }

    /** Scans the VST3 folder into the list through the report's "Close": the list's size
        afterwards, or -1 when no report came or it did not close. */
    int fillListByVst3Scan()
    {
        chooseScanMenuItem ("Scan for new or updated VST3 plugins");

        // Each step short-circuits to -1: the scan does not end, no report appears, there is no
        // "Close" button, or the list stays empty. The last wait needs a non-empty list because
        // changes are applied only after the report closes.
        if (! waitForScanToEnd() || ! isReportShown() || ! clickButton (*stack->getTop(), "Close")
            || ! runMessagesUntil ([&] { return ! isReportShown() && getPluginList().size() > 0; }))
            return -1;

        return getPluginList().size();
    }
};

} // namespace

TEST_F (PluginViewScanTest, FirstScanFillsTheListThroughTheReportWithItsErrors)
{
    installGoodPlugins();
    installBadPlugins();
    auto& shown = openView();
    setSearchPaths (vst3Folder(), clapFolder());

    auto& panel = shown.getLeftSide().getInitialScanComponent();
    EXPECT_TRUE (panel.isVisible());
    // With an empty list the sync button is disabled; it is enabled only once the scan's changes
    // have been applied.
    EXPECT_FALSE (find<juce::TextButton> (shown, "Sync With Zarvo")->isEnabled());
    EXPECT_FALSE (shown.getProgressReporter().isVisible()) << "the strip shows only during a scan";

    chooseScanMenuItem ("Scan for all new or updated plugins and libraries");

    juce::StringArray stripTitles;
    // The callback writes a picture the first time the VST3 strip names a file, so the image shows
    // the strip in the middle of a scan.
    ASSERT_TRUE (watchScan (stripTitles, [&] { writePicture (*window->getContentComponent(), "uiview-scanning-strip.png"); }));

    // The formats run in the menu's order; Kontakt, which finds no installation records
    // here, may pass too quickly to be seen.
    stripTitles.removeString ("Scanning for Kontakt plugins: ");
    // addIfNotAlreadyThere keeps the order in which titles were first seen, so the joined string
    // checks both which formats ran and in what order.
    EXPECT_EQ (stripTitles.joinIntoString ("|"), "Scanning for CLAP plugins: |Scanning for VST3 plugins: ");
    EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n");

    ASSERT_TRUE (isReportShown());
    auto& report = *dynamic_cast<ScanReportComponent*> (stack->getTop());
    const auto errorFiles = reportedErrorFiles (report);

    // Crashing and hanging fixtures in both formats must each be reported by file name.
    for (auto name : { "ZarvoCrash.vst3", "ZarvoHang.vst3", "crashinit.clap", "hang.clap" })
        EXPECT_TRUE (errorFiles.contains (name)) << name << " not among " << errorFiles.joinIntoString (",");

    EXPECT_NE (find<juce::TextButton> (report, "Save error logs..."), nullptr);
    EXPECT_TRUE (find<juce::TextButton> (report, "Save error logs...")->isEnabled());
    writePicture (report, "uiview-scan-report.png");

    // Nothing is applied before the user closes the report.
    EXPECT_EQ (getPluginList().size(), 0);

    ASSERT_TRUE (clickButton (report, "Close"));
    // Closing the report and hiding the panel both happen on the message loop, so each is waited
    // for separately.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! isReportShown(); }));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! panel.isVisible(); }));

    EXPECT_EQ (stack->getTop(), view.getComponent());
    EXPECT_GE (getPluginList().size(), 4) << "the synth, the single module and the CLAP module's plug-ins";
    EXPECT_TRUE (find<juce::TextButton> (*view, "Sync With Zarvo")->isEnabled());
    EXPECT_FALSE (view->getProgressReporter().isVisible());

}

TEST_F (PluginViewScanTest, RescanOfUnchangedPluginsIsANotice)
{
    copyPlugin (getJuceSynthBundle(), vst3Folder());
    copyPlugin (getVst3Fixture ("ZarvoSingle"), vst3Folder());
    openView();
    setSearchPaths (vst3Folder(), clapFolder());

    // A second VST3 scan over the same files finds no change: a notice comes instead of a report,
    // and the list keeps its size.
    const auto filled = fillListByVst3Scan();
    ASSERT_GT (filled, 0);

    chooseScanMenuItem ("Scan for new or updated VST3 plugins");
    ASSERT_TRUE (waitForScanToEnd());
    EXPECT_FALSE (isReportShown());
    // shownAlerts renders each alert as its title, ": " and its message; the message is empty
    // here.
    EXPECT_EQ (shownAlerts().joinIntoString ("\n"), "No changes found during scan: ");
    EXPECT_EQ (getPluginList().size(), filled);
}

TEST_F (PluginViewScanTest, ScanOfFailingFilesOnlyShowsTheirErrorsAndChangesNothing)
{
    // Only the VST3 scan runs, so only the two VST3 failures are expected; the CLAP fixtures
    // installed alongside them are not scanned.
    installBadPlugins();
    openView();
    setSearchPaths (vst3Folder(), clapFolder());

    chooseScanMenuItem ("Scan for new or updated VST3 plugins");
    ASSERT_TRUE (waitForScanToEnd());

    EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n");
    ASSERT_TRUE (isReportShown()) << "the errors must be readable and savable";

    auto& report = *dynamic_cast<ScanReportComponent*> (stack->getTop());
    EXPECT_EQ (reportedErrorFiles (report).joinIntoString (","), "ZarvoCrash.vst3,ZarvoHang.vst3");
    // The report's own sync button is disabled when the scan added no plug-in.
    EXPECT_FALSE (find<juce::TextButton> (report, "Sync with Zarvo")->isEnabled()) << "there is nothing to sync";

    ASSERT_TRUE (clickButton (report, "Close"));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! isReportShown(); }));
    EXPECT_EQ (getPluginList().size(), 0);
    // The list is still empty, so the first-scan panel stays.
    EXPECT_TRUE (view->getLeftSide().getInitialScanComponent().isVisible());
}

TEST_F (PluginViewScanTest, FailuresDoNotRemoveTheirPluginsFromAFilledList)
{
    installGoodPlugins();
    openView();
    setSearchPaths (vst3Folder(), clapFolder());

    const auto filled = fillListByVst3Scan();
    ASSERT_GT (filled, 0);

    // Every file now fails to load: the errors show, the list keeps its plug-ins.
    ASSERT_TRUE (vst3Folder().deleteRecursively());
    installBadPlugins();

    chooseScanMenuItem ("Scan for new or updated VST3 plugins");
    ASSERT_TRUE (waitForScanToEnd());
    ASSERT_TRUE (isReportShown());
    ASSERT_TRUE (clickButton (*stack->getTop(), "Close"));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! isReportShown(); }));
    // The extra 100 ms gives any late change to the list time to arrive before the size is
    // compared.
    runMessagesFor (100);
    EXPECT_EQ (getPluginList().size(), filled);
}

TEST_F (PluginViewScanTest, ScanThatFindsNothingSaysSo)
{
    // The folders exist but are empty: the scan ends with a notice and no report.
    ASSERT_TRUE (vst3Folder().createDirectory().wasOk());
    ASSERT_TRUE (clapFolder().createDirectory().wasOk());
    openView();
    setSearchPaths (vst3Folder(), clapFolder());

    chooseScanMenuItem ("Scan for all new or updated plugins and libraries");
    ASSERT_TRUE (waitForScanToEnd());

    EXPECT_FALSE (isReportShown());
    EXPECT_EQ (shownAlerts().joinIntoString ("\n"), "No plugins found: ");
    EXPECT_EQ (getPluginList().size(), 0);
}

TEST_F (PluginViewScanTest, FirstScanPanelButtonsQueueTheirScans)
{
    installGoodPlugins();
    auto& shown = openView();
    setSearchPaths (vst3Folder(), clapFolder());

    auto& panel = shown.getLeftSide().getInitialScanComponent();
    EXPECT_EQ (getButtonTexts (panel).joinIntoString (","), "All Formats,CLAP,Kontakt,VST3");

    ASSERT_TRUE (clickButton (panel, "CLAP"));
    ASSERT_TRUE (waitForScanToEnd());
    ASSERT_TRUE (isReportShown());
    ASSERT_TRUE (clickButton (*stack->getTop(), "Close"));
    // Changes are applied after "Close", so this wait also needs a non-empty list.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! isReportShown() && getPluginList().size() > 0; }));

    // A CLAP-only scan must add only CLAP plug-ins, even though VST3 fixtures are installed too.
    for (int i = 0; i < getPluginList().size(); ++i)
        EXPECT_EQ (getPluginList().getPluginAt (i).getDescription().pluginFormatName, "CLAP");

    EXPECT_FALSE (panel.isVisible());

    // Clearing the list brings the panel back.
    getPluginList().clear();
    ASSERT_TRUE (runMessagesUntil ([&] { return panel.isVisible(); }));
    EXPECT_FALSE (find<juce::TextButton> (shown, "Sync With Zarvo")->isEnabled());
}

TEST_F (PluginViewScanTest, SyncFromTheReportAppliesTheChangesFirst)
{
    copyPlugin (getJuceSynthBundle(), vst3Folder());
    openView();
    setSearchPaths (vst3Folder(), clapFolder());

    // A second choice of a running or waiting format is refused without a word.
    chooseScanMenuItem ("Scan for new or updated VST3 plugins");
    chooseScanMenuItem ("Scan for new or updated VST3 plugins");
    ASSERT_TRUE (waitForScanToEnd());
    ASSERT_TRUE (isReportShown());
    EXPECT_TRUE (shownAlerts().isEmpty());

    // Syncing from the report closes it, applies the single plug-in and then sends the report
    // request.
    ASSERT_TRUE (clickButton (*stack->getTop(), "Sync with Zarvo"));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! isReportShown() && getPluginList().size() == 1; }));
    EXPECT_EQ (getPluginList().getPluginAt (0).getDescription().name, "Zarvo Fixture Synth");
    EXPECT_EQ (stack->getTop(), view.getComponent());

    // The sync ran after the changes were applied: it reported the new plug-in.
    juce::StringArray reports;

    const auto recorded = server->getJson ("/_standin/requests");

    // The recorded requests come back as a JSON array of objects with a path and a body; only
    // those sent to the report path are kept.
    if (auto* requests = recorded.getArray())
        for (auto& request : *requests)
            if (request["path"].toString() == "/myzarvo/api/v0/report")
                reports.add (request["body"].toString());

    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].contains ("Zarvo Fixture Synth")) << reports[0];
    dismissAllModals();
}

TEST_F (PluginViewScanTest, CancelFromTheStripDropsTheRunSilently)
{
    // The VST3 scan hangs on its fixture under a 30-second time-out, while the CLAP scan waits
    // behind it; one cancel must end both.
    copyPlugin (getVst3Fixture ("ZarvoHang"), vst3Folder());
    copyPlugin (getClapFixture ("multi"), clapFolder());
    auto& shown = openView();
    setSearchPaths (vst3Folder(), clapFolder(), 30000);

    chooseScanMenuItem ("Scan for new or updated VST3 plugins");
    chooseScanMenuItem ("Scan for new or updated CLAP plugins");
    ASSERT_TRUE (runMessagesUntil ([&] { return shown.getProgressReporter().isVisible(); }));
    const auto hangPath = vst3Folder().getChildFile ("ZarvoHang.vst3").getFullPathName();
    // Waiting for a process that names the hanging file ensures the cancel reaches a scan that is
    // really running the scanner program on it.
    ASSERT_TRUE (runMessagesUntil ([&] { return countProcessesMentioning (hangPath) > 0; }));

    auto* cancel = find<juce::Button> (shown.getProgressReporter(), {});
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();

    ASSERT_TRUE (runMessagesUntil ([&] { return ! shown.getProgressReporter().isVisible(); }));
    // The 500 ms after the strip hides give a late report or alert time to show up, so the checks
    // that follow mean something.
    runMessagesFor (500);
    EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n");
    EXPECT_FALSE (isReportShown());
    EXPECT_EQ (getPluginList().size(), 0) << "the waiting CLAP scan was dropped as well";
}

TEST_F (PluginViewScanTest, ViewThatGoesDuringAScanStopsItFirst)
{
    // All formats are queued and the VST3 scan hangs; the view is then closed while the scanner
    // program is still working on the hanging file.
    copyPlugin (getVst3Fixture ("ZarvoHang"), vst3Folder());
    copyPlugin (getJuceSynthBundle(), vst3Folder());
    ASSERT_TRUE (clapFolder().createDirectory().wasOk());
    auto& shown = openView();
    setSearchPaths (vst3Folder(), clapFolder(), 30000);

    chooseScanMenuItem ("Scan for all new or updated plugins and libraries");
    const auto hangPath = vst3Folder().getChildFile ("ZarvoHang.vst3").getFullPathName();
    ASSERT_TRUE (runMessagesUntil ([&] { return countProcessesMentioning (hangPath) > 0; }));
    ASSERT_TRUE (shown.getScanQueue().getCurrentScan().has_value());

    // As at quit: the window's content goes while the scanner program hangs.
    closeView();
    // closeView leaves the fixture's view pointer null.
    EXPECT_EQ (view, nullptr);

    // Progress and batch posts that were under way find nothing to call.
    runMessagesFor (500);
    EXPECT_TRUE (shownAlerts().isEmpty());
    EXPECT_EQ (countProcessesMentioning (hangPath), 0) << "the scanner program outlived the view";
    EXPECT_EQ (getPluginList().size(), 0);
}
