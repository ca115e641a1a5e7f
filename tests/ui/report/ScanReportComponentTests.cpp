/*
 * Tests of the scan report view shown in a real desktop window. They cover which buttons are
 * enabled, how the panes are laid out, and which results reach the owner's callback. They also
 * cover how tabs filter the changes table while its sort holds, how error logs are saved through a
 * scripted file chooser, how scan logs open, and how a cut-off error shows its whole text as a
 * tooltip. The fixture points HOME into a temporary folder, records launches, scripts choosers and
 * installs the program's look and feel as the default. Each test that needs a display skips
 * without one.
 */
#include "ReportFixtures.h"
#include "support/ScopedEnvironment.h"
#include "support/Display.h"
#include "support/LogCapture.h"
#include "support/ScriptedChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"

#include "zarvo/ui/widgets/BadgeButton.h"
#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/ui/report/PluginChangesComponent.h"
#include "zarvo/ui/report/PluginErrorsComponent.h"
#include "zarvo/ui/report/ScanLog.h"
#include "zarvo/ui/report/ScanReportComponent.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <optional>

using namespace zarvo;
using namespace zarvo::test;
using Type = PluginFormat::Type;

namespace
{
/** The program's look and feel as the default while it lives. */
class ScopedLookAndFeel final
{
public:
    // Installs the look and feel as the default for components made afterwards; the destructor
    // clears the default before lookAndFeel itself is destroyed.
    ScopedLookAndFeel()  { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ScopedLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

private:
    zarvo::LookAndFeel lookAndFeel;
};

/** One added, one updated and one removed plug-in when `withChanges`; a failed file and a
    duplicate plug-in when `withErrors`. */
ScanReport makeViewReport (bool withChanges, bool withErrors)
{
    // With changes, Reverb goes from 1.0 to 1.1 (updated), Synth is new (added) and Old Delay is
    // listed but not scanned (removed). With errors, crash.vst3 fails and EQ is found both in
    // eq-old at 1.0 and in eq-new at 1.5, two errors in all.
    std::vector<juce::PluginDescription> listed;
    std::vector<FileScanResult> files;

    if (withChanges)
    {
        listed = { named (1, "VST3", "1.0", "Reverb", "/v/reverb.vst3"), named (2, "VST3", "1.0", "Old Delay", "/v/delay.vst3") };
        files.push_back (scannedFile ("/v/reverb.vst3", { named (1, "VST3", "1.1", "Reverb", "/v/reverb.vst3") }));
        files.push_back (scannedFile ("/v/synth.vst3", { named (3, "VST3", "2.0", "Synth", "/v/synth.vst3") }));
    }

    if (withErrors)
    {
        listed.push_back (named (9, "VST3", "1.5", "EQ", "/v/eq-new.vst3")); // known already: no change
        files.push_back (FileScanResult::failed (juce::File ("/v/crash.vst3"), juce::Time(), juce::RelativeTime(), "segfault in init"));
        files.push_back (scannedFile ("/v/eq-old.vst3", { named (9, "VST3", "1.0", "EQ", "/v/eq-old.vst3") }));
        files.push_back (scannedFile ("/v/eq-new.vst3", { named (9, "VST3", "1.5", "EQ", "/v/eq-new.vst3") }));
    }

    return makeReport (listed, { formatResult (Type::VST3, files) });
}

/** The view in a real window of its own. */
class ShownReport final
{
public:
    // Sizes the view to 900 by 700 and puts it on the desktop with a title bar; the constructor
    // returns only once the view is showing and 100 ms more have run.
    ShownReport (ScanReport report, ScanReportComponent::ResultCallback callback)
        : view (std::make_unique<ScanReportComponent> (std::move (report), std::move (callback)))
    {
        view->setSize (900, 700);
        view->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        view->setVisible (true);
        runMessagesUntil ([this] { return view->isShowing(); });
        runMessagesFor (100); // the headers report their first sort
    }

