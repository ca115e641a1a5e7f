#include "ViewTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace zarvo::test
{

juce::File getJuceSynthBundle()
{
    return juce::File (ZARVO_UIVIEW_JUCE_SYNTH_BUNDLE);
}

juce::File getVst3Fixture (const juce::String& name)
{
    return juce::File (ZARVO_UIVIEW_VST3_FIXTURES_DIR).getChildFile (name + ".vst3");
}

juce::File getClapFixture (const juce::String& name)
{
    return juce::File (ZARVO_UIVIEW_CLAP_FIXTURES_DIR).getChildFile (name + ".clap");
}

void copyPlugin (const juce::File& plugin, const juce::File& folder)
{
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on unless
    // it checks for a fatal failure.
    ASSERT_TRUE (plugin.exists()) << plugin.getFullPathName();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile (plugin.getFileName());

    // A bundle such as a .vst3 folder is copied whole; a single file is copied as is.
    if (plugin.isDirectory())
        ASSERT_TRUE (plugin.copyDirectoryTo (target));
    else
        ASSERT_TRUE (plugin.copyFileTo (target));
}

juce::StringArray describeMenu (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    // The iterator is built without its recursive flag, so only top-level items are listed and
    // submenus are not entered.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            items.add ("---");
            continue;
        }

        auto text = item.text;

        // A ticked, disabled "Rescan" comes out as "Rescan [ticked] [disabled]".
        if (item.isTicked)
            text << " [ticked]";

        if (! item.isEnabled)
            text << " [disabled]";

        items.add (text);
    }

    return items;
}

bool invokeMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // The first item with exactly this text is used; later items with the same text are never
        // reached.
        if (! item.isSeparator && item.text == text)
        {
            // A disabled or action-less item gives false, just as a missing one does.
            if (! item.isEnabled || item.action == nullptr)
                return false;

            // The menu framework runs the action in a message of its own once the menu has gone.
            auto action = item.action;
            juce::MessageManager::callAsync (action);
            return true;
        }
    }

    return false;
}

int countProcessesMentioning (const juce::String& text)
{
    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // Only the numeric folders of /proc belong to processes.
        if (! entry.getFile().getFileName().containsOnly ("0123456789"))
            continue;

        // /proc reports a size of 0 for its files, so they are read to their end.
        std::ifstream in (entry.getFile().getChildFile ("cmdline").getFullPathName().toStdString(), std::ios::binary);
        std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

        // The arguments are separated by NUL characters.
        std::replace (bytes.begin(), bytes.end(), '\0', ' ');

        if (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).contains (text))
            ++count;
    }

    return count;
}

void writePicture (juce::Component& component, const juce::String& fileName)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    const auto file = juce::File (ZARVO_UIVIEW_PICTURE_FOLDER).getChildFile (fileName);
    // A stale picture of an earlier run is removed first, so a failed write leaves no file.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // EXPECT rather than ASSERT: a failed write marks the test but does not stop it.
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
}

//==============================================================================
void PluginViewTest::SetUp()
{
    WindowTest::SetUp();

    if (IsSkipped())
        return;

    // Every folder the view reaches (settings, log, browser data) lies under this home.
    homeVariable = std::make_unique<ScopedEnvironment> ("HOME", home.getFolder().getFullPathName());
    configVariable = std::make_unique<ScopedEnvironment> ("XDG_CONFIG_HOME", (home / ".config").getFullPathName());
    dataFolder = StoredInformation::getDefaultDataFolder();
    ASSERT_TRUE (dataFolder.isAChildOf (home.getFolder()));
    ASSERT_TRUE (dataFolder.createDirectory().wasOk());

    properties = std::make_unique<juce::ApplicationProperties>();
    properties->setStorageParameters (StoredInformation::getPropertiesFileOptions (dataFolder));

    launchStrategy = std::make_unique<Launcher::ScopedStrategy> (launches);
}

void PluginViewTest::TearDown()
{
    dismissAllModals();
    // The view goes with its window's content before the window, as at the program's end.
    closeView();
    window.reset();
    runMessagesUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; });
    api.reset();
    server.reset();
    stored.reset();

    if (properties != nullptr)
        properties->closeFiles();

    properties.reset();
    launchStrategy.reset();
    configVariable.reset();
    homeVariable.reset();
}

