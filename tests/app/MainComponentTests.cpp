// The main component and the login screen in this process: real windows, the web service
// stand-in and the fault server on free loopback ports as the local development root.

#include "MainComponent.h"

#include "support/ServerProcess.h"

#include "support/ScopedEnvironment.h"
#include "support/ScopedLocalRoot.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include "zarvo/ui/dialogs/Launcher.h"
#include "zarvo/ui/login/LoginComponent.h"
#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/web/RestRequest.h"

#include "InstanceActivation.h"
#include "InstanceLock.h"

#include <filesystem>
#include <future>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** A view that notes whether the web client still existed when it went. */
struct RecordingView final : public juce::Component
{
    // Counts each view made, so a test can check that the factory ran once or not at all.
    RecordingView (MainComponent& owner, int& made, bool& clientAliveAtEnd)
        : main (owner), clientAlive (clientAliveAtEnd) { ++made; }

    // Runs when the owning window tears the view down, and records whether the main component's
    // web client still existed at that moment.
    ~RecordingView() override    { clientAlive = main.getApi() != nullptr; }

    MainComponent& main;
    bool& clientAlive;
};

// Returns the first editor below root with that component ID, or nullptr. Callers dereference the
// result, so the login screen must hold such an editor.
juce::TextEditor* findEditor (juce::Component& root, const juce::String& id)
{
    for (auto* editor : findAll<juce::TextEditor> (root))
        if (editor->getComponentID() == id)
            return editor;

    return nullptr;
}

juce::Label* findError (juce::Component& root)
{
    for (auto* label : findAll<juce::Label> (root))
        if (label->getComponentID() == LoginComponent::errorId)
            return label;

    return nullptr;
}

// Reads the server's log of the requests it received and counts those whose path ends with route.
// So "/login" matches whatever API prefix comes before it, and a non-array answer counts as 0.
int countRequests (const ServerProcess& server, const juce::String& route)
{
    int count = 0;
    const auto requests = server.getJson ("/_standin/requests");

    if (auto* array = requests.getArray())
        for (auto& request : *array)
            count += request["path"].toString().endsWith (route) ? 1 : 0;

    return count;
}

class MainComponentTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        // Nothing is set up for a skipped test; TearDown still works, because window stays empty.
        if (IsSkipped())
            return;

        properties = std::make_unique<juce::ApplicationProperties>();
        // Settings live in the temporary folder, so each test starts with nothing stored.
        properties->setStorageParameters (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
        stored = std::make_unique<StoredInformation> (*properties, folder.getFolder());
        // Both flags are on, so the main component reads its configuration and logs in at the root
        // that ScopedLocalRoot sets.
        stored->getProperties().setValue ("localDevelopmentAvailable", true);
        stored->getProperties().setValue ("localDevelopment", true);
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        // The window and its components go while the fixture's look-and-feel is still the default.
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    MainComponent& show (MainComponent::ViewFactory factory)
    {
        // The window owns the component through setContentOwned, so the returned reference is
        // valid until window is reset.
        auto* main = new MainComponent (stored.get(), std::move (factory));
        window = std::make_unique<juce::DocumentWindow> ("Plivenna test", juce::Colours::black, 0);
        window->setContentOwned (main, true);
        window->setVisible (true);
        return *main;
    }

    MainComponent::ViewFactory recordingFactory()
    {
        // The stack handed to the factory is the main component itself; the API and
        // stored-information arguments are not used.
        return [this] (ComponentStack* stack, MyZarvoApi*, StoredInformation&) -> std::unique_ptr<juce::Component>
        {
            return std::make_unique<RecordingView> (*dynamic_cast<MainComponent*> (stack), viewsMade, clientAliveAtViewEnd);
        };
    }

    void typeLogin (juce::Component& root, const juce::String& user, const juce::String& password)
    {
        // Setting the text with notification stands in for typing, so change listeners run, such
        // as the one that clears the error.
        findEditor (root, LoginComponent::usernameId)->setText (user, true);
        findEditor (root, LoginComponent::passwordId)->setText (password, true);
    }

    // For each test's lifetime the D-Bus session address points at a path that does not exist, so
    // no session bus can be reached.
    ScopedEnvironment noSessionBus { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-no-bus" };
    // Declared before properties and stored, so it is destroyed after them; window, declared last,
    // is destroyed first.
    TemporaryFolder folder;
    std::unique_ptr<juce::ApplicationProperties> properties;
    std::unique_ptr<StoredInformation> stored;
    zarvo::LookAndFeel lookAndFeel;
    std::unique_ptr<juce::DocumentWindow> window;
    // Written by RecordingView through its references.
    int viewsMade = 0;
    bool clientAliveAtViewEnd = false;
};
} // namespace

