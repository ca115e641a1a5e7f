/*
 * Tests the settings pages against a Settings object backed by a real properties file in a
 * temporary folder, with HOME pointed at a temporary home so the folder checks see a known tree.
 * Pages are built directly or inside SettingsComponent, and their controls are found by type or
 * text. The tests check what each page shows, what user actions write back through Settings, and
 * that merely opening or closing writes nothing. A ChangeCounter on the settings and the
 * properties file's needsToBeSaved state reveal any write. Folder choices come from scripted
 * choosers, and confirmation dialogs, which need a display, are answered through ModalAnswerer.
 */
#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/settings/ClapSettingsComponent.h"
#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/settings/FolderScanCheck.h"
#include "zarvo/ui/settings/GlobalSettingsComponent.h"
#include "zarvo/ui/settings/PathListComponent.h"
#include "zarvo/ui/settings/SettingsComponent.h"
#include "zarvo/ui/settings/VstSettingsComponent.h"

#include "support/ChangeCounter.h"
#include "support/ScopedEnvironment.h"
#include "support/Display.h"
#include "support/ScriptedChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Members are built in declaration order, so HOME is already overridden and the folders named
// before the properties file and Settings are created.
class SettingsPagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // home and plugins start empty; data holds the properties file.
        ASSERT_TRUE (home.createDirectory().wasOk());
        ASSERT_TRUE (plugins.createDirectory().wasOk());
        ASSERT_TRUE ((folder / "data").createDirectory().wasOk());
    }

    /** Stores values as an earlier run left them, and starts counting changes after. */
    void store (int scanTimeoutMs, int httpTimeoutMs, double uiScale)
    {
        // Written straight to the properties file, bypassing Settings, as a previous run would
        // have left them.
        properties.setValue ("scanTimeoutMs", scanTimeoutMs);
        properties.setValue ("httpTimeoutMs", httpTimeoutMs);
        properties.setValue ("uiScaleFactor", uiScale);
        ASSERT_TRUE (properties.saveIfNeeded());
        // Lets any change notifications from these writes arrive before the count is zeroed, so
        // only changes made afterwards are counted.
        runMessagesFor (20);
        changes.count = 0;
    }

    // Controls come back in the order findAll visits them, which the tests take as display order.
    static std::vector<juce::Slider*> slidersOf (juce::Component& page)     { return findAll<juce::Slider> (page); }
    static std::vector<juce::ToggleButton*> togglesOf (juce::Component& page) { return findAll<juce::ToggleButton> (page); }

    const juce::ScopedJuceInitialiser_GUI gui;
    TemporaryFolder folder;
    juce::File home = folder / "home";
    juce::File plugins = folder / "plugins";
    // Overrides HOME for the fixture's lifetime; the folder checks below expect home and its
    // children to be judged by this path.
    ScopedEnvironment scopedHome { "HOME", home.getFullPathName() };
    juce::PropertiesFile properties { StoredInformation::getPropertiesFileOptions (folder / "data") };
    Settings settings { properties };
    ChangeCounter changes { settings };
    ScriptedChoosers choosers;
};
} // namespace

TEST_F (SettingsPagesTest, OpeningTheSettingsWritesNothing)
{
    // A value outside its slider's range is used as the slider shows it; one between two steps
    // keeps its value (the slider shows the nearest step).
    const struct { int scanMs, httpMs; double scale; double shownScan, shownSync, shownScale; int usedScanMs, usedHttpMs; } cases[] = {
        { 7500, 250000, 1.25, 8.0, 200.0, 1.3, 7500, 200000 },  // each would be snapped, and must not be written back
        { 10000, 120000, 1.0, 10.0, 120.0, 1.0, 10000, 120000 },
        { 1000, 5000, 2.0, 5.0, 30.0, 2.0, 5000, 30000 },
        { 250000, 999999, 7.0, 30.0, 200.0, 2.0, 30000, 200000 },
    };

    for (const auto& c : cases)
    {
        // Each case overwrites the previous values and restarts the count.
        store (c.scanMs, c.httpMs, c.scale);

        {
            SettingsComponent component (settings);
            component.setSize (700, 400);
            // Gives any deferred setup time to run, should it write the snapped slider values
            // back.
            runMessagesFor (200);

            auto* global = find<GlobalSettingsComponent> (component);
            ASSERT_NE (global, nullptr);
            const auto sliders = slidersOf (*global);
            ASSERT_EQ (sliders.size(), 3u);
            // Sliders appear as scale, scan, sync; a stored scale of 7.0 shows as the maximum,
            // 2.0.
            EXPECT_DOUBLE_EQ (sliders[0]->getValue(), c.shownScale) << c.scale;
            EXPECT_DOUBLE_EQ (sliders[1]->getValue(), c.shownScan) << c.scanMs;
            EXPECT_DOUBLE_EQ (sliders[2]->getValue(), c.shownSync) << c.httpMs;
        }

        runMessagesFor (50);
        // Checked after the component has been destroyed, so anything written during teardown
        // would also count.
        EXPECT_EQ (changes.count, 0) << c.scanMs;
        EXPECT_FALSE (properties.needsToBeSaved());
        EXPECT_EQ (settings.getScanTimeoutMs(), c.usedScanMs);
        EXPECT_EQ (settings.getHttpTimeoutMs(), c.usedHttpMs);
        // The scale getter clamps to 1..2 but keeps in-between values, e.g. 1.25 stays 1.25 though
        // the slider shows 1.3.
        EXPECT_DOUBLE_EQ (settings.getUiScaleFactor(), juce::jlimit (1.0, 2.0, c.scale));
    }

    // Nor does it create a key that was missing.
    EXPECT_FALSE (properties.containsKey ("lastPluginScanPath_CLAP"));
    EXPECT_FALSE (properties.containsKey ("lastPluginScanPath_VST3"));
    EXPECT_FALSE (properties.containsKey ("httpLogging"));
    EXPECT_FALSE (properties.containsKey ("askToLeaveZarvoWebsite"));
}

