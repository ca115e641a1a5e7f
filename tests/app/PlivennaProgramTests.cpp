// The program itself, as a user meets it: build/bin/Plivenna (or its test build, where a test
// reads what the window shows) in a private network namespace with the web service stand-in
// on its local development root, driven through real pointer and key events under Xvfb.

#include "PlivennaDriver.h"
#include "PlivennaProcess.h"
#include "XSession.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"
#include "support/WithoutAccessOverride.h"

#include "DisplayCheck.h"

#include "zarvo/data/ProgramVersion.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/login/LoginComponent.h"
#include "zarvo/web/MyZarvoApi.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
const juce::String windowTitle = "Plivenna " + ProgramVersion::withBuildNumber() + " (Debug)";

juce::File getPictureFolder()
{
    return juce::File (ZARVO_APP_PICTURE_FOLDER);
}

/** Where the login screen's parts lie in a window of the program's size: the same screen,
    laid out here. */
struct LoginLayout
{
    juce::Rectangle<int> username, password, loginButton;
};

LoginLayout layOutLoginScreen (bool localDevelopmentAvailable)
{
    TemporaryFolder folder;
    juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
    file.setValue ("localDevelopmentAvailable", localDevelopmentAvailable);
    Settings settings (file);

    LoginComponent login ([] (auto) {}, settings);
    login.setBounds (0, 0, 1200, 800);

    LoginLayout layout;
    layout.username = find<juce::TextEditor> (login, {})->getBounds();

    for (auto* editor : findAll<juce::TextEditor> (login))
        if (editor->getComponentID() == LoginComponent::passwordId)
            layout.password = editor->getBounds();
        else if (editor->getComponentID() == LoginComponent::usernameId)
            layout.username = editor->getBounds();

    layout.loginButton = find<juce::TextButton> (login, "Login")->getBounds();
    return layout;
}

class PlivennaProgram : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        ASSERT_TRUE (PlivennaProcess::getProgram().existsAsFile());
        ASSERT_TRUE (x.isOpen());
    }

    void TearDown() override
    {
        if (! IsSkipped())
        {
            EXPECT_EQ (home.findProcessesOfThisHome(), juce::StringArray()) << "left running";
        }
    }

    unsigned long waitForWindow()
    {
        // The window counts once it is mapped and drawn: input before the first picture may
        // reach a program that is not listening yet.
        return x.waitForDrawnWindow (windowTitle, waitMs);
    }

    /** Closes the window as its close button does and waits for the program's end. */
    std::optional<int> close (PlivennaProcess& process, unsigned long window)
    {
        x.requestClose (window);
        return process.waitForExit (waitMs);
    }

    /** Waits for the started program's window, then closes it: when the window showed, on the
        monotonic clock of the servers' records; none when it did not show. */
    std::optional<double> whenTheWindowShows (PlivennaProcess& process)
    {
        const auto window = waitForWindow();
        const auto windowAtMs = juce::Time::getMillisecondCounterHiRes();
        EXPECT_NE (window, 0u) << process.getStandardError();

        if (window == 0)
            return std::nullopt;

        EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
        return windowAtMs;
    }

    /** Starts the program in local development against the fault server, which answers the
        configuration as `behaviour` says. */
    static std::unique_ptr<PlivennaProcess> startWithTheConfigurationAnswered (const PlivennaHome& where,
                                                                               const juce::DynamicObject::Ptr& behaviour)
    {
        juce::DynamicObject::Ptr script (new juce::DynamicObject());
        script->setProperty (juce::String (MyZarvoApi::apiPath) + "config", juce::var (behaviour.get()));
        const auto scriptFile = where.getHome().getChildFile ("fault-script.json");
        EXPECT_TRUE (scriptFile.replaceWithText (juce::JSON::toString (juce::var (script.get()), true)));

        where.writeSettings (PlivennaHome::localDevelopmentSettings());
        return std::make_unique<PlivennaProcess> (where, PlivennaProcess::WebService::faultServer, PlivennaProcess::Program::plivenna,
                                                  juce::StringArray { "--script", scriptFile.getFullPathName() });
    }

    /** How long a start whose configuration comes at once, here and now, takes from the
        request's arrival at the server to its window: the pace at which this machine builds and
        shows the window, which a busy one stretches many times over. None when it did not show. */
    std::optional<double> windowAfterAnAnsweredConfigurationMs()
    {
        PlivennaHome answeredHome;
        juce::DynamicObject::Ptr answer (new juce::DynamicObject());
        answer->setProperty ("body", juce::File (ZARVO_APP_STANDIN).getSiblingFile ("data").getChildFile ("config.json").loadFileAsString());
        const auto answered = startWithTheConfigurationAnswered (answeredHome, answer);
        EXPECT_TRUE (answered->hasStarted());

        const auto windowAtMs = whenTheWindowShows (*answered);
        const auto request = getTheConfigurationRequest (*answered);
        EXPECT_TRUE (request.hasProperty ("at")) << juce::JSON::toString (request);

        if (! windowAtMs.has_value() || ! request.hasProperty ("at"))
            return std::nullopt;

        return *windowAtMs - (double) request["at"] * 1000.0;
    }

    /** The fault server's record of the program's first request once the program has ended;
        void unless that was the configuration's. */
    static juce::var getTheConfigurationRequest (const PlivennaProcess& process)
    {
        const auto requests = process.getStandInRequests();
        const auto request = requests.isArray() ? requests[0] : juce::var();
        EXPECT_EQ (request["path"].toString(), juce::String (MyZarvoApi::apiPath) + "config") << juce::JSON::toString (requests);
        return request["path"].toString() == juce::String (MyZarvoApi::apiPath) + "config" ? request : juce::var();
    }

    void logIn (unsigned long window, const juce::String& user, const juce::String& password)
    {
        const auto origin = x.getBounds (window)->getPosition();
        const auto layout = layOutLoginScreen (true);

        x.click (origin + layout.username.getCentre());
        x.type (user);
        x.click (origin + layout.password.getCentre());
        x.type (password);
        x.pressReturn();
    }

    ScopedEnvironment noSessionBus { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-no-bus" };
    PlivennaHome home;
    XSession x;
};
} // namespace