TEST_F (MainComponentTest, LoginReplacesTheScreenOnceAndTheViewGoesBeforeTheClient)
{
    auto server = ServerProcess::startStandIn();
    ScopedLocalRoot root (server->getRoot());

    auto& main = show (recordingFactory());
    // 1200 by 800 is the main component's starting size.
    EXPECT_EQ (main.getWidth(), 1200);
    EXPECT_EQ (main.getHeight(), 800);
    ASSERT_NE (dynamic_cast<LoginComponent*> (main.getTop()), nullptr);

    // The local root's configuration is stored and its theme applied.
    EXPECT_TRUE (stored->getConfig().helpUrl.isNotEmpty());

    // A wrong password first: the server's rejection shows in the error label, and the login
    // screen stays.
    typeLogin (main, "user", "wrong");
    ASSERT_TRUE (clickButton (main, "Login"));
    ASSERT_TRUE (runMessagesUntil ([&] { return findError (main)->getText().isNotEmpty(); }));
    EXPECT_EQ (findError (main)->getText(), "Invalid user name or password");

    // Typing clears the error.
    findEditor (main, LoginComponent::passwordId)->setText ("user-pass", true);
    EXPECT_TRUE (runMessagesUntil ([&] { return findError (main)->getText().isEmpty(); }));

    ASSERT_TRUE (clickButton (main, "Login"));
    // Waits until the recorded view has replaced the login screen.
    ASSERT_TRUE (runMessagesUntil ([&] { return dynamic_cast<RecordingView*> (main.getTop()) != nullptr; }));
    EXPECT_EQ (main.getApi()->getTimeoutMs(), stored->getSettings().getHttpTimeoutMs());

    // After 300 ms more there is still one view and there are exactly two login requests: the
    // rejected one and the accepted one.
    runMessagesFor (300);
    EXPECT_EQ (viewsMade, 1);
    EXPECT_EQ (countRequests (*server, "/login"), 2);

    // Destroying the window destroys the view, whose destructor found the client still present, so
    // the view goes before the client.
    window.reset();
    EXPECT_TRUE (clientAliveAtViewEnd);
}

TEST_F (MainComponentTest, ALoginFromInsideTheBlockingCallIsIgnored)
{
    auto server = ServerProcess::startStandIn();
    ScopedLocalRoot root (server->getRoot());
    // With logging on, the request is logged during the login call itself, which is where
    // ClickingLogger clicks.
    stored->getSettings().setHttpLogging (true);

    auto& main = show (recordingFactory());
    typeLogin (main, "user", "user-pass");

    // The request log is written from inside the login call: a click delivered there is
    // what a queued click during the blocking call amounts to.
    struct ClickingLogger final : public juce::Logger
    {
        explicit ClickingLogger (juce::Button& b) : button (b) {}
        // Only the first three messages click; clicks keeps counting after that, so the check
        // below only needs it to be above 0.
        void logMessage (const juce::String&) override   { if (clicks++ < 3) button.onClick(); }
        juce::Button& button;
        int clicks = 0;
    };

    ClickingLogger logger (*find<juce::TextButton> (main, "Login"));
    juce::Logger::setCurrentLogger (&logger);
    // onClick runs the login synchronously here, and the logger's clicks re-enter it up to three
    // times while it runs.
    find<juce::TextButton> (main, "Login")->onClick();
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_GT (logger.clicks, 0);
    // One request despite the nested clicks, so the re-entrant clicks sent nothing.
    EXPECT_EQ (countRequests (*server, "/login"), 1);

    // After the success every further attempt is ignored as well.
    stored->getSettings().setHttpLogging (false);
    // Once the delayed view appears, still no further login request has been sent.
    ASSERT_TRUE (runMessagesUntil ([&] { return viewsMade == 1; }));
    EXPECT_EQ (countRequests (*server, "/login"), 1);
}

