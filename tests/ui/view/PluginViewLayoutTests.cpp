// The main view's construction, layout and listeners, in a real 1200 x 800 window.

#include "ViewTestHelpers.h"

#include "support/PluginRecords.h"

#include "zarvo/ui/view/LeftSideComponent.h"
#include "zarvo/ui/table/PluginListComponent.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{

/** A drag of the bar between the panes by `distance` pixels, as the mouse makes it. */
void dragBar (juce::StretchableLayoutResizerBar& bar, int distance)
{
    // Builds the two mouse events by hand and passes them straight to the bar, without a release;
    // the bar measures a drag against the spot it noted on the press, so mouseDown must come
    // before mouseDrag.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> start (4.0f, 100.0f);
    const auto now = juce::Time::getCurrentTime();

    // The press at (4, 100) in the bar's own coordinates, with no buttons held, pressure 1, every
    // angle 0, the bar as both the receiving and the originating component, a single click, and
    // the press position `start`.
    const juce::MouseEvent down (source, start, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar, now, start, now, 1, false);
    bar.mouseDown (down);

    const auto end = start.translated ((float) distance, 0.0f);
    // The drag holds the left button and keeps `start` as its press position, so the distance from
    // the drag's start is exactly `distance`; a negative value moves the bar left.
    const juce::MouseEvent drag (source, end, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &bar, &bar, now, start, now, 1, false);
    bar.mouseDrag (drag);
}

// Adds nothing to the shared view fixture; it only gives these tests their own group name.
class PluginViewLayoutTest : public PluginViewTest
{
};

} // namespace