TEST_F (PlivennaProgram, LogsInWithTheDemoAccount)
{
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    PlivennaProcess process (home, PlivennaProcess::WebService::standIn);
    ASSERT_TRUE (process.hasStarted());

    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();
    EXPECT_EQ (x.getBounds (window)->getWidth(), 1200);
    EXPECT_EQ (x.getBounds (window)->getHeight(), 800);
    EXPECT_TRUE (home.getLogText().contains ("Plivenna Log - " + ProgramVersion::withBuildNumber()));

    x.saveScreenshotOncePainted (getPictureFolder().getChildFile ("login-screen.png"), *x.getBounds (window));

    logIn (window, "demo", "demo-password");
    ASSERT_TRUE (waitUntil ([&] { return home.getLogText().contains ("Login success: "); })) << home.getLogText();

    // The main view replaces the login screen: its browser starts.
    EXPECT_TRUE (waitUntil ([&] { return home.findProcessesOfThisHome().joinIntoString (" ").contains ("PlivennaWebView"); }))
        << home.findProcessesOfThisHome().joinIntoString (", ");
    x.saveScreenshotOncePainted (getPictureFolder().getChildFile ("first-scan-panel.png"), *x.getBounds (window));

    EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();

    // The configuration of the local root was stored, and the demo account logged in there.
    const auto settings = home.readSettings();
    EXPECT_TRUE (settings->getValue ("config").contains ("/help/plivenna/"));
    EXPECT_TRUE (settings->getValue ("windowSettings").isNotEmpty());

    juce::StringArray routes;
    const auto requests = process.getStandInRequests();
    ASSERT_TRUE (requests.isArray());

    for (auto& request : *requests.getArray())
        routes.add (request["method"].toString() + " " + request["path"].toString());

    EXPECT_TRUE (routes.contains ("GET /myzarvo/api/v0/config")) << routes.joinIntoString (", ");
    EXPECT_TRUE (routes.contains ("POST /myzarvo/api/v0/login")) << routes.joinIntoString (", ");
}

TEST_F (PlivennaProgram, AConfigurationAnswerThatTricklesKeepsTheWindowNoLongerThanItsTimeOut)
{
    // A valid configuration, 20 kB long, sent at 150 bytes a second: over two minutes whole.
    auto config = juce::JSON::parse (juce::File (ZARVO_APP_STANDIN).getSiblingFile ("data").getChildFile ("config.json"));
    ASSERT_TRUE (config.isObject());
    config.getDynamicObject()->setProperty ("pad", juce::String::repeatedString ("p", 20000));

    juce::DynamicObject::Ptr trickle (new juce::DynamicObject());
    trickle->setProperty ("mode", "trickle");
    trickle->setProperty ("rate", 150);
    trickle->setProperty ("body", juce::JSON::toString (config, true));

    // Building and painting the window after the hang-up go at the machine's pace, which a start
    // answered at once, here and now, measures.
    const auto windowAfterAnswerMs = windowAfterAnAnsweredConfigurationMs();
    ASSERT_TRUE (windowAfterAnswerMs.has_value());

    const auto process = startWithTheConfigurationAnswered (home, trickle);
    ASSERT_TRUE (process->hasStarted());

    const auto windowAtMs = whenTheWindowShows (*process);
    ASSERT_TRUE (windowAtMs.has_value());

    // Timed on the server's clock, from the request's arrival to the program's hang-up: the
    // wait that the time-out bounds. Starting the program before the request, and building and
    // painting the window after it, go at the machine's pace (a busy one stretches them many
    // times over) and are the start's own figures (PlivennaStartBenchmark).
    const auto request = getTheConfigurationRequest (*process);
    ASSERT_TRUE (request.hasProperty ("at") && request.hasProperty ("ended")) << juce::JSON::toString (request);

    const auto arrivedMs = (double) request["at"] * 1000.0, endedMs = (double) request["ended"] * 1000.0;
    const auto windowAfterHangUpMs = *windowAtMs - endedMs;
    RecordProperty ("answerHeldMs", juce::String (juce::roundToInt (endedMs - arrivedMs)).toStdString());
    RecordProperty ("windowAfterAnswerMs", juce::String (juce::roundToInt (*windowAfterAnswerMs)).toStdString());
    RecordProperty ("windowAfterHangUpMs", juce::String (juce::roundToInt (windowAfterHangUpMs)).toStdString());

    // The time-out, and the server's next writes of the trickle, which notice the hang-up.
    EXPECT_LE (endedMs - arrivedMs, MyZarvoApi::configTimeoutMs + 1000);

    // Then the window at up to half the answered start's pace, and a second: a program that
    // hangs up on time and then still keeps its window fails.
    EXPECT_LE (windowAfterHangUpMs, 2 * *windowAfterAnswerMs + 1000)
        << "the answered start showed its window " << *windowAfterAnswerMs << " ms after the request";
}