TEST_F (MainComponentTest, TheViewIsNotMadeWhenTheComponentGoesFirst)
{
    auto server = ServerProcess::startStandIn();
    ScopedLocalRoot root (server->getRoot());

    auto& main = show (recordingFactory());
    typeLogin (main, "user", "user-pass");
    // Calling onClick directly logs in before it returns, as isLoggedIn shows; the view only
    // follows after viewDelayMs.
    find<juce::TextButton> (main, "Login")->onClick();
    ASSERT_TRUE (main.isLoggedIn());

    // The window and the main component go before the delay ends. A view still pending would have
    // been made within three times the delay.
    window.reset();
    runMessagesFor (MainComponent::viewDelayMs * 3);
    EXPECT_EQ (viewsMade, 0);
}

TEST_F (MainComponentTest, WithoutWebServiceTheLoginShowsTheConnectionMessage)
{
    // A loopback address on port 9 where the test expects no server to answer, so neither the
    // configuration request nor the login gets through.
    ScopedLocalRoot root ("http://127.0.0.1:9");

    auto& main = show (recordingFactory());
    // No configuration was fetched, so none is stored.
    EXPECT_EQ (stored->getSettings().getConfigXml(), nullptr);

    typeLogin (main, "demo", "demo-password");
    ASSERT_TRUE (clickButton (main, "Login"));
    ASSERT_TRUE (runMessagesUntil ([&] { return findError (main)->getText().isNotEmpty(); }));
    // The login reports the transport failure with the connection-failed message, not as a
    // credential error.
    EXPECT_EQ (findError (main)->getText(), RestRequest::getConnectionFailedMessage());
    EXPECT_FALSE (main.isLoggedIn());
}

TEST_F (MainComponentTest, ReturnNeedsBothFieldsButTheButtonDoesNot)
{
    auto server = ServerProcess::startStandIn();
    ScopedLocalRoot root (server->getRoot());
    auto& main = show (recordingFactory());

    findEditor (main, LoginComponent::usernameId)->setText ("user", true);
    window->toFront (true);
    findEditor (main, LoginComponent::usernameId)->grabKeyboardFocus();
    // Focus must be on the username editor before the key is pressed; the wait confirms it
    // arrived.
    ASSERT_TRUE (runMessagesUntil ([&] { return findEditor (main, LoginComponent::usernameId)->hasKeyboardFocus (true); }));
    ASSERT_TRUE (pressKey (*findEditor (main, LoginComponent::usernameId), juce::KeyPress (juce::KeyPress::returnKey)));
    runMessagesFor (200);
    // Return with a user name but an empty password sends nothing within 200 ms.
    EXPECT_EQ (countRequests (*server, "/login"), 0);

    typeLogin (main, "", "");
    // The button sends even with both fields empty: one request goes out, and its rejection shows
    // as an error.
    ASSERT_TRUE (clickButton (main, "Login"));
    ASSERT_TRUE (runMessagesUntil ([&] { return findError (main)->getText().isNotEmpty(); }));
    EXPECT_EQ (countRequests (*server, "/login"), 1);
}

TEST_F (MainComponentTest, ABadConfigurationAnswerKeepsTheStoredOne)
{
    auto server = ServerProcess::startFaultServer();
    ScopedLocalRoot root (server->getRoot());

    // A stored configuration with helpUrl "/kept", which no bad answer may replace.
    Config kept;
    kept.helpUrl = "/kept";
    stored->getSettings().setConfigXml (*kept.toXml());

    struct Case { const char* name; juce::var behaviour; };
    // Builds the scripted server's behaviour for a route: the body to send and the HTTP status to
    // send it with.
    const auto answer = [] (const juce::String& body, int status)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("body", body);
        object->setProperty ("status", status);
        return juce::var (object);
    };

    // Each case fails a different check: an error status field, an HTTP error, no body, broken
    // JSON, an array, a missing theme, and a very large object.
    const Case cases[] {
        { "error object", answer (R"({"status":"error","error":"x","helpUrl":"/bad","theme":{}})", 200) },
        { "HTTP error", answer (R"({"helpUrl":"/bad","theme":{}})", 500) },
        { "empty", answer ("", 200) },
        { "malformed", answer ("{\"helpUrl\": ", 200) },
        { "not an object", answer ("[1, 2]", 200) },
        { "no theme", answer (R"({"helpUrl":"/bad"})", 200) },
        // Under the cap of 1 MB; JUCE's reader of JSON once took 12 seconds and more over it.
        { "120,000 keys", answer (R"({"status":"ok","helpUrl":"/bad","theme":{},)" + keysOfTheirOwn (120000) + "}", 200) },
    };

    for (const auto& c : cases)
    {
        auto* script = new juce::DynamicObject();
        // Replaces the server's script for the configuration route before each main component is
        // made.
        script->setProperty ("/myzarvo/api/v0/config", c.behaviour);
        server->postJson ("/_fault/script", juce::var (script));

        {
            // The window waits for the configuration: no longer than its time-out and a second.
            const auto started = juce::Time::getMillisecondCounterHiRes();
            // Made without a window. Its constructor waits for the configuration answer, so the
            // time measured is that wait alone. The enclosing block destroys it before the next
            // case.
            MainComponent main (stored.get(), recordingFactory());
            EXPECT_LE (juce::Time::getMillisecondCounterHiRes() - started, MyZarvoApi::configTimeoutMs + 1000) << c.name;
            EXPECT_EQ (stored->getConfig().helpUrl, "/kept") << c.name;
        }
    }

    auto* script = new juce::DynamicObject();
    // A valid answer, with status ok and a theme, does replace the stored configuration.
    script->setProperty ("/myzarvo/api/v0/config", answer (R"({"status":"ok","helpUrl":"/new","theme":{"version":1}})", 200));
    server->postJson ("/_fault/script", juce::var (script));
    MainComponent main (stored.get(), recordingFactory());
    EXPECT_EQ (stored->getConfig().helpUrl, "/new");
}