TEST_F (SettingsPagesTest, TheGlobalPageShowsEachSettingAndWritesTheUsersChanges)
{
    // Built without store(), so the settings hold their defaults.
    GlobalSettingsComponent page (&settings);
    page.setSize (680, 310);

    EXPECT_NE (find<juce::Label> (page, "UI scale"), nullptr);
    EXPECT_NE (find<juce::Label> (page, "Scan timeout"), nullptr);
    EXPECT_NE (find<juce::Label> (page, "Sync timeout"), nullptr);
    EXPECT_NE (find<juce::Label> (page, "Log network requests"), nullptr);
    EXPECT_NE (find<juce::Label> (page, "Ask before leaving Zarvo website"), nullptr);

    const auto sliders = slidersOf (page);
    ASSERT_EQ (sliders.size(), 3u);

    // Expected bounds, step and default text per slider: the scale shows as a multiplier, the
    // timeouts in seconds.
    const struct { double start, end, step; const char* text; } ranges[] = {
        { 1.0, 2.0, 0.1, "1.0x" }, { 5.0, 30.0, 1.0, "10 seconds" }, { 30.0, 200.0, 10.0, "120 seconds" } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (sliders[i]->getSliderStyle(), juce::Slider::LinearBar);
        EXPECT_DOUBLE_EQ (sliders[i]->getMinimum(), ranges[i].start);
        EXPECT_DOUBLE_EQ (sliders[i]->getMaximum(), ranges[i].end);
        EXPECT_DOUBLE_EQ (sliders[i]->getInterval(), ranges[i].step);
        EXPECT_EQ (sliders[i]->getTextFromValue (sliders[i]->getValue()), ranges[i].text);
    }

    // Synchronous notification makes each write happen before the checks; the timeout sliders work
    // in seconds and store milliseconds, e.g. 12 becomes 12000.
    sliders[0]->setValue (1.5, juce::sendNotificationSync);
    sliders[1]->setValue (12.0, juce::sendNotificationSync);
    sliders[2]->setValue (70.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (settings.getUiScaleFactor(), 1.5);
    EXPECT_EQ (settings.getScanTimeoutMs(), 12000);
    EXPECT_EQ (settings.getHttpTimeoutMs(), 70000);

    const auto toggles = togglesOf (page);
    ASSERT_EQ (toggles.size(), 2u);
    // Defaults: network logging off, asking before leaving on.
    EXPECT_FALSE (toggles[0]->getToggleState());
    EXPECT_TRUE (toggles[1]->getToggleState());

    // JUCE's triggerClick delivers the click asynchronously, so the test waits for both settings
    // to flip.
    toggles[0]->triggerClick();
    toggles[1]->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return settings.isHttpLogging() && ! settings.getAskToLeaveZarvoWebsite(); }, 2000));
}