TEST_F (PlivennaProgram, AConfigurationWhoseNameIsNeverLookedUpKeepsTheWindowNoLongerThanItsTimeOut)
{
    // A look-up that is given up shows the name server nothing, so the window is timed from the
    // look-up's arrival there, on its clock (the same monotonic one), not from the start. After
    // the time-out the window is built and shown at the machine's pace, which a busy machine
    // stretches many times over: a start whose configuration comes at once, here and now,
    // says how long that takes, from the request's arrival at the server to its window.
    const auto windowAfterAnswer = windowAfterAnAnsweredConfigurationMs();
    ASSERT_TRUE (windowAfterAnswer.has_value());
    const auto windowAfterAnswerMs = *windowAfterAnswer;

    // The local root refuses at once; the look-up of the web site's name never answers (it
    // would give up after a minute).
    const ScopedEnvironment silentResolver { "ZARVO_APP_SILENT_RESOLVER", "1" };
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    PlivennaProcess process (home, PlivennaProcess::WebService::none);
    ASSERT_TRUE (process.hasStarted());

    const auto windowAtMs = whenTheWindowShows (process);
    ASSERT_TRUE (windowAtMs.has_value());

    const auto asked = process.getRunFolder().getChildFile ("names-asked").loadFileAsString();
    std::optional<double> askedAtMs;

    for (const auto& line : juce::StringArray::fromLines (asked))
        if (! askedAtMs.has_value() && line.fromFirstOccurrenceOf (" ", false, false) == MyZarvoApi::webHost)
            askedAtMs = line.upToFirstOccurrenceOf (" ", false, false).getDoubleValue() * 1000.0;

    ASSERT_TRUE (askedAtMs.has_value()) << asked;
    const auto windowAfterLookUpMs = *windowAtMs - *askedAtMs;
    RecordProperty ("windowAfterAnswerMs", juce::String (juce::roundToInt (windowAfterAnswerMs)).toStdString());
    RecordProperty ("windowAfterLookUpMs", juce::String (juce::roundToInt (windowAfterLookUpMs)).toStdString());

    // The time-out, then the window at up to half the answered start's pace, and a second: a
    // wait that overruns the time-out by more than that start's time to its window and a
    // second fails.
    EXPECT_LE (windowAfterLookUpMs, MyZarvoApi::configTimeoutMs + 2 * windowAfterAnswerMs + 1000)
        << "the answered start showed its window " << windowAfterAnswerMs << " ms after the request";
}

TEST_F (PlivennaProgram, WithoutWebServiceTheLoginShowsTheConnectionMessageAndTheWindowStaysResponsive)
{
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    PlivennaProcess process (home, PlivennaProcess::WebService::none, PlivennaProcess::Program::underTest);
    PlivennaDriver driver (x, process.getRemoteFolder());

    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();

    logIn (window, "demo", "demo-password");

    const auto message = driver.waitFor (ComponentQuery::withId (LoginComponent::errorId)
                                             .where ([] (const juce::var& label) { return label["text"].toString().isNotEmpty(); }));
    ASSERT_TRUE (message.isObject()) << driver.describe();
    EXPECT_EQ (message["text"].toString(), "Failed to open a connection to the Zarvo server, check your internet connection.");
    x.saveScreenshot (getPictureFolder().getChildFile ("login-without-web-service.png"));

    // Still the login screen, and it answers the close request.
    EXPECT_TRUE (driver.find (ComponentQuery::withText ("Login").ofType ("TextButton")).isObject());
    EXPECT_FALSE (driver.find (ComponentQuery::withText ("Scan Plugins")).isObject());

    EXPECT_EQ (close (process, window), std::optional<int> (0));
    EXPECT_FALSE (home.getLogText().contains ("Login success: "));
    EXPECT_EQ (home.readSettings()->getValue ("config"), "");
}

TEST_F (PlivennaProgram, ASecondStartOnTheSameSettingsIsRefused)
{
    PlivennaProcess first (home, PlivennaProcess::WebService::none);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << first.getStandardError() << x.getWindowTitles().joinIntoString ("|");

    // The running program answers it (under a window manager, its window comes to the front:
    // see PlivennaUnderWindowManager), and it ends.
    PlivennaProcess second (home, PlivennaProcess::WebService::none);
    EXPECT_EQ (second.waitForExit (waitMs), std::optional<int> (0));
    EXPECT_TRUE (second.getStandardError().contains ("already running")) << second.getStandardError();

    // Another settings folder is another program's business.
    PlivennaHome otherHome;
    PlivennaProcess other (otherHome, PlivennaProcess::WebService::none);
    EXPECT_TRUE (waitUntil ([&] { return otherHome.getLogText().isNotEmpty(); }));

    EXPECT_EQ (close (first, window), std::optional<int> (0));

    const auto otherWindow = waitForWindow();
    ASSERT_NE (otherWindow, 0u);
    EXPECT_EQ (close (other, otherWindow), std::optional<int> (0));
    EXPECT_EQ (otherHome.findProcessesOfThisHome(), juce::StringArray());
}