TEST_F (MainComponentTest, LocalDevelopmentTogglesFetchEachRootOnce)
{
    auto server = ServerProcess::startStandIn();
    ScopedLocalRoot root (server->getRoot());
    // Switched off before the window opens, so no configuration is fetched at start.
    stored->getSettings().setLocalDevelopment (false);

    auto& main = show (recordingFactory());
    juce::ignoreUnused (main);
    EXPECT_EQ (countRequests (*server, "/config"), 0);

    stored->getSettings().setLocalDevelopment (true);
    // Switching it on fetches the configuration exactly once.
    ASSERT_TRUE (runMessagesUntil ([&] { return countRequests (*server, "/config") == 1; }));
    EXPECT_TRUE (stored->getConfig().helpUrl.isNotEmpty());

    stored->getSettings().setLocalDevelopment (false);
    runMessagesFor (200);
    stored->getSettings().setLocalDevelopment (true);
    runMessagesFor (200);
    stored->getSettings().setUiScaleFactor (1.5);
    runMessagesFor (200);
    // Turning it off and on again and changing the UI scale fetch nothing more, because the root
    // was already fetched.
    EXPECT_EQ (countRequests (*server, "/config"), 1);
}

TEST (UpdateOffer, OnlyANewerVersionOnTheMakersHostsOverHttps)
{
    struct Case { const char* version; const char* url; bool localDevelopment; bool offered; };

    const Case cases[] {
        { "0.3.0.2", "https://www.zarvo.example/downloads/Plivenna.deb", false, true },
        { "0.4",     "https://downloads.zarvo.example/Plivenna.deb",     false, true },
        { "1.0",     "https://zarvo.example/Plivenna.deb",               false, true },
        { "0.3.0.1", "https://www.zarvo.example/downloads/Plivenna.deb", false, false },
        { "0.3",     "https://www.zarvo.example/downloads/Plivenna.deb", false, false },
        { "",        "https://www.zarvo.example/downloads/Plivenna.deb", false, false },
        { "0.4",     "",                                                 false, false },
        { "0.4",     "http://www.zarvo.example/Plivenna.deb",            false, false },
        { "0.4",     "https://www.zarvo.example.evil.test/Plivenna.deb", false, false },
        { "0.4",     "https://evilzarvo.example/Plivenna.deb",           false, false },
        { "0.4",     "https://www.zarvo.example@evil.test/Plivenna.deb", false, false },
        { "0.4",     "file:///tmp/Plivenna.deb",                         false, false },
        { "0.4",     "http://localhost/downloads/Plivenna.deb",          true,  true },
        { "0.4",     "http://localhost/downloads/Plivenna.deb",          false, false },
        { "0.4",     "http://localhost:8080/downloads/Plivenna.deb",     true,  false },
    };

    for (const auto& c : cases)
    {
        MainComponent::FetchedConfig fetched;
        fetched.appVersion = c.version;
        fetched.appUrl = juce::URL (c.url);
        // The stream puts the failing case's inputs into the message.
        EXPECT_EQ (MainComponent::getUpdateOffer (fetched, c.localDevelopment).has_value(), c.offered)
            << c.version << " " << c.url << " " << c.localDevelopment;
    }
}

