// The program itself, as a user meets it: build/bin/Plivenna (or its test build, where a test
// reads what the window shows) in a private network namespace with the web service stand-in
// on its local development root, driven through real pointer and key events under Xvfb.

#include "PlivennaDriver.h"
#include "PlivennaProcess.h"
#include "XSession.h"

#include "support/ScopedEnvironment.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include "zarvo/data/ProgramVersion.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/login/LoginComponent.h"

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
        // reach a program that is not listening yet, and a window may be made again while the
        // program starts.
        unsigned long window = 0;

        waitUntil ([&]
        {
            window = x.findWindow (windowTitle);
            const auto bounds = window != 0 ? x.getBounds (window) : std::nullopt;
            return bounds.has_value() && ! bounds->isEmpty() && x.waitUntilPainted (*bounds, 1000)
                && x.findWindow (windowTitle) == window;
        });

        return window;
    }

    /** Closes the window as its close button does and waits for the program's end. */
    std::optional<int> close (PlivennaProcess& process, unsigned long window)
    {
        x.requestClose (window);
        return process.waitForExit (waitMs);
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