TEST_F (PlivennaProgram, TheWindowComesBackWhereItWas)
{
    const juce::Point<int> placed (137, 91);

    {
        PlivennaProcess process (home, PlivennaProcess::WebService::none);
        const auto window = waitForWindow();
        ASSERT_NE (window, 0u) << process.getStandardError();

        // First start: centred on the screen it runs on (where no panel takes a part of it).
        const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (screen, nullptr);
        const auto expectedCentre = screen->userArea.getCentre();
        EXPECT_EQ (x.getBounds (window)->getCentre(), expectedCentre) << "on a screen of " << screen->totalArea.toString();

        x.move (window, placed);
        ASSERT_TRUE (waitUntil ([&] { return x.getBounds (window)->getPosition() == placed; }));
        EXPECT_EQ (close (process, window), std::optional<int> (0));
    }

    PlivennaProcess again (home, PlivennaProcess::WebService::none);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u);
    EXPECT_TRUE (waitUntil ([&] { return x.getBounds (window)->getPosition() == placed; }))
        << x.getBounds (window)->toString();
    EXPECT_EQ (close (again, window), std::optional<int> (0));
}

TEST_F (PlivennaProgram, ASettingsFileThatCannotBeReadIsKeptAndTheUserToldOnce)
{
    // A settings file cut short inside a character, as a full disk or a crash may leave it.
    const std::string cut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                            "  <VALUE name=\"pluginFormatFilter\" val=\"Synth\xc3";
    const auto settingsFile = home.getDataFolder().getChildFile ("Plivenna.settings");
    ASSERT_TRUE (home.getDataFolder().createDirectory().wasOk());
    ASSERT_TRUE (settingsFile.replaceWithData (cut.data(), cut.size()));
    const auto kept = settingsFile.getSiblingFile ("Plivenna.settings.unreadable");

    {
        PlivennaProcess process (home, PlivennaProcess::WebService::none);
        const auto window = waitForWindow();
        ASSERT_NE (window, 0u) << process.getStandardError();

        // Told over the window, once it is up.
        unsigned long box = 0;
        ASSERT_TRUE (waitUntil ([&] { return (box = x.findWindow ("Error")) != 0; })) << x.getWindowTitles().joinIntoString ("|");
        x.saveScreenshotOncePainted (getPictureFolder().getChildFile ("unreadable-settings.png"), *x.getBounds (box));
        x.pressReturn();
        EXPECT_TRUE (waitUntil ([&] { return x.findWindow ("Error") == 0; }));

        EXPECT_EQ (close (process, window), std::optional<int> (0));
        EXPECT_TRUE (home.getLogText().contains ("is not read")) << home.getLogText();
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (kept.loadFileAsData (bytes));
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), cut);

    // The next start has nothing to tell: the main window comes up alone.
    PlivennaProcess again (home, PlivennaProcess::WebService::none);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u);
    EXPECT_EQ (x.findWindow ("Error"), 0u) << x.getWindowTitles().joinIntoString ("|");
    EXPECT_EQ (close (again, window), std::optional<int> (0));
    juce::MemoryBlock keptAfter;
    EXPECT_TRUE (kept.loadFileAsData (keptAfter));
    EXPECT_EQ (keptAfter, bytes);
}

TEST_F (PlivennaProgram, AQuitSignalWhileTheBoxOfAnUnusableSettingsFolderIsUpEndsItAsItsOKDoes)
{
    // A settings folder that the program may not write in (another user's, or on a read-only
    // disk): held by its permissions, root or not.
    const auto folder = home.getDataFolder().getFullPathName();
    ASSERT_EQ (::chmod (folder.toRawUTF8(), 0500), 0);

    std::unique_ptr<PlivennaProcess> process;
    const auto dropped = runWithoutAccessOverride ([&]
    {
        process = std::make_unique<PlivennaProcess> (home, PlivennaProcess::WebService::none, PlivennaProcess::Program::underTest);
    });
    ASSERT_EQ (dropped, "");

    PlivennaDriver driver (x, process->getRemoteFolder());
    const auto box = driver.waitFor (ComponentQuery::ofTypeOnly ("AlertWindow"));
    ASSERT_TRUE (box.isObject()) << driver.describe() << process->getStandardError();
    EXPECT_TRUE (ComponentQuery::getTexts (box).joinIntoString (" ").contains ("Permission denied")) << driver.describe();

    const auto pid = home.findProgramPid (PlivennaProcess::getProgram (PlivennaProcess::Program::underTest).getFileName());
    ASSERT_TRUE (pid.isNotEmpty()) << home.findProcessesOfThisHome().joinIntoString (", ");
    ASSERT_EQ (::kill ((pid_t) pid.getIntValue(), SIGTERM), 0);

    // As "OK" ends it: the start failed.
    EXPECT_EQ (process->waitForExit (waitMs), std::optional<int> (1)) << process->getStandardError();
    EXPECT_TRUE (process->getStandardError().contains ("Permission denied")) << process->getStandardError();
    ::chmod (folder.toRawUTF8(), 0700);
}

