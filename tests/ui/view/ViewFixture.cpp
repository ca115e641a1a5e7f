#include "ViewFixture.h"

namespace zarvo::test
{

void ViewTest::SetUp()
{
    WindowTest::SetUp();

    // When the base fixture skipped the test nothing here is built, which is why TearDown checks
    // server and properties for null before using them.
    if (IsSkipped())
        return;

    // Everything the view keeps (settings, browser data) lands in this home only.
    scopedHome = std::make_unique<ScopedEnvironment> ("HOME", home.getFolder().getFullPathName());
    dataFolder = StoredInformation::getDefaultDataFolder();
    // The default data folder is derived from HOME, so this fails the test when the folder does
    // not follow the redirected home.
    ASSERT_TRUE (dataFolder.isAChildOf (home.getFolder()));
    ASSERT_TRUE (dataFolder.createDirectory().wasOk());

    properties = std::make_unique<juce::ApplicationProperties>();
    properties->setStorageParameters (StoredInformation::getPropertiesFileOptions (dataFolder));
    stored = std::make_unique<StoredInformation> (*properties, dataFolder);

    // From here until scopedRecorder is reset in TearDown, launches go to recorder.
    scopedRecorder = std::make_unique<Launcher::ScopedStrategy> (recorder);

    server = std::make_unique<ServerProcess> (ZARVO_WEB_STANDIN, juce::StringArray { "--data", ZARVO_UIVIEW_STANDIN_DATA });
    ASSERT_TRUE (server->isRunning());
}

void ViewTest::TearDown()
{
    // A held scripted answer is released so no request to the fault server stays pending while the
    // view is torn down.
    if (server != nullptr && usesFaultServer)
        server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));

    dismissAllModals();
    EXPECT_TRUE (runMessagesUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; }));

    // The window and the view go before the web client, as at quit.
    window.reset();
    view = nullptr;
    stack = nullptr;
    // A short run of messages lets whatever the destroyed view posted run while api still exists.
    runMessagesFor (20);
    api.reset();
    scopedRecorder.reset();
    stored.reset();

    if (properties != nullptr)
        properties->closeFiles();

    properties.reset();
    server.reset();
    // HOME is restored last because every object above was built under the redirected one.
    scopedHome.reset();
}

bool ViewTest::open (const juce::String& user, const juce::String& password)
{
    // By name: the browser's allow-list lets "localhost" through, not a loopback number.
    auto loggedIn = MyZarvoApi::login (getServerRoot (*server), user, password, nullptr);

    if (! loggedIn)
    {
        ADD_FAILURE() << "login failed: " << loggedIn.getErrorMessage();
        return false;
    }

    // api owns the client and the view only gets a raw pointer to it, so TearDown must reset api
    // after the view is gone.
    api = std::move (loggedIn).getValue();

    // The blank first component is swapped for the view by replaceTop below, so the view ends up
    // as the stack's only entry.
    auto stackOwner = std::make_unique<ComponentStack> (std::make_unique<juce::Component>());
    stack = stackOwner.get();

    window = std::make_unique<juce::DocumentWindow> ("Plivenna", juce::Colours::darkgrey, 0);
    window->setUsingNativeTitleBar (false);
    // The window owns the stack from here; stack stays valid until window is reset.
    window->setContentOwned (stackOwner.release(), false);
    window->setBounds (40, 40, 1200, 800);
    window->setVisible (true);

    auto viewOwner = std::make_unique<PluginViewComponent> (stack, api.get(), *stored);
    view = viewOwner.get();
    stack->replaceTop (std::move (viewOwner));
    return runMessagesUntil ([this] { return view->isShowing(); });
}

juce::String ViewTest::getServerRoot (const ServerProcess& process)
{
    return "http://localhost:" + juce::String (process.getPort());
}

void ViewTest::addPlugins (const std::vector<PluginInformation>& plugins)
{
    addStored (stored->getPluginList(), plugins);
    auto* syncButton = find<juce::TextButton> (*view, "Sync With Zarvo");
    // Waiting for the sync button to turn enabled shows the view has taken the new list; the extra
    // run lets follow-up messages settle.
    EXPECT_TRUE (runMessagesUntil ([syncButton] { return syncButton->isEnabled(); }));
    runMessagesFor (20);
}

juce::Array<juce::var> ViewTest::requestsTo (const juce::String& path) const
{
    return requestsTo (*server, path);
}

juce::Array<juce::var> ViewTest::requestsTo (const ServerProcess& process, const juce::String& path)
{
    juce::Array<juce::var> found;
    const auto all = process.getJson ("/_standin/requests");

    if (const auto* list = all.getArray())
        for (const auto& request : *list)
            if (request["path"].toString().startsWith (path))
                found.add (request);

    return found;
}

juce::var ViewTest::lastBodyOf (const juce::String& path) const
{
    const auto requests = requestsTo (path);
    return requests.isEmpty() ? juce::var() : juce::JSON::parse (requests.getLast()["body"].toString());
}

juce::String ViewTest::headerOf (const juce::var& request, const juce::String& name)
{
    // Headers are recorded as name and value pairs; names compare ignoring case and the first
    // match wins.
    if (const auto* headers = request["headers"].getArray())
        for (const auto& header : *headers)
            if (header[0].toString().equalsIgnoreCase (name))
                return header[1].toString();

    return {};
}

void ViewTest::useFaultServer (const juce::String& loginAnswer)
{
    server = ServerProcess::startFaultServer();
    usesFaultServer = true;
    ASSERT_TRUE (server->isRunning());
    server->script ("/myzarvo/api/v0/login", scriptedAnswer (loginAnswer));
}

juce::var ViewTest::scriptedAnswer (const juce::String& body, bool held)
{
    juce::DynamicObject::Ptr behaviour (new juce::DynamicObject());
    behaviour->setProperty ("body", body);
    behaviour->setProperty ("hold", held);
    return juce::var (behaviour.get());
}

void ViewTest::forgetRequests() const
{
    server->postJson ("/_standin/reset", juce::var (new juce::DynamicObject()));
}

PluginListComponent& ViewTest::getTable() const
{
    auto* table = find<PluginListComponent> (*view);
    jassert (table != nullptr);
    return *table;
}

} // namespace zarvo::test