void PluginViewTest::presetSetting (const juce::String& key, const juce::String& value)
{
    // stored is only set in prepare, so this fails once prepare has run.
    ASSERT_EQ (stored, nullptr) << "set before the stored information reads the settings";
    // A separate PropertiesFile on the same options writes and saves at once, so the stored
    // information built later reads the value.
    juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (dataFolder));
    file.setValue (key, value);
    ASSERT_TRUE (file.saveIfNeeded());
}

void PluginViewTest::prepare (const juce::String& user, const juce::String& password)
{
    // The stored information uses the properties from SetUp; TearDown resets it before the
    // properties.
    stored = std::make_unique<StoredInformation> (*properties, dataFolder);

    server = ServerProcess::startStandIn();
    ASSERT_TRUE (server->isRunning());

    // By name: the browser's allow-list lets "localhost" through, not a loopback number, so
    // the portal's pages stay in the view instead of asking to leave the website.
    auto result = MyZarvoApi::login ("http://localhost:" + juce::String (server->getPort()), user, password, nullptr);
    ASSERT_TRUE (result.hasValue()) << result.getErrorMessage();
    api = std::move (result).getValue();
}

PluginViewComponent& PluginViewTest::openView()
{
    window = std::make_unique<juce::DocumentWindow> ("Plivenna", juce::Colours::darkgrey, 0, true);
    auto stackComponent = std::make_unique<ComponentStack> (std::make_unique<juce::Component>());
    stack = stackComponent.get();

    auto viewComponent = std::make_unique<PluginViewComponent> (stack, api.get(), *stored);
    view = viewComponent.get();
    // Pushed over the blank base component, so the stack holds two entries, unlike ViewTest's
    // replaceTop.
    stack->push (std::move (viewComponent));

    window->setContentOwned (stackComponent.release(), false);
    window->setContentComponentSize (1200, 800);
    window->setTopLeftPosition (0, 0);
    window->setVisible (true);
    // view is a SafePointer that turns null when the view is deleted, hence the check before
    // isShowing.
    runMessagesUntil ([this] { return view != nullptr && view->isShowing(); });
    return *view;
}

void PluginViewTest::closeView()
{
    // Clearing the owned content deletes the stack and the view with it; view nulls itself, and
    // the raw stack pointer is cleared by hand.
    if (window != nullptr)
        window->clearContentComponent();

    stack = nullptr;
}

void PluginViewTest::setSearchPaths (const juce::File& vst3Folder, const juce::File& clapFolder, int timeoutMs)
{
    // Each search path holds just the one folder given.
    getSettings().setLastPluginScanPathVst3 (juce::FileSearchPath (vst3Folder.getFullPathName()));
    getSettings().setLastPluginScanPathClap (juce::FileSearchPath (clapFolder.getFullPathName()));
    getSettings().setScanTimeoutMs (timeoutMs);

    // The view takes the time-out with the settings' change message.
    runMessagesFor (50);
}

void PluginViewTest::chooseScanMenuItem (const juce::String& text)
{
    ASSERT_NE (view, nullptr);
    // A fresh menu is built; the item's action is only posted, so the caller must run messages for
    // the scan to start.
    ASSERT_TRUE (invokeMenuItem (view->createScanMenu(), text)) << text;
}

bool PluginViewTest::waitForScanToEnd()
{
    // The strip shows while a format scan runs; the batch follows the last format's end.
    return runMessagesUntil ([this]
    {
        // Ends when no format scan is current and either the report is on top of the stack or an
        // alert is showing; a null view keeps it waiting.
        return view != nullptr && ! view->getScanQueue().getCurrentScan().has_value()
            && (isReportShown() || ! shownAlerts().isEmpty());
    }, 120000);
}

bool PluginViewTest::isReportShown() const
{
    // The report counts only while it is the stack's top, not when covered.
    return stack != nullptr && dynamic_cast<ScanReportComponent*> (stack->getTop()) != nullptr;
}

} // namespace zarvo::test