namespace
{
/** A display that the program is given and cannot use. */
struct UnusableDisplayCase
{
    const char* name;
    std::optional<std::string> display;     // none: DISPLAY is not set
    bool neverAnswers;                      // ":7" takes the connection, and never answers
    const char* told;
};

void PrintTo (const UnusableDisplayCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlivennaWithoutDisplay : public testing::TestWithParam<UnusableDisplayCase>
{
};

/** Takes the first connection that a listening socket gets and times it, from its arrival to
    its client's hang-up, on a thread of its own; gives up after `waitMs` either way. */
class FirstConnection final
{
public:
    explicit FirstConnection (int listener)
        : watcher ([this, listener]
          {
              pollfd waiting { listener, POLLIN, 0 };

              if (::poll (&waiting, 1, waitMs) != 1)
                  return;

              const auto connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

              if (connection < 0)
                  return;

              arrivedMs = juce::Time::getMillisecondCounterHiRes();
              pollfd open { connection, POLLIN, 0 };
              char buffer[512];

              while (::poll (&open, 1, waitMs) == 1 && ::read (connection, buffer, sizeof (buffer)) > 0)
              {
              }

              hungUpMs = juce::Time::getMillisecondCounterHiRes();
              ::close (connection);
          })
    {
    }

    /** How long the client held the connection, once it has hung up. */
    std::optional<double> getHeldMs()
    {
        if (watcher.joinable())
            watcher.join();

        if (arrivedMs < 0 || hungUpMs < 0)
            return std::nullopt;

        return hungUpMs - arrivedMs;
    }

    ~FirstConnection()
    {
        getHeldMs();
    }

private:
    // Before the thread, which starts as it is made and writes them.
    double arrivedMs = -1, hungUpMs = -1;
    std::thread watcher;
};
} // namespace

TEST_P (PlivennaWithoutDisplay, SaysThatItCannotOpenTheDisplayAndEndsBeforeAnythingElse)
{
    if (! juce::File ("/tmp/.X11-unix").isDirectory())
        GTEST_SKIP() << "this machine has no /tmp/.X11-unix to stand in for";

    // The program's /tmp/.X11-unix, in its own mount namespace: no display of this machine,
    // and display 7 only when it is the one that never answers. Over the network, its private
    // loopback has nothing on 6007 either.
    TemporaryFolder sockets;
    const auto socketFile = sockets.getFolder().getChildFile ("X7").getFullPathName().toStdString();
    int listener = -1;

    if (GetParam().neverAnswers)
    {
        listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", socketFile.c_str());
        ASSERT_EQ (::bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ASSERT_EQ (::listen (listener, 8), 0);
    }

    const ScopedEnvironment socketFolder ("ZARVO_APP_X11_SOCKETS", sockets.getFolder().getFullPathName());
    // Set byte for byte after the scoped one has noted the old value: a name that is not
    // UTF-8 would not survive a juce::String.
    const ScopedEnvironment display ("DISPLAY", std::nullopt);

    if (GetParam().display.has_value())
        ::setenv ("DISPLAY", GetParam().display->c_str(), 1);

    PlivennaHome home;
    std::optional<int> exitCode;
    juce::String told;
    std::optional<FirstConnection> connection;

    if (listener >= 0)
        connection.emplace (listener);

    {
        PlivennaProcess process (home, PlivennaProcess::WebService::none);
        ASSERT_TRUE (process.hasStarted());
        exitCode = process.waitForExit (waitMs);
        told = process.getStandardError();
    }

    const auto heldMs = connection.has_value() ? connection->getHeldMs() : std::nullopt;

    // JUCE's recursive delete leaves a socket file, and with it the folder.
    if (listener >= 0)
    {
        ::close (listener);
        ::unlink (socketFile.c_str());
    }

    // The program's wait for an answer is timed from its connection to its end, which hangs
    // up: how long a busy machine takes to start it is not the program's to bound.
    if (GetParam().neverAnswers)
    {
        ASSERT_TRUE (heldMs.has_value()) << told;
        RecordProperty ("connectionHeldMs", juce::String (juce::roundToInt (*heldMs)).toStdString());
        EXPECT_LE (*heldMs, DisplayCheck::answerWaitMs + 1000) << told;
    }

    EXPECT_EQ (exitCode, std::optional<int> (1)) << told;
    EXPECT_TRUE (told.contains (juce::String::fromUTF8 (GetParam().told))) << told;

    // Before anything else: no lock, no log, no settings.
    EXPECT_EQ (home.getDataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (home.findProcessesOfThisHome(), juce::StringArray());
}

INSTANTIATE_TEST_SUITE_P (Displays, PlivennaWithoutDisplay,
                          testing::Values (UnusableDisplayCase { "NotSet", std::nullopt, false,
                                                                 "Plivenna cannot open a display: DISPLAY is not set." },
                                           UnusableDisplayCase { "NobodyServesIt", ":7", false,
                                                                 "Plivenna cannot open the display \":7\": no X server answers there" },
                                           UnusableDisplayCase { "NobodyServesItOverTheNetwork", "127.0.0.1:7", false,
                                                                 "Plivenna cannot open the display \"127.0.0.1:7\": no X server answers there" },
                                           UnusableDisplayCase { "ItNeverAnswers", ":7", true,
                                                                 "Plivenna cannot open the display \":7\": it gave no answer within 10 seconds." },
                                           // The user's text as it is: bytes that are not UTF-8 are shown as U+FFFD.
                                           UnusableDisplayCase { "ItsNameIsNotText", ":7\xff\xc3", false,
                                                                 "Plivenna cannot open the display \":7\xef\xbf\xbd\xef\xbf\xbd\"" }),
                          [] (const testing::TestParamInfo<UnusableDisplayCase>& info) { return std::string (info.param.name); });

namespace
{
/** A display on this machine's loopback that takes the connection and never answers. */
class SilentDisplay final
{
public:
    SilentDisplay()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (::bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0
            && ::listen (listener, 8) == 0
            && ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) == 0
            && ntohs (address.sin_port) > 6000)
            name = "127.0.0.1:" + juce::String ((int) ntohs (address.sin_port) - 6000);
    }

    ~SilentDisplay()                          { ::close (listener); }

    /** Its name for DISPLAY; empty when it could not listen. */
    const juce::String& getName() const       { return name; }

private:
    int listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    juce::String name;
};

/** scripts/demo.sh as a user starts it, on a display, in a session of its own. Its set-up and
    build start with "bash": here that only records them in the folder's "bash-calls" (the set-up
    ends with `setupStatus`). `commands` (a name and its script) come first on PATH. The profile
    and the build folder lie in the folder, where the build script runs; with a `profile` of its
    own the demo runs on this build instead (its build script ends at once), in a private network
    namespace, where its stand-in has port 80 to itself. */
class DemoRun final
{
public:
    DemoRun (const TemporaryFolder& folder, const juce::String& display, int setupStatus,
             const std::map<juce::String, juce::String>& commands = {}, const juce::File& profile = {})
        : calls (folder / "bash-calls")
    {
        const auto onThisBuild = profile != juce::File();
        const auto bin = folder / "bin";
        auto scripts = commands;
        scripts["bash"] = "#!/bin/sh\ncase \"$1\" in\n"
                          "    scripts/setup.sh) echo \"$*\" >> '" + calls.getFullPathName() + "'; exit " + juce::String (setupStatus) + " ;;\n"
                          "    scripts/build.sh) echo \"$*\" >> '" + calls.getFullPathName() + "'" + (onThisBuild ? "; exit 0" : "") + " ;;\n"
                          "esac\nexec /bin/bash \"$@\"\n";

        for (const auto& [name, text] : scripts)
        {
            const auto file = bin.getChildFile (name);
            EXPECT_TRUE (file.create().wasOk() && file.replaceWithText (text, false, false, "\n") && file.setExecutePermission (true)) << name;
        }

        const ScopedEnvironment path ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));
        const ScopedEnvironment displayVariable ("DISPLAY", display);
        // No session bus: nothing of the user's keyring is read or written.
        const ScopedEnvironment noSessionBus ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-no-bus");
        const ScopedEnvironment profileVariable ("ZARVO_DEMO_PROFILE", (onThisBuild ? profile : folder / "profile").getFullPathName());
        const ScopedEnvironment buildFolder ("ZARVO_BUILD_DIR", onThisBuild ? juce::String (ZARVO_APP_BUILD_DIR) : (folder / "build").getFullPathName());

        // The shell that starts it is the demo's process: it says its number first.
        juce::StringArray command { "setsid" };

        if (onThisBuild)
            command.addArray ({ "unshare", "--net" });

        // Its output goes to a file: a pipe would stay open while anything it started runs.
        command.addArray ({ "sh", "-c", juce::String (onThisBuild ? "ip link set lo up && " : "")
                                            + "echo $$ > '" + pidFile.getFullPathName() + "' && exec /bin/bash \"$0\" > '"
                                            + outputFile.getFullPathName() + "' 2>&1",
                            ZARVO_APP_DEMO_SCRIPT });
        EXPECT_TRUE (demo.start (command, 0));
    }