    // Held by unique_ptr so a test can destroy the view early, as the save test does.
    std::unique_ptr<ScanReportComponent> view;
};

class ScanReportViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (desktop.createDirectory().wasOk());
    }

    void TearDown() override
    {
        // Closes any box or dialog a test left open so no modal state outlives the test.
        dismissAllModals();
        runMessagesFor (20); // windows posted for deletion go before the look and feel they use
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    ScopedLookAndFeel lookAndFeel;
    TemporaryFolder folder;
    // HOME is set to folder/home, so the desktop the save chooser starts in is this directory, as
    // the save test checks; SetUp creates it.
    juce::File desktop = folder / "home/Desktop";
    ScopedEnvironment scopedHome { "HOME", (folder / "home").getFullPathName() };
    // Lets the test see each file chooser request and answer it.
    ScriptedChoosers choosers;
    LaunchRecorder launches;
    Launcher::ScopedStrategy scopedLaunches { launches };
    // Every result the view reports to its callback, in order.
    std::vector<ScanReportComponent::Result> results;
};

juce::TableListBox& tableOf (juce::Component& view, const juce::String& name)
{
    // A missing table is reported through EXPECT_NE with its name.
    auto* table = find<juce::TableListBox> (view, name);
    EXPECT_NE (table, nullptr) << name;
    return *table;
}

/** Runs the action of the menu item with that text, as choosing it would. */
bool invoke (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().text == text && it.getItem().isEnabled && it.getItem().action != nullptr)
        {
            it.getItem().action();
            return true;
        }
    }

    return false;
}

/** A double click of the left button on a component, as the table hands it to its model. */
juce::MouseEvent doubleClickOn (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    // Position and mouse-down position are the origin, the click count is 2, and the event and
    // originating components are both the target, as the model's double-click handler receives
    // them.
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, {}, now, 2, false };
}

juce::File pictureFile (const juce::String& name)
{
    // Pictures are written beside the test executable.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
}
} // namespace

TEST_F (ScanReportViewTest, ButtonsFollowWhatTheReportHolds)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    // Sync is enabled only when the report has changes and saving logs only when it has errors;
    // Close is enabled in every case.
    const struct { bool changes, errors; bool syncEnabled, saveEnabled; } cases[] = {
        { true, true, true, true },
        { false, true, false, true },
        { true, false, true, false },
        { false, false, false, false },
    };

    for (const auto& c : cases)
    {
        ShownReport shown (makeViewReport (c.changes, c.errors), [this] (auto result) { results.push_back (result); });
        auto& view = *shown.view;

        EXPECT_EQ (find<juce::TextButton> (view, "Sync with Zarvo")->isEnabled(), c.syncEnabled);
        EXPECT_EQ (find<juce::TextButton> (view, "Save error logs...")->isEnabled(), c.saveEnabled);
        EXPECT_TRUE (find<juce::TextButton> (view, "Close")->isEnabled());

        // "Close" leftmost, "Sync with Zarvo" to its right, "Save error logs..." against the right edge.
        const auto close = find<juce::TextButton> (view, "Close")->getBounds();
        const auto sync = find<juce::TextButton> (view, "Sync with Zarvo")->getBounds();
        const auto save = find<juce::TextButton> (view, "Save error logs...")->getBounds();
        EXPECT_LT (close.getRight(), sync.getX());
        EXPECT_GT (save.getX(), view.getWidth() / 2);
        EXPECT_LE (close.getBottom(), 72);

        // Below the 70-high button strip and a 20 gap: changes 60 %, an 8-high bar, errors the rest.
        const auto changesPane = find<PluginChangesComponent> (view)->getBounds();
        const auto bar = find<juce::StretchableLayoutResizerBar> (view)->getBounds();
        const auto errorsPane = find<PluginErrorsComponent> (view)->getBounds();
        // With the 700-high window, space is 700 - 94 = 606, the changes pane starts at y 92 and
        // is about 0.6 × 598 ≈ 359 high, and the errors pane ends at 698, leaving a 2-pixel
        // margin.
        const auto space = view.getHeight() - 4 - 70 - 20;
        EXPECT_EQ (changesPane.getY(), 2 + 70 + 20);
        EXPECT_NEAR (changesPane.getHeight(), 0.6 * (space - 8), 2.0);
        EXPECT_EQ (bar.getY(), changesPane.getBottom());
        EXPECT_EQ (bar.getHeight(), 8);
        EXPECT_EQ (errorsPane.getY(), bar.getBottom());
        EXPECT_EQ (errorsPane.getBottom(), view.getHeight() - 2);
        EXPECT_EQ (changesPane.getX(), 2);
        EXPECT_EQ (changesPane.getWidth(), view.getWidth() - 4);

        results.clear();
        // Close and, when enabled, Sync are both clicked; the test waits until the callback has
        // seen one result per click, then checks their order.
        find<juce::TextButton> (view, "Close")->triggerClick();
        if (c.syncEnabled)
            find<juce::TextButton> (view, "Sync with Zarvo")->triggerClick();

        ASSERT_TRUE (runMessagesUntil ([&] { return results.size() == (c.syncEnabled ? 2u : 1u); }));
        EXPECT_EQ (results[0], ScanReportComponent::Result::close);
        if (c.syncEnabled)
        {
            EXPECT_EQ (results[1], ScanReportComponent::Result::sync);
        }
    }
}