TEST (InstanceLock, OneHolderPerFolder)
{
    TemporaryFolder folder;
    const auto settingsFolder = folder.getFolder().getChildFile ("Plivenna");

    {
        InstanceLock first (settingsFolder);
        ASSERT_TRUE (first.isHeld());

        // A second lock on the same folder is refused and reports that another holds it.
        InstanceLock second (settingsFolder);
        EXPECT_FALSE (second.isHeld());
        EXPECT_TRUE (second.isHeldByAnother());
        EXPECT_TRUE (second.getFailure().contains ("already running")) << second.getFailure();

        // A different folder is independent of the first.
        EXPECT_TRUE (InstanceLock (folder.getFolder().getChildFile ("Other")).isHeld());
    }

    // The lock is released at the end of the scope, so the folder can be locked again.
    EXPECT_TRUE (InstanceLock (settingsFolder).isHeld());
}

TEST (InstanceLock, AFolderRemovedWhileHeldIsLockedAgainUnlessAnotherTookItFirst)
{
    TemporaryFolder folder;
    const auto settingsFolder = folder.getFolder().getChildFile ("Plivenna");
    InstanceLock running (settingsFolder);
    ASSERT_TRUE (running.isHeld());

    const auto expectKept = [&] (bool takenAgain)
    {
        // keep reports whether it had to make the folder and take the lock again, and its result
        // says whether the folder is still this program's.
        const auto kept = running.keep();
        EXPECT_TRUE (kept.result.wasOk()) << kept.result.getErrorMessage();
        EXPECT_EQ (kept.takenAgain, takenAgain);
    };

    // Nothing has been removed yet, so nothing is taken again.
    expectKept (false);

    // Removed (the lock file with it): made again and locked, so that a second start is refused.
    ASSERT_TRUE (settingsFolder.deleteRecursively());
    // The folder is made again and locked, so a new lock there finds another holder, and the next
    // keep has nothing to redo.
    expectKept (true);
    EXPECT_TRUE (InstanceLock (settingsFolder).isHeldByAnother());
    expectKept (false);

    // Removed, and a second start took the folder before this program wrote there again.
    ASSERT_TRUE (settingsFolder.deleteRecursively());

    {
        // A second program locks the recreated folder first.
        InstanceLock second (settingsFolder);
        ASSERT_TRUE (second.isHeld());

        // keep now fails with a message naming the folder, takes nothing, and leaves the other
        // program's lock in place.
        const auto kept = running.keep();
        EXPECT_TRUE (kept.result.failed());
        EXPECT_FALSE (kept.takenAgain);
        EXPECT_EQ (kept.result.getErrorMessage(), "The settings folder \"" + settingsFolder.getFullPathName() + "\" was removed "
                   "while Plivenna ran, and another Plivenna runs with the settings there now; only one may write them");
        EXPECT_TRUE (InstanceLock (settingsFolder).isHeldByAnother()) << "the other keeps it";
    }

    // That one has ended: the folder is this program's again.
    expectKept (true);
}

TEST (InstanceActivation, ListensAgainInAFolderMadeAgainAndLeavesAnotherProgramsSocket)
{
    // Needed for the message loop in which the running instance answers.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder temporary;
    const auto folder = temporary / "Plivenna";
    ASSERT_TRUE (folder.createDirectory());

    // A second start asks from a process of its own; here a thread, while this one runs the
    // message loop in which the program answers.
    const auto secondStartAnswered = [&folder]
    {
        // The request waits up to 10000 ms on another thread while this one runs messages, since
        // the answer comes from the message loop here.
        auto answered = std::async (std::launch::async, [&folder] { return InstanceActivation::requestActivation (folder, 10000); });
        runMessagesUntil ([&] { return answered.wait_for (std::chrono::seconds (0)) == std::future_status::ready; });
        return answered.get();
    };

    int asked = 0, askedOther = 0;
    auto running = std::make_unique<InstanceActivation> (folder, [&] { ++asked; });
    ASSERT_TRUE (secondStartAnswered());

    // Removed while the program runs (as `rm -rf` does: JUCE takes the socket file for a folder)
    // and made again with its lock (see InstanceLock::keep).
    const auto removeAndMakeAgain = [&folder]
    {
        std::error_code error;
        // Counts as removed only when something was deleted and the folder was made again.
        return std::filesystem::remove_all (folder.getFullPathName().toStdString(), error) > 0 && folder.createDirectory().wasOk();
    };

    ASSERT_TRUE (removeAndMakeAgain());
    // With the folder removed, the running instance's socket is gone, so a second start gets no
    // answer until listenAgain.
    EXPECT_FALSE (secondStartAnswered());
    running->listenAgain();
    EXPECT_TRUE (secondStartAnswered());
    // Two answered requests reached the running instance.
    EXPECT_EQ (asked, 2);

    // Removed again, and another program runs on the folder now: this one's end leaves its socket.
    ASSERT_TRUE (removeAndMakeAgain());
    InstanceActivation other (folder, [&] { ++askedOther; });
    // The running instance ends after another has begun listening on the recreated folder. The
    // other still answers afterwards, so the ending instance did not remove the other's socket.
    running.reset();
    EXPECT_TRUE (secondStartAnswered());
    EXPECT_EQ (askedOther, 1);
}