    /** Whatever is left of it: what the demo started runs in its process group. */
    ~DemoRun()
    {
        if (const auto pid = getPid(); pid > 0)
            ::kill (-pid, SIGKILL);
    }

    /** Waits for its end; then its output and exit code are known. */
    void waitForEnd()
    {
        EXPECT_TRUE (demo.waitForProcessToFinish (waitMs)) << outputFile.loadFileAsString();
        output = outputFile.loadFileAsString();
        exitCode = (int) demo.getExitCode();
    }

    /** The demo's process, which leads its process group; 0 before it runs. */
    pid_t getPid() const    { return (pid_t) pidFile.loadFileAsString().getIntValue(); }

    juce::ChildProcess demo;
    juce::File calls, pidFile { calls.getSiblingFile ("demo-pid") }, outputFile { calls.getSiblingFile ("demo-output") };
    juce::String output;
    int exitCode = -1;
};
} // namespace

TEST (PlivennaDemo, SaysThatTheDisplayDoesNotAnswerBeforeItSetsUpAnything)
{
    const SilentDisplay display;
    ASSERT_NE (display.getName(), "");

    TemporaryFolder folder;
    DemoRun demo (folder, display.getName(), 97);
    demo.waitForEnd();

    EXPECT_EQ (demo.exitCode, 1) << demo.output;
    EXPECT_TRUE (demo.output.contains ("The display " + display.getName() + " does not answer")) << demo.output;
    EXPECT_FALSE (demo.calls.exists()) << demo.calls.loadFileAsString();
    EXPECT_FALSE ((folder / "profile").exists());
}