TEST_F (SettingsPagesTest, LayoutsMatchTheirFigures)
{
    SettingsComponent component (settings);
    component.setSize (700, 400);

    // In a 700 x 400 component, Close sits 20 pixels from the right edge and 10 from the bottom,
    // below tabs inset by 10 on each side.
    EXPECT_EQ (find<juce::TextButton> (component, "Close")->getBounds(), juce::Rectangle<int> (560, 360, 120, 30));
    auto* tabs = find<juce::TabbedComponent> (component);
    ASSERT_NE (tabs, nullptr);
    EXPECT_EQ (tabs->getBounds(), juce::Rectangle<int> (10, 10, 680, 340));
    EXPECT_EQ (tabs->getTabbedButtonBar().getOrientation(), juce::TabbedButtonBar::TabsAtTop);
    EXPECT_EQ (tabs->getTabNames(), (juce::StringArray { "Global", "CLAP", "VST" }));
    // Each tab's content is checked by type, in tab order.
    EXPECT_NE (dynamic_cast<GlobalSettingsComponent*> (tabs->getTabContentComponent (0)), nullptr);
    EXPECT_NE (dynamic_cast<ClapSettingsComponent*> (tabs->getTabContentComponent (1)), nullptr);
    EXPECT_NE (dynamic_cast<VstSettingsComponent*> (tabs->getTabContentComponent (2)), nullptr);

    GlobalSettingsComponent global (&settings);
    global.setSize (680, 320);
    int row = 0;

    // Rows are 40 high on a 60-pixel pitch from y 20 (row 4 sits at y 260), each with its first
    // child spanning x 300 to 660.
    for (auto* child : global.getChildren())
    {
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (10, 20 + 60 * row, 660, 40)) << row;
        EXPECT_EQ (child->getChildComponent (0)->getBounds(), juce::Rectangle<int> (300, 0, 360, 40)) << row;
        ++row;
    }

    EXPECT_EQ (row, 5);

    VstSettingsComponent vst (&settings);
    vst.setSize (680, 310);
    // The label takes a 30-high strip and the path list fills the rest, both inset by 5.
    EXPECT_EQ (find<juce::Label> (vst, "VST File Search Paths")->getBounds(), juce::Rectangle<int> (5, 5, 670, 30));
    EXPECT_EQ (find<PathListComponent> (vst)->getBounds(), juce::Rectangle<int> (5, 35, 670, 270));
}

TEST_F (SettingsPagesTest, TheFolderPagesShowAndWriteTheirFormatsPath)
{
    // One folder page: its label, how to build it, the getter that reads its path, and the
    // property key it writes.
    struct Page
    {
        const char* label;
        std::function<std::unique_ptr<juce::Component> (Settings*)> make;
        std::function<juce::FileSearchPath()> read;
        const char* key;
    };

    const Page pages[] = {
        { "CLAP File Search Paths", [] (Settings* s) { return std::make_unique<ClapSettingsComponent> (s); },
          [this] { return settings.getLastPluginScanPathClap(); }, "lastPluginScanPath_CLAP" },
        { "VST File Search Paths", [] (Settings* s) { return std::make_unique<VstSettingsComponent> (s); },
          [this] { return settings.getLastPluginScanPathVst3(); }, "lastPluginScanPath_VST3" },
    };

    for (const auto& page : pages)
    {
        // Read before the page exists; this default is what showing the page must not store.
        const auto stored = page.read();
        auto component = page.make (&settings);
        component->setSize (680, 310);
        runMessagesFor (20);

        EXPECT_NE (find<juce::Label> (*component, page.label), nullptr);
        auto* list = find<PathListComponent> (*component);
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getPath().toString(), stored.toString());
        EXPECT_FALSE (properties.containsKey (page.key)) << "showing the path wrote it";

        // plugins is a suitable folder, so the answer is taken without a confirmation.
        list->addPath();
        ASSERT_TRUE (choosers.answer (plugins));
        runMessagesFor (20);

        auto expected = stored;
        expected.add (plugins);
        EXPECT_EQ (page.read().toString(), expected.toString()) << page.key;
        // The stored value is the path's string form with plugins appended.
        EXPECT_EQ (properties.getValue (page.key), expected.toString());
    }
}

TEST_F (SettingsPagesTest, CloseOutsideADialogDoesNothing)
{
    SettingsComponent component (settings);
    component.setSize (700, 400);
    find<juce::TextButton> (component, "Close")->triggerClick();
    runMessagesFor (50);
    // The component still has two children, so Close without a dialog removed nothing.
    EXPECT_EQ (component.getNumChildComponents(), 2);
}