TEST_F (ScanReportViewTest, TheOwnerMayDestroyTheViewInItsCallback)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    // Each button's callback destroys the view it came from; the loop passes only if the optional
    // ends up empty after the click.
    for (const auto* button : { "Close", "Sync with Zarvo" })
    {
        std::optional<ShownReport> shown;
        shown.emplace (makeViewReport (true, true), [&] (auto result)
        {
            results.push_back (result);
            shown.reset();
        });

        find<juce::TextButton> (*shown->view, button)->triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return ! shown.has_value(); })) << button;
    }

    EXPECT_EQ (results, (std::vector { ScanReportComponent::Result::close, ScanReportComponent::Result::sync }));

    // Nor does an empty callback do anything.
    ShownReport silent (makeViewReport (true, false), {});
    find<juce::TextButton> (*silent.view, "Close")->triggerClick();
    runMessagesFor (100);
    EXPECT_TRUE (silent.view->isShowing());
}

TEST_F (ScanReportViewTest, TabsFilterTheChangesAndKeepTheSort)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    ShownReport shown (makeViewReport (true, true), {});
    auto& view = *shown.view;
    auto& changes = tableOf (view, "pluginChangesTable");
    auto* pane = find<PluginChangesComponent> (view);
    ASSERT_NE (pane, nullptr);
    // The model is the pane's own, so its rows follow what the table header and tabs do.
    auto& model = pane->getModel();

    // The header's first sort arrived: by name.
    ASSERT_EQ (changes.getNumRows(), 3);
    EXPECT_EQ (model.getVisibleRow (0)->columns[0], "Old Delay");
    EXPECT_EQ (model.getVisibleRow (2)->columns[0], "Synth");

    // Each tab's badge shows how many rows that tab holds: all three, or one of each kind.
    const struct { const char* tab; const char* badge; } badges[] = {
        { "All", "3" }, { "New", "1" }, { "Changed", "1" }, { "Removed", "1" },
    };
    for (const auto& b : badges)
        EXPECT_EQ (find<BadgeButton> (view, b.tab)->getBadgeText(), b.badge) << b.tab;

    EXPECT_NE (find<juce::Label> (view, "1 added, 1 updated, 1 removed plugins"), nullptr);
    EXPECT_NE (find<juce::Label> (view, "2 errors found during scan"), nullptr);

    // The user sorts by name, descending, then picks tabs.
    changes.getHeader().setSortColumnId (1, false);
    // Messages run for 100 ms so the header's new sort, column 1 being the name, reaches the model
    // before tabs are picked.
    runMessagesFor (100);

    const struct { const char* tab; std::vector<juce::String> names; } cases[] = {
        { "Removed", { "Old Delay" } },
        { "New", { "Synth" } },
        { "All", { "Synth", "Reverb", "Old Delay" } },
    };

    for (const auto& c : cases)
    {
        auto* tab = find<BadgeButton> (view, c.tab);
        tab->triggerClick();
        // A tab click has taken effect once the tab is toggled on; All must be on only while it is
        // the tab picked.
        ASSERT_TRUE (runMessagesUntil ([&] { return tab->getToggleState(); })) << c.tab;

        std::vector<juce::String> names;
        for (int i = 0; i < changes.getNumRows(); ++i)
            names.push_back (model.getVisibleRow (i)->columns[0]);

        EXPECT_EQ (names, c.names) << c.tab;
        EXPECT_EQ (changes.getHeader().getSortColumnId(), 1);
        EXPECT_EQ (find<BadgeButton> (view, "All")->getToggleState(), juce::String (c.tab) == "All");
    }

    // Selecting row 1 puts a selected row into the picture.
    if (changes.getNumRows() > 0)
        changes.selectRow (1);

    // The view is transparent: in the program the component stack's background shows through.
    juce::Image picture (juce::Image::RGB, view.getWidth(), view.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (zarvo::LookAndFeel::windowBackgroundColour);
        view.paintEntireComponent (g, true);
    }

    juce::FileOutputStream out (pictureFile ("scan-report-view.png"));
    ASSERT_TRUE (out.openedOk());
    // FileOutputStream opens an existing file at its end, so setPosition and truncate drop any
    // picture left from an earlier run.
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
}