TEST (InstanceLock, AFolderThatCannotBeUsedIsNotCalledAnotherInstance)
{
    TemporaryFolder folder;

    // A file where the settings folder should be, and a lock file that is a folder.
    const auto notAFolder = folder.getFolder().getChildFile ("Plivenna");
    // A file where the settings folder should be.
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto lockIsAFolder = folder.getFolder().getChildFile ("Other");
    // A folder where the lock file should be.
    ASSERT_TRUE (lockIsAFolder.getChildFile (InstanceLock::fileName).createDirectory());

    for (const auto& settingsFolder : { notAFolder, lockIsAFolder })
    {
        SCOPED_TRACE (settingsFolder.getFullPathName());
        // Neither folder can be locked, yet neither is reported as another running instance: the
        // failure says the folder cannot be used.
        InstanceLock lock (settingsFolder);
        EXPECT_FALSE (lock.isHeld());
        EXPECT_FALSE (lock.isHeldByAnother());
        EXPECT_TRUE (lock.getFailure().startsWith ("Plivenna cannot ")) << lock.getFailure();
        EXPECT_FALSE (lock.getFailure().contains ("already running"));
    }
}

TEST_F (MainComponentTest, LoginScreenLayoutAndLinks)
{
    struct Recorder final : public Launcher::Strategy
    {
        // Records each launched command line instead of running it.
        juce::Result start (const juce::StringArray& commandLine) override { started.add (commandLine.joinIntoString (" ")); return juce::Result::ok(); }
        juce::StringArray started;
    } recorder;

    // Installed for this test's scope, so the links' commands are only recorded.
    Launcher::ScopedStrategy scopedRecorder { recorder };

    // Run once without the local-development toggle and once with it, which adds a fifth field to
    // the column.
    for (const bool available : { false, true })
    {
        stored->getSettings().setLocalDevelopment (false);
        stored->getProperties().setValue ("localDevelopmentAvailable", available);

        LoginComponent login ([] (auto) {}, stored->getSettings());
        login.setBounds (0, 0, 1200, 800);

        // Logo 280, four or five fields of 40 + 2 x 10, line and two links of 22 + 2 x 2.5,
        // the error label: a column centred in 800.
        const auto total = 280.0f + (available ? 5 : 4) * 60.0f + 3 * 27.0f + 60.0f;
        const auto top = (800.0f - total) / 2.0f;

        const auto username = findEditor (login, LoginComponent::usernameId)->getBounds();
        // 400 wide at x 400: centred in 1200.
        EXPECT_EQ (username.getX(), 400);
        EXPECT_EQ (username.getWidth(), 400);
        EXPECT_EQ (username.getHeight(), 40);
        EXPECT_NEAR (username.getY(), top + 280.0f + 10.0f, 1.0f) << available;

        auto* toggle = find<juce::ToggleButton> (login, "Enable local development");
        EXPECT_EQ (toggle != nullptr && toggle->isVisible(), available);

        const auto error = findError (login)->getBounds();
        EXPECT_NEAR (error.getBottom(), 800.0f - top - 10.0f, 1.0f) << available;
    }

    LoginComponent login ([] (auto) {}, stored->getSettings());
    find<juce::HyperlinkButton> (login, "Reset Password")->triggerClick();
    find<juce::HyperlinkButton> (login, "Create a Zarvo Account")->triggerClick();
    // Waits on the message loop until both commands have been recorded.
    ASSERT_TRUE (runMessagesUntil ([&] { return recorder.started.size() == 2; }));
    // Each link opens its page through xdg-open.
    EXPECT_EQ (recorder.started[0], "xdg-open https://www.zarvo.example/forum/user/forgot_password");
    EXPECT_EQ (recorder.started[1], "xdg-open https://www.zarvo.example/register");
}
