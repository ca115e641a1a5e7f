#pragma once

#include "support/ServerProcess.h"
#include "UiSyncTestHelpers.h"

#include "support/PluginRecords.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include "zarvo/ui/widgets/ComponentStack.h"
#include "zarvo/ui/table/PluginListComponent.h"
#include "zarvo/ui/view/PluginViewComponent.h"
#include "zarvo/web/MyZarvoApi.h"

#include <memory>

namespace zarvo::test
{

/** The main view as the program shows it after a login: in a window on the screen, on a
    component stack, over stored information in a temporary home, logged in to the stand-in
    of the web service (its shipped data: the accounts "demo", "dev" and "admin"). Launches
    go to a recorder. */
class ViewTest : public WindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Logs in as `user` and shows the view; false when either failed. */
    bool open (const juce::String& user, const juce::String& password);

    /** The plug-ins of the shipped Product Database and others, added to the list. */
    void addPlugins (const std::vector<PluginInformation>& plugins);

    /** The requests the stand-in received on a route ("report", "create"), oldest first. */
    juce::Array<juce::var> requestsTo (const juce::String& path) const;
    static juce::Array<juce::var> requestsTo (const ServerProcess& process, const juce::String& path);

    /** The root by which the view reaches a server on this machine. */
    static juce::String getServerRoot (const ServerProcess& process);

    /** The JSON body of the last request to a route; void when there was none. */
    juce::var lastBodyOf (const juce::String& path) const;

    /** The value of a header of a recorded request; empty when it was not sent. */
    static juce::String headerOf (const juce::var& request, const juce::String& name);

    void forgetRequests() const;

    /** Replaces the stand-in by the fault server, whose login answers `loginAnswer`. */
    void useFaultServer (const juce::String& loginAnswer);

    /** A scripted answer of the fault server; a held one comes only when released. */
    static juce::var scriptedAnswer (const juce::String& body, bool held = false);

    PluginListComponent& getTable() const;

    /** Lets posted boxes come up, and anything that should not. */
    static void settle()        { runMessagesFor (300); }

    TemporaryFolder home;
    std::unique_ptr<ScopedEnvironment> scopedHome;
    juce::File dataFolder;
    std::unique_ptr<juce::ApplicationProperties> properties;
    std::unique_ptr<StoredInformation> stored;
    std::unique_ptr<ServerProcess> server;
    bool usesFaultServer = false;
    std::unique_ptr<MyZarvoApi> api;
    std::unique_ptr<juce::DocumentWindow> window;
    ComponentStack* stack = nullptr;
    PluginViewComponent* view = nullptr;
    LaunchRecorder recorder;
    std::unique_ptr<Launcher::ScopedStrategy> scopedRecorder;
};

} // namespace zarvo::test