TEST_F (ScanReportViewTest, ErrorLogsAreSavedWhereTheUserChooses)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    // With zarvo_error_log.txt and zarvo_error_log2.txt taken on the desktop, the proposed name
    // must be the next free one, zarvo_error_log3.txt.
    ASSERT_TRUE (desktop.getChildFile ("zarvo_error_log.txt").replaceWithText ("x"));
    ASSERT_TRUE (desktop.getChildFile ("zarvo_error_log2.txt").replaceWithText ("x"));

    const auto report = makeViewReport (false, true);
    const auto expectedFile = folder / "expected.txt";
    // The expected content comes from ScanReport::writeToFile on the same errors, so whole files
    // are compared without spelling out the format.
    ASSERT_TRUE (ScanReport::writeToFile (report.getErrors(), expectedFile));

    ShownReport shown (report, {});
    auto* save = find<juce::TextButton> (*shown.view, "Save error logs...");

    // Chosen over an older, longer file: it holds only the new text after.
    const auto target = folder / "chosen.txt";
    // About 90,000 characters of old text, far longer than the log, so leftover bytes would show
    // if the save did not truncate.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old text ", 10000)));
    {
        // Answers the confirmation box with OK and records its title and message.
        ModalAnswerer ok ("OK");
        save->triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return choosers.hasOpenChooser(); }));

        ASSERT_EQ (choosers.getRequests().size(), 1u);
        const auto& request = choosers.getRequests()[0];
        EXPECT_EQ (request.kind, ScriptedChoosers::Request::Kind::fileToSave);
        EXPECT_EQ (request.title, "Save error logs");
        EXPECT_EQ (request.patterns, "*.txt");
        EXPECT_EQ (request.start, desktop.getChildFile ("zarvo_error_log3.txt"));

        ASSERT_TRUE (choosers.answer (target));
        ASSERT_TRUE (runMessagesUntil ([&] { return ok.getNumAnswered() == 1; }));
        EXPECT_EQ (ok.getTitles()[0], "Error logs saved");
        EXPECT_EQ (ok.getMessages()[0], "Error logs saved to " + target.getFullPathName());
    }
    EXPECT_EQ (target.loadFileAsString(), expectedFile.loadFileAsString());
    EXPECT_TRUE (target.loadFileAsString().contains ("segfault in init") || target.loadFileAsString().contains ("crash.vst3"));

    // A cancelled chooser writes and shows nothing.
    {
        ModalAnswerer none ("OK");
        save->triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return choosers.hasOpenChooser(); }));
        // An empty file answers as a cancel; no box may appear within 300 ms.
        ASSERT_TRUE (choosers.answer ({}));
        runMessagesFor (300);
        EXPECT_EQ (none.getNumAnswered(), 0);
    }

    // A file that cannot be written: an error box, and the user may try again.
    const auto blocker = folder / "blocker";
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    // blocker is a plain file, so a path inside it cannot be created and the save fails with the
    // system's "Not a directory" error.
    const auto unwritable = blocker.getChildFile ("log.txt");
    {
        ModalAnswerer ok ("OK");
        save->triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return choosers.hasOpenChooser(); }));
        ASSERT_TRUE (choosers.answer (unwritable));
        ASSERT_TRUE (runMessagesUntil ([&] { return ok.getNumAnswered() == 1; }));
        EXPECT_EQ (ok.getTitles()[0], "Error");
        EXPECT_EQ (ok.getMessages()[0], "Failed to save error logs: \"" + unwritable.getFullPathName()
                                        + "\" could not be saved: Not a directory");
    }
    // A failed save leaves the button enabled for another try.
    EXPECT_TRUE (save->isEnabled());

    // A view closed while its chooser is open never hears the answer.
    save->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return choosers.hasOpenChooser(); }));
    // Once the view is destroyed while its chooser is open, answering returns false and no file is
    // written.
    shown.view.reset();
    EXPECT_FALSE (choosers.answer (folder / "late.txt"));
    runMessagesFor (100);
    EXPECT_FALSE ((folder / "late.txt").exists());
}