TEST_F (SettingsPagesTest, FoldersThatHoldStandardFoldersAreUnsuitableForAScan)
{
    // Only Desktop/sub is created; the other home folders below are judged by path alone and need
    // not exist.
    ASSERT_TRUE ((home.getChildFile ("Desktop/sub")).createDirectory().wasOk());

    const auto programs = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // The root, home, home's parent, its standard document and media folders, the applications
    // folder and the temporary folder are unsuitable; folders below them, such as Desktop/sub or
    // lib/vst3 under the applications folder, are not.
    const struct { juce::File folder; bool unsuitable; } cases[] = {
        { juce::File ("/"), true },
        { home, true },
        { home.getParentDirectory(), true },
        { home.getChildFile ("Desktop"), true },
        { home.getChildFile ("Documents"), true },
        { home.getChildFile ("Music"), true },
        { home.getChildFile ("Videos"), true },
        { home.getChildFile ("Pictures"), true },
        { home.getChildFile ("Desktop/sub"), false },
        { home.getChildFile ("plugins"), false },
        { programs, true },
        { programs.getChildFile ("lib/vst3"), false },
        { temporary, true },
        { plugins, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isFolderUnsuitableForScan (c.folder), c.unsuitable) << c.folder.getFullPathName();

    // A suitable folder passes without a question.
    EXPECT_TRUE (confirmFolderForScan (home.getChildFile ("Desktop/sub")));
}

//==============================================================================
TEST_F (SettingsPagesTest, AnUnsuitableFolderIsTakenOnlyAfterTheUserConfirmsIt)
{
    // The confirmation is a modal dialog, so this test needs a display.
    ZARVO_SKIP_WITHOUT_DISPLAY();

    ClapSettingsComponent page (&settings);
    page.setSize (680, 310);
    auto* list = find<PathListComponent> (page);
    const auto stored = settings.getLastPluginScanPathClap();

    {
        // Answers the next modal with Cancel; home is unsuitable, so choosing it asks first.
        ModalAnswerer cancel ("Cancel");
        list->addPath();
        ASSERT_TRUE (choosers.answer (home));
        ASSERT_TRUE (runMessagesUntil ([&] { return cancel.getNumAnswered() == 1 && getTopModal() == nullptr; }));

        EXPECT_EQ (cancel.getTitles(), juce::StringArray { "Plugin Scanning" });
        EXPECT_EQ (cancel.getMessages()[0],
                   "If you choose to scan folders that contain non-plugin files, then scanning may take a long time, "
                   "and can cause crashes when attempting to load unsuitable files.\r\n"
                   "Are you sure you want to scan the folder \"" + home.getFullPathName() + "\"?");
        // Cancelling leaves the list and the stored key untouched.
        EXPECT_EQ (list->getPath().toString(), stored.toString());
        EXPECT_FALSE (properties.containsKey ("lastPluginScanPath_CLAP"));
    }

    {
        ModalAnswerer ok ("OK");
        list->addPath();
        ASSERT_TRUE (choosers.answer (home));
        // After OK, home is appended after the stored folders.
        ASSERT_TRUE (runMessagesUntil ([&] { return ok.getNumAnswered() == 1 && list->getPath().getNumPaths() > stored.getNumPaths(); }));
        EXPECT_EQ (settings.getLastPluginScanPathClap()[stored.getNumPaths()], home);
    }

    {
        // Armed with Cancel, but Desktop/sub is suitable, so no dialog should appear for it to
        // answer.
        ModalAnswerer none ("Cancel");
        list->addPath();
        ASSERT_TRUE (choosers.answer (home.getChildFile ("Desktop/sub")));
        // Waits a fixed time, since success here is the absence of a dialog.
        runMessagesFor (300);
        EXPECT_EQ (none.getNumAnswered(), 0);
        EXPECT_EQ (settings.getLastPluginScanPathClap()[stored.getNumPaths() + 1], home.getChildFile ("Desktop/sub"));
    }
}

TEST_F (SettingsPagesTest, CloseInTheDialogClosesItAsItsCloseButtonWould)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    // The SafePointer turns null once the content is deleted, which the final check relies on.
    auto* content = new SettingsComponent (settings);
    content->setSize (700, 400);
    juce::Component::SafePointer<juce::Component> safeContent (content);

    auto* window = Dialogs::showDialog (nullptr, content, "Settings", false);
    ASSERT_EQ (waitForModal<juce::DialogWindow>(), window);
    // The dialog's content keeps the 700 x 400 size it was given before being shown.
    EXPECT_EQ (window->getContentComponent()->getBounds().withZeroOrigin(), juce::Rectangle<int> (700, 400));

    ASSERT_TRUE (clickButton (*window, "Close"));
    // Close must delete the content and leave no modal, as the dialog's own close button would.
    EXPECT_TRUE (runMessagesUntil ([&] { return safeContent == nullptr && getTopModal() == nullptr; }));
    // Showing and closing the dialog changed no setting.
    EXPECT_EQ (changes.count, 0);
}