// A SIGTERM to the demo's process ended the demo and its stand-in, but left Plivenna (and with
// it, after a login, its browser) running.
TEST (PlivennaDemo, AQuitSignalToTheDemoEndsEverythingThatItStarted)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    XSession x;
    ASSERT_TRUE (x.isOpen());

    const struct
    {
        const char* what;
        int signalNumber;
        bool toTheGroup;
    } cases[] = {
        { "SIGTERM to the demo's process", SIGTERM, false },
        { "Ctrl+C in its terminal", SIGINT, true },
        { "its terminal closed", SIGHUP, true },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        PlivennaHome profile;
        DemoRun demo (folder, juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}), 0, {}, profile.getHome());
        ASSERT_TRUE (waitUntil ([&] { return x.findWindow (windowTitle) != 0; })) << c.what << ": " << demo.calls.loadFileAsString() << profile.getLogText();
        ASSERT_TRUE (waitUntil ([&] { return profile.getHome().getChildFile ("standin.log").loadFileAsString().contains ("GET /myzarvo/api/v0/config"); }))
            << c.what;

        // The plug-in that crashes on its first load only notes it in the profile: the one beside
        // it in the build folder made the tests' copies of it load at once.
        const auto plivenna = profile.findProgramPid ("Plivenna");
        std::ifstream environment ("/proc/" + plivenna.toStdString() + "/environ");
        const std::string entries { std::istreambuf_iterator<char> (environment), {} };
        EXPECT_NE (entries.find ("ZARVO_FIXTURE_MARKER=" + profile.getHome().getFullPathName().toStdString() + "/"), std::string::npos)
            << c.what << ": Plivenna " << plivenna;

        const auto demoPid = demo.getPid();
        ASSERT_GT (demoPid, 0) << c.what;
        ASSERT_EQ (::kill (c.toTheGroup ? -demoPid : demoPid, c.signalNumber), 0) << c.what;
        demo.waitForEnd();

        // Plivenna quits as its window's close does; nothing of the demo is left, the stand-in
        // in the demo's process group included.
        const auto isLeft = [&] { return ! profile.findProcessesOfThisHome().isEmpty() || ::kill (-demoPid, 0) == 0; };
        EXPECT_TRUE (waitUntil ([&] { return ! isLeft(); }, 20000))
            << c.what << ", left running: " << profile.findProcessesOfThisHome().joinIntoString (", ") << "\n" << demo.output;
        EXPECT_TRUE (profile.readSettings()->getValue ("windowSettings").isNotEmpty()) << c.what;

        for (const auto& process : profile.findProcessesOfThisHome())
            ::kill ((pid_t) process.getIntValue(), SIGKILL);
    }
}