TEST_F (ScanReportViewTest, AScanErrorRowOpensItsScanLogAndADuplicateRowNothing)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    ShownReport shown (makeViewReport (false, true), {});
    auto* pane = find<PluginErrorsComponent> (*shown.view);
    ASSERT_NE (pane, nullptr);
    auto& model = pane->getModel();
    model.sortOrderChanged (1, true); // crash.vst3, eq-old.vst3

    // Both ways to open a log are tried: a double click on the row's first column and the row
    // menu's log item. Each must open a modal dialog titled with the path, show the failure text
    // and log two lines.
    for (const auto how : { 0, 1 })
    {
        LogCapture log;

        if (how == 0)
            model.cellDoubleClicked (0, 1, doubleClickOn (*pane));
        else
            ASSERT_TRUE (invoke (model.createMenuForRow (0), "Show log"));

        auto* window = waitForModal<juce::DialogWindow>();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Scan Log: /v/crash.vst3");
        auto* viewer = find<juce::TextEditor> (*window);
        ASSERT_NE (viewer, nullptr);
        EXPECT_EQ (viewer->getText(), "segfault in init");
        EXPECT_EQ (log.getLines(), (juce::StringArray { "Showing log for /v/crash.vst3", "segfault in init" }));

        dismissAllModals();
        // Waits until the dialog is gone so the next pass cannot find this one.
        runMessagesUntil ([] { return getTopModal() == nullptr; });
    }

    // A duplicate plug-in was not a failed scan: its row opens nothing and writes nothing.
    {
        LogCapture log;
        // Row 1 is the duplicate; double clicks on both of its columns must open nothing.
        model.cellDoubleClicked (1, 1, doubleClickOn (*pane));
        model.cellDoubleClicked (1, 2, doubleClickOn (*pane));
        runMessagesFor (300);
        EXPECT_EQ (getTopModal(), nullptr);
        EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");
        EXPECT_FALSE (invoke (model.createMenuForRow (1), "Show log"));
    }

    // The scan error's path goes to the clipboard as it is.
    ASSERT_TRUE (invoke (model.createMenuForRow (0), "Copy file path to clipboard"));

    // The clipboard holds the path exactly, with no quoting.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "/v/crash.vst3");

    // A log without text still shows an empty viewer and writes both lines.
    LogCapture log;
    // Calls showScanLog directly with an empty log text, not through the table.
    showScanLog (FileScanResult::failed (juce::File ("/v/quiet.vst3"), juce::Time(), juce::RelativeTime(), {}));
    auto* window = waitForModal<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (find<juce::TextEditor> (*window)->getText(), juce::String());
    EXPECT_EQ (log.getLines(), (juce::StringArray { "Showing log for /v/quiet.vst3", "" }));
}