TEST_F (PluginViewLayoutTest, PanesStripAndToolbarFollowTheFigures)
{
    prepare();
    auto& shown = openView();
    // Every absolute figure below rests on this 1200 x 800 size, so the test stops here if the
    // window differs.
    ASSERT_EQ (shown.getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));

    // The strip: the bottom 30 inside the 2-pixel border, 5 in from every side of those.
    EXPECT_EQ (shown.getProgressReporter().getBounds(), juce::Rectangle<int> (7, 773, 1186, 20));
    // Worked from the figures: x 7 = 2 + 5, y 773 = 800 − 2 − 30 + 5, width 1186 = 1200 − 2 × (2 +
    // 5), height 20 = 30 − 2 × 5. The strip keeps these bounds even while it is hidden, which it
    // is when no scan runs.
    EXPECT_FALSE (shown.getProgressReporter().isVisible());

    // The toolbar: 70 high; controls 50 high, 10 from its top edge.
    auto* scan = find<juce::TextButton> (shown, "Scan Plugins");
    auto* sync = find<juce::TextButton> (shown, "Sync With Zarvo");
    auto* options = find<juce::TextButton> (shown, "Options");
    auto* search = find<ClearableTextEditor> (shown);
    auto* homeButton = find<juce::TextButton> (shown, "MyZarvo Home");
    auto* dashboard = find<juce::TextButton> (shown, "Developer Dashboard");
    auto* help = find<juce::TextButton> (shown, "Help");

    // The developer dashboard button is left out of this loop because it is hidden without
    // developer mode; it is checked on its own below.
    for (auto* control : std::initializer_list<juce::Component*> { scan, sync, options, search, homeButton, help })
    {
        ASSERT_NE (control, nullptr);
        // 12 = the 2-pixel border plus 10 from the toolbar's top edge.
        EXPECT_EQ (control->getY(), 12) << getVisibleName (*control);
        EXPECT_EQ (control->getHeight(), 50) << getVisibleName (*control);
        EXPECT_TRUE (control->isVisible());
    }

    // Strict comparisons, so each neighbouring pair must be left to right with at least one pixel
    // between them.
    EXPECT_LT (scan->getRight(), sync->getX());
    EXPECT_LT (sync->getRight(), options->getX());
    EXPECT_LT (options->getRight(), search->getX());
    EXPECT_EQ (search->getWidth(), 200);
    EXPECT_LT (homeButton->getRight(), help->getX());
    // 1198 = 1200 minus the 2-pixel border on the right.
    EXPECT_LE (help->getRight(), 1198);
    ASSERT_NE (dashboard, nullptr);
    EXPECT_FALSE (dashboard->isVisible()) << "only in developer mode";
    EXPECT_TRUE (search->getTextToShowWhenEmpty() == "Search...");

    // The panes: between the toolbar and the strip, side by side, the bar 8 wide.
    auto& left = shown.getLeftSide();
    auto& bar = *find<juce::StretchableLayoutResizerBar> (shown);
    auto& browser = shown.getBrowser();
    // 1196 = 1200 minus the 2-pixel border on each side; the left side, the 8-pixel bar and the
    // browser fill exactly this width.
    const auto paneWidth = 1196;

    EXPECT_EQ (left.getBounds().getX(), 2);
    // 72 = the 2-pixel border plus the 70-pixel toolbar. 696 = 800 − 72 − 30 (strip) − 2 (border).
    EXPECT_EQ (left.getBounds().getY(), 72);
    EXPECT_EQ (left.getHeight(), 696);
    EXPECT_EQ (bar.getWidth(), 8);
    EXPECT_EQ (left.getRight(), bar.getX());
    EXPECT_EQ (bar.getRight(), browser.getX());
    EXPECT_EQ (browser.getRight(), 2 + paneWidth);
    EXPECT_EQ (browser.getY(), 72);
    EXPECT_EQ (browser.getHeight(), 696);

    // The limits with rounding slack: the left side 358 (floor of 358.8) to 1077 (ceil of 1076.4),
    // the browser 119 (floor of 119.6) to 838 (ceil of 837.2). The three widths always add up to
    // 1196, so each pane's limit also bounds the other.
    const auto expectPaneLimits = [&]
    {
        EXPECT_EQ (bar.getWidth(), 8);
        EXPECT_GE (left.getWidth(), (int) (paneWidth * 0.3));
        EXPECT_LE (left.getWidth(), (int) std::ceil (paneWidth * 0.9));
        EXPECT_GE (browser.getWidth(), (int) (paneWidth * 0.1));
        EXPECT_LE (browser.getWidth(), (int) std::ceil (paneWidth * 0.7));
        EXPECT_EQ (left.getRight(), bar.getX());
        EXPECT_EQ (bar.getRight(), browser.getX());
        EXPECT_EQ (browser.getRight(), 2 + paneWidth);
    };

    expectPaneLimits();

    // The first-scan panel: 4 buttons x 120 + 100 = 580 by 100, centred on the empty table.
    auto& panel = left.getInitialScanComponent();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds().getWidth(), 580);
    EXPECT_EQ (panel.getBounds().getHeight(), 100);
    // The panel is centred on the left side's own bounds, whatever width the splitter gives that
    // side.
    EXPECT_EQ (panel.getBounds().getCentre(), left.getLocalBounds().getCentre());

    for (auto* button : findAll<juce::TextButton> (panel))
    {
        EXPECT_EQ (button->getWidth(), 120);
        EXPECT_EQ (button->getHeight(), 42);
    }

    // Without developer mode the table fills the left side.
    EXPECT_EQ (left.getPluginListComponent().getBounds(), left.getLocalBounds());
    EXPECT_FALSE (left.isDeveloperMode());

    // The browser keeps its website data beside the settings and the log.
    EXPECT_EQ (PluginViewComponent::getBrowserDataFolder().getFullPathName(),
               (home / ".config/Plivenna/webUserDataDirectory").getFullPathName());

    // Saves the window as a picture for a person to look at; nothing in this test compares it.
    writePicture (*window->getContentComponent(), "uiview-first-start.png");

    // The bar cannot push either pane past its limits.
    dragBar (bar, -5000);
    expectPaneLimits();
    // A 5000-pixel drag left reaches the left side's minimum: round (358.8) = 359.
    EXPECT_EQ (left.getWidth(), (int) std::round (paneWidth * 0.3)) << "the left side stops at 30 %";

    dragBar (bar, 5000);
    expectPaneLimits();
    // A 5000-pixel drag right reaches the browser's minimum: round (119.6) = 120.
    EXPECT_EQ (browser.getWidth(), (int) std::round (paneWidth * 0.1)) << "the browser stops at 10 %";
}

TEST_F (PluginViewLayoutTest, DeveloperBarEndsTheTableAboveItsControls)
{
    // Logs in as a developer account before the view opens, so developer mode is open to this
    // user.
    prepare ("dev1", "dev1-pass");
    auto& shown = openView();
    auto& left = shown.getLeftSide();

    left.setDeveloperMode (true);
    EXPECT_TRUE (left.isDeveloperMode());
    EXPECT_TRUE (left.getPluginListComponent().isSelectColumnVisible());

    auto& developerBar = left.getDeveloperModeComponent();
    // The developer bar covers the whole left side; the table is shortened so that it ends
    // `gapAboveDeveloperBar` pixels above the bar's first control.
    EXPECT_EQ (developerBar.getBounds(), left.getLocalBounds());
    EXPECT_EQ (left.getPluginListComponent().getBottom(),
               developerBar.getSelectAllButton().getY() - LeftSideComponent::gapAboveDeveloperBar);
    // Child index 0 is the bottom of the z-order, so the table is painted over the developer bar
    // wherever they overlap.
    EXPECT_EQ (left.getIndexOfChildComponent (&developerBar), 0) << "the bar lies behind the table";

    left.setDeveloperMode (false);
    EXPECT_FALSE (left.isDeveloperMode());
    EXPECT_FALSE (left.getPluginListComponent().isSelectColumnVisible());
    EXPECT_EQ (left.getPluginListComponent().getBounds(), left.getLocalBounds());
}