// The demo built everything, the tests and their programs included, before it showed a window.
TEST (PlivennaDemo, BuildsOnlyTheProgramsAndThePluginsThatItsProfileScans)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    if (juce::String (ZARVO_APP_NINJA).isEmpty())
        GTEST_SKIP() << "the build folder is not Ninja's, whose build graph the test reads";

    // cmake says how it was called; the build ends there.
    TemporaryFolder folder;
    const auto cmakeCalls = folder / "cmake-calls";
    DemoRun demo (folder, juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}), 0,
                  { { "cmake", "#!/bin/sh\necho \"$*\" >> '" + cmakeCalls.getFullPathName() + "'\n"
                               "case \"$1\" in --build) exit 97 ;; esac\n" } });
    demo.waitForEnd();
    ASSERT_EQ (demo.exitCode, 97) << demo.output << cmakeCalls.loadFileAsString();

    juce::StringArray build;

    for (const auto& line : juce::StringArray::fromLines (cmakeCalls.loadFileAsString()))
        if (line.startsWith ("--build "))
            build.addTokens (line, " ", {});

    const auto targetsAt = build.indexOf ("--target");
    ASSERT_GE (targetsAt, 0) << "it builds everything: cmake " << build.joinIntoString (" ");
    const juce::StringArray targets (build.begin() + targetsAt + 1, build.size() - targetsAt - 1);
    ASSERT_FALSE (targets.isEmpty());

    // What building them takes in this build: every program and module linked, by its file
    // in the build folder.
    const auto linked = [] (const juce::StringArray& buildTargets)
    {
        juce::ChildProcess ninja;
        juce::StringArray arguments { ZARVO_APP_NINJA, "-C", ZARVO_APP_BUILD_DIR, "-t", "commands" };
        arguments.addArray (buildTargets);
        EXPECT_TRUE (ninja.start (arguments));
        const auto commands = ninja.readAllProcessOutput();
        EXPECT_TRUE (ninja.waitForProcessToFinish (waitMs)) << commands;
        EXPECT_EQ (ninja.getExitCode(), 0u) << commands;

        std::set<juce::String> files;

        for (auto rest = commands; rest.contains (" -o ");)
        {
            rest = rest.fromFirstOccurrenceOf (" -o ", false, false);
            const auto file = rest.startsWithChar ('"') ? rest.substring (1).upToFirstOccurrenceOf ("\"", false, false)
                                                        : rest.upToFirstOccurrenceOf (" ", false, false);

            if (! file.endsWith (".o"))
                files.insert (file);
        }

        return files;
    };

    const auto built = linked (targets);
    const juce::StringArray scannedFolders { "tests/fixtures/juceplugins/", "fixtures/vst3/", "tests/fixtures/clap/modules/" };
    const auto isScanned = [&] (const juce::String& file)
    {
        return std::any_of (scannedFolders.begin(), scannedFolders.end(), [&] (const auto& f) { return file.startsWith (f); });
    };

    for (const auto* program : { "bin/Plivenna", "bin/ZarvoPluginScanner", "bin/PlivennaWebView", "bin/PlivennaDemoProfile" })
        EXPECT_EQ (built.count (program), 1u) << program;

    for (const auto& file : built)
        EXPECT_TRUE (file.startsWith ("bin/") || isScanned (file)) << "the demo runs no " << file;

    // Every plug-in of the folders that its profile scans.
    for (const auto& file : linked ({}))
    {
        if (isScanned (file))
        {
            EXPECT_EQ (built.count (file), 1u) << file;
        }
    }
}

// Under load a python3 that starts slowly (a pyenv shim) took the display's 10 s, and the demo
// said that a working display did not answer.
TEST (PlivennaDemo, TheDisplaysTimeStartsWithItsCheckNotWithPython)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    const SilentDisplay silent;
    ASSERT_NE (silent.getName(), "");
    const std::map<juce::String, juce::String> slowPython { { "python3", "#!/bin/sh\nsleep 12\nexec '" ZARVO_APP_PYTHON3 "' \"$@\"\n" } };

    const struct
    {
        juce::String display;
        bool answers;
    } cases[] = {
        { juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}), true },
        // The display's own 10 s still bound the check.
        { silent.getName(), false },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        DemoRun demo (folder, c.display, 97, slowPython);
        demo.waitForEnd();

        EXPECT_EQ (demo.output.contains ("does not answer"), ! c.answers) << c.display << ": " << demo.output;
        EXPECT_EQ (demo.calls.loadFileAsString().startsWith ("scripts/setup.sh"), c.answers) << c.display << ": " << demo.output;
        EXPECT_EQ (demo.exitCode, c.answers ? 97 : 1) << c.display << ": " << demo.output;
    }
}

TEST (PlivennaTestDisplay, TakesEveryConnectionOfATestOneAfterAnother)
{
    // A window test opens the display again and again (the check that it is reachable, a
    // window manager, its own session, the program): the server is alone with this test, and
    // none of them may come while it resets after the one before has closed.
    ZARVO_SKIP_WITHOUT_DISPLAY();

    for (int connection = 1; connection <= 50; ++connection)
    {
        XSession session;
        ASSERT_TRUE (session.isOpen()) << "connection " << connection;
    }
}

TEST (PlivennaPrivateNetwork, AStepThatFailsEndsTheServersStartedBeforeIt)
{
    // The silent name server starts first; a web site whose files are missing fails before any
    // stand-in starts, and one whose stand-in does not start fails after the local root's.
    const struct
    {
        const char* what;
        bool withFiles;
        int exitCode;
    } cases[] = {
        { "the web site's files missing", false, 96 },
        { "the web site's stand-in not starting", true, 97 },
    };

    const ScopedEnvironment silentResolver { "ZARVO_APP_SILENT_RESOLVER", "1" };

    for (const auto& c : cases)
    {
        PlivennaHome home;
        const auto website = home.getHome().getChildFile ("website");
        ASSERT_TRUE (website.createDirectory().wasOk());

        if (c.withFiles)
        {
            for (const auto& [name, text] : { std::pair<const char*, const char*> { "hosts", "" }, { "ca-certificates.crt", "" },
                                              { "arguments", "--no-such-option\n" } })
                ASSERT_TRUE (website.getChildFile (name).replaceWithText (text));
        }

        PlivennaProcess process (home, PlivennaProcess::WebService::standIn, PlivennaProcess::Program::plivenna, {}, website);
        ASSERT_TRUE (process.hasStarted());
        EXPECT_EQ (process.waitForExit (waitMs), std::optional<int> (c.exitCode)) << c.what << ": " << process.getStandardError();
        const auto left = home.findProcessesOfThisHome();
        EXPECT_TRUE (left.isEmpty()) << c.what << ", left running: " << left.joinIntoString (", ");

        for (const auto& process : left)
            ::kill ((pid_t) process.getIntValue(), SIGKILL);
    }
}