TEST_F (ScanReportViewTest, ACutOffErrorShowsItsWholeTextWhenThePointerRestsOnIt)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    ShownReport shown (makeViewReport (false, true), {});
    // Shrinking the view narrows the error column so the duplicate's long text no longer fits.
    shown.view->setSize (600, 500);
    auto* pane = find<PluginErrorsComponent> (*shown.view);
    ASSERT_NE (pane, nullptr);
    ASSERT_TRUE (runMessagesUntil ([&] { return pane->isShowing(); }));
    pane->getModel().sortOrderChanged (1, true); // crash.vst3, eq-old.vst3 (the duplicate)

    auto& table = tableOf (*pane, "pluginErrorsTable");
    table.updateContent();
    runMessagesFor (100);

    const auto wholeText = pane->getModel().getErrorText (1);
    const auto cell = table.getCellPosition (2, 1, true);
    // Column 2 holds the error text; measured in a 16-point font it must be wider than its cell,
    // which the rest of the test relies on.
    ASSERT_GT (juce::Font (16.0f).getStringWidthFloat (wholeText), (float) cell.getWidth()) << "the text must be cut off";

    // The window has the keyboard (tooltips show only for the active program), as a window
    // manager gives it, and the real pointer rests on the cell.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XSetInputFocus (display, (Window) shown.view->getWindowHandle(), RevertToParent, CurrentTime);
    const auto target = table.localAreaToGlobal (cell).getCentre();
    // Moving first to 20 pixels left of the cell, then onto its centre, gives the table a real
    // motion into the cell; XSync sends each event to the server before messages run.
    XTestFakeMotionEvent (display, -1, target.x - 20, target.y, CurrentTime);
    XSync (display, False);
    runMessagesFor (200);
    XTestFakeMotionEvent (display, -1, target.x, target.y, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);

    // The pane must hold a tooltip window, and it must become visible.
    auto* tip = find<juce::TooltipWindow> (*pane);
    ASSERT_NE (tip, nullptr);
    ASSERT_TRUE (runMessagesUntil ([&] { return tip->isVisible(); })) << "no tooltip appeared";

    // The component under the real pointer and the tooltip window must both give the whole error
    // text.
    auto* underMouse = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto* client = dynamic_cast<juce::TooltipClient*> (underMouse);
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (client->getTooltip(), wholeText);
    EXPECT_EQ (tip->getTipFor (*underMouse), wholeText);
}

TEST (ErrorLogProposal, TakesTheFirstFreeNumber)
{
    TemporaryFolder folder;
    // The plain name comes first, then 2, 3 and on; the last case shows the plain name is taken
    // when free even if a higher number exists.
    const struct { std::vector<const char*> present; const char* proposed; } cases[] = {
        { {}, "zarvo_error_log.txt" },
        { { "zarvo_error_log.txt" }, "zarvo_error_log2.txt" },
        { { "zarvo_error_log.txt", "zarvo_error_log2.txt" }, "zarvo_error_log3.txt" },
        { { "zarvo_error_log2.txt" }, "zarvo_error_log.txt" },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty folder, removing the files the case before made.
        for (const auto& child : folder.getFolder().findChildFiles (juce::File::findFiles, false))
            child.deleteFile();

        for (const auto* name : c.present)
            (folder / name).replaceWithText ("x");

        EXPECT_EQ (ScanReportComponent::proposeErrorLogFile (folder.getFolder()), folder / c.proposed);
    }
}