TEST_F (PluginViewLayoutTest, SchemaNoticeOnlyForADroppedOldList)
{
    // The first case leaves the setting unset; the second stores a list in a form this program
    // drops on load.
    const struct { const char* storedList; bool expectNotice; } cases[] = {
        { nullptr, false },                                            // first start: never stored
        { "<Plugins><PluginInformation/></Plugins>", true },           // an older format, dropped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedList == nullptr ? "no stored list" : c.storedList);

        // The setting must be in place before `prepare`, so that the view finds it when it loads.
        if (c.storedList != nullptr)
            presetSetting ("pluginList", c.storedList);

        prepare();
        auto& shown = openView();
        // Gives the view time to load the list and raise any notice on the message thread.
        runMessagesFor (300);

        EXPECT_EQ (shownAlerts().joinIntoString ("\n"),
                   c.expectNotice ? "Incompatible plugin schema loaded: Due to configuration changes in this new beta "
                                    "version of PLV the plugin list has been cleared and a full rescan is required"
                                  : "");
        // In both cases the list ends up empty, so the first-scan panel shows and syncing is
        // disabled.
        EXPECT_TRUE (shown.getLeftSide().getInitialScanComponent().isVisible());
        EXPECT_FALSE (find<juce::TextButton> (shown, "Sync With Zarvo")->isEnabled());

        // Each case needs a fresh fixture, so the loop tears it down and sets it up again by hand.
        TearDown();
        SetUp();
    }
}

TEST_F (PluginViewLayoutTest, SearchBoxFiltersTheTableAndEscapeClearsIt)
{
    juce::PluginDescription alpha, beta;
    alpha.name = "Alpha Reverb";
    alpha.pluginFormatName = "VST3";
    alpha.uniqueId = 1;
    alpha.fileOrIdentifier = "/plugins/Alpha.vst3";
    // Beta copies alpha and changes only its name and unique id, so the search text alone tells
    // the two rows apart.
    beta = alpha;
    beta.name = "Beta Synth";
    beta.uniqueId = 2;

    prepare();
    addScanned (getPluginList(), { alpha, beta });
    // The change message is queued before the view opens; the view shows both rows once the
    // messages run.
    getPluginList().sendChangeMessage();
    auto& shown = openView();
    auto& table = shown.getLeftSide().getPluginListComponent().getTable();
    ASSERT_TRUE (runMessagesUntil ([&] { return table.getNumRows() == 2; }));
    EXPECT_FALSE (shown.getLeftSide().getInitialScanComponent().isVisible());
    EXPECT_TRUE (find<juce::TextButton> (shown, "Sync With Zarvo")->isEnabled());

    auto& search = *find<ClearableTextEditor> (shown);
    search.grabKeyboardFocus();
    // The editor must hold focus before text goes in and before Escape is pressed.
    ASSERT_TRUE (runMessagesUntil ([&] { return search.hasKeyboardFocus (true); }));
    search.insertTextAtCaret ("Beta");
    ASSERT_TRUE (runMessagesUntil ([&] { return table.getNumRows() == 1; }));

    // Escape both empties the box and gives up focus; the empty filter brings both rows back.
    ASSERT_TRUE (pressKey (search, juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (runMessagesUntil ([&] { return search.getText().isEmpty(); }));
    EXPECT_FALSE (search.hasKeyboardFocus (true));
    ASSERT_TRUE (runMessagesUntil ([&] { return table.getNumRows() == 2; }));
}

TEST_F (PluginViewLayoutTest, SettingsTakeEffectWithoutRestart)
{
    prepare();
    openView();

    CapturingLogger logger;
    // An empty selection is enough, since only the log output of the request matters, not its
    // answer.
    const std::vector<PluginInformation> nothing;
    getSettings().setHttpTimeoutMs (43000);
    getSettings().setHttpLogging (true);
    // The view passes the changed settings on to the running client; the wait ends once the new
    // timeout reaches it.
    ASSERT_TRUE (runMessagesUntil ([&] { return api->getTimeoutMs() == 43000; }));

    // The client logs its requests through the current logger now.
    (void) api->sendReport (MyZarvoApi::ReportRequest (nothing, MyZarvoApi::ReportFilter::all));
    EXPECT_TRUE (logger.getText().isNotEmpty());

    getSettings().setHttpLogging (false);
    // Gives the change to the logging setting time to reach the client, then empties the log so
    // that only the second request counts.
    runMessagesFor (100);
    logger.clear();
    (void) api->sendReport (MyZarvoApi::ReportRequest (nothing, MyZarvoApi::ReportFilter::all));
    EXPECT_TRUE (logger.getText().isEmpty()) << logger.getText();
}
