#pragma once

#include "support/LaunchRecorder.h"

#include "support/ServerProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/widgets/ComponentStack.h"
#include "zarvo/ui/dialogs/Launcher.h"
#include "zarvo/ui/view/PluginViewComponent.h"
#include "zarvo/web/MyZarvoApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace zarvo::test
{


/** The fixture plug-ins that the build makes. */
juce::File getJuceSynthBundle();
juce::File getVst3Fixture (const juce::String& name);
juce::File getClapFixture (const juce::String& name);

/** Copies a plug-in file or bundle into a folder (made when missing). */
void copyPlugin (const juce::File& plugin, const juce::File& folder);

/** The items of a menu, as "text" with " [ticked]" and " [disabled]" where they apply, and
    "---" for separators, in order. */
juce::StringArray describeMenu (const juce::PopupMenu& menu);

/** Runs the action of the menu item with the text; false when there is none. */
bool invokeMenuItem (const juce::PopupMenu& menu, const juce::String& text);

/** The processes of this machine whose command line holds the text. */
int countProcessesMentioning (const juce::String& text);

/** Writes what the component shows into a PNG for a person to look at. */
void writePicture (juce::Component& component, const juce::String& fileName);

/** The main view in a real window as the program shows it after a login: a temporary home
    (so the settings, the log and the browser's data stay in the test's own folders), the
    stored information on a settings file there, a client logged in to the stand-in, and the
    view on a component stack in a 1200 x 800 window. */
class PluginViewTest : public WindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Builds the stored information and logs in; the view comes with `openView`. */
    void prepare (const juce::String& user = "user", const juce::String& password = "user-pass");

    /** Writes a settings value before the stored information reads the settings. */
    void presetSetting (const juce::String& key, const juce::String& value);

    /** The view on its stack in a shown window. */
    PluginViewComponent& openView();

    /** Closes the view (as the window's end does) and waits for nothing. */
    void closeView();

    /** Scans go to these folders, and a hanging file is given up after `timeoutMs`. */
    void setSearchPaths (const juce::File& vst3Folder, const juce::File& clapFolder, int timeoutMs = 5000);

    /** Runs the menu item of the scan menu. */
    void chooseScanMenuItem (const juce::String& text);

    /** Waits until no scan runs and the queue's batch has arrived. */
    bool waitForScanToEnd();

    bool isReportShown() const;

    PluginList& getPluginList()         { return stored->getPluginList(); }
    Settings& getSettings()             { return stored->getSettings(); }

    TemporaryFolder home;
    std::unique_ptr<ScopedEnvironment> homeVariable, configVariable;
    juce::File dataFolder;
    std::unique_ptr<juce::ApplicationProperties> properties;
    std::unique_ptr<StoredInformation> stored;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<MyZarvoApi> api;
    std::unique_ptr<juce::DocumentWindow> window;
    ComponentStack* stack = nullptr;
    juce::Component::SafePointer<PluginViewComponent> view;
    LaunchRecorder launches;
    std::unique_ptr<Launcher::ScopedStrategy> launchStrategy;
};

} // namespace zarvo::test
