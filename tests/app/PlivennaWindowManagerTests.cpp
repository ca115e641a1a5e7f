// The program's window under a real window manager (openbox), as on a user's desktop: a
// native title bar and borders around it, moves and resizes through the manager. The place
// and size a user leaves come back at the next start, the minimum size holds, and a second
// start brings the running window to the front.

#include "InstanceLock.h"
#include "MyZarvoApplication.h"
#include "PlivennaDriver.h"
#include "PlivennaProcess.h"
#include "WindowManager.h"
#include "XSession.h"

#include "support/ScopedEnvironment.h"
#include "support/WindowTest.h"

#include "zarvo/data/ProgramVersion.h"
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

class PlivennaUnderWindowManager : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        ASSERT_TRUE (PlivennaProcess::getProgram().existsAsFile());
        ASSERT_TRUE (windowManager->isRunning()) << windowManager->getFailure();
        ASSERT_TRUE (x.isOpen());
    }

    void TearDown() override
    {
        if (! IsSkipped())
        {
            EXPECT_TRUE (waitUntil ([&] { return home.findProcessesOfThisHome().isEmpty(); }, 10000))
                << "left running: " << home.findProcessesOfThisHome().joinIntoString (", ");
        }
    }

    /** The program's window once the window manager has framed it and it is drawn. */
    unsigned long waitForWindow()
    {
        return x.waitForDrawnWindow (windowTitle, waitMs,
                                     [this] (unsigned long window) { return windowManager->getFrameExtents (window).has_value(); });
    }

    std::optional<int> close (PlivennaProcess& process, unsigned long window)
    {
        const auto centre = x.getBounds (window)->getCentre();
        x.requestClose (window);

        // As after any input (see XSession::click): a request that the program read into its
        // queue while it waited for an answer of the server waits there for the next event,
        // which a small move of the pointer over the window is.
        juce::Thread::sleep (50);
        x.moveMouse (centre);
        x.moveMouse (centre.translated (1, 0));
        return process.waitForExit (waitMs);
    }

    juce::String describe (unsigned long window) const
    {
        const auto bounds = x.getBounds (window);
        const auto frame = windowManager->getFrameBounds (window);
        return "content " + (bounds ? bounds->toString() : juce::String ("none"))
               + ", with its frame " + (frame ? frame->toString() : juce::String ("none"));
    }

    ScopedEnvironment noSessionBus { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-no-bus" };
    PlivennaHome home;
    // Before the program starts and after it has ended.
    std::unique_ptr<WindowManager> windowManager = isDisplayReachable() ? std::make_unique<WindowManager>() : nullptr;
    XSession x;
};
} // namespace

TEST_F (PlivennaUnderWindowManager, ThePlaceAndSizeAUserLeavesComeBackAtEveryStart)
{
    juce::Rectangle<int> left;
    juce::String stored;

    {
        PlivennaProcess process (home, PlivennaProcess::WebService::none);
        const auto window = waitForWindow();
        ASSERT_NE (window, 0u) << process.getStandardError() << x.getWindowTitles().joinIntoString ("|");

        // Moved and made larger, as a user does by dragging the title bar and a corner; within
        // the smallest screen the tests run on (1600 x 900), frame included, as a window
        // manager keeps a window that it places.
        windowManager->moveAndResize (window, { 150, 60, 1100, 810 });
        ASSERT_TRUE (waitUntil ([&] { return x.getBounds (window)->getWidth() == 1100 && x.getBounds (window)->getHeight() == 810
                                          && x.getBounds (window)->getX() >= 150; }, 20000)) << describe (window);

        left = *x.getBounds (window);
        EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
        stored = home.readSettings()->getValue ("windowSettings");
        ASSERT_TRUE (stored.isNotEmpty());
    }

    for (int restart = 1; restart <= 5; ++restart)
    {
        SCOPED_TRACE ("restart " + juce::String (restart).toStdString());
        PlivennaProcess process (home, PlivennaProcess::WebService::none);
        const auto window = waitForWindow();
        ASSERT_NE (window, 0u) << process.getStandardError();

        EXPECT_TRUE (waitUntil ([&] { return x.getBounds (window) == left; }, 20000))
            << describe (window) << ", left at " << left.toString();

        x.saveScreenshot (getPictureFolder().getChildFile ("restart-under-window-manager.png"));
        EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
        EXPECT_EQ (home.readSettings()->getValue ("windowSettings"), stored);
    }
}

TEST_F (PlivennaUnderWindowManager, AFirstStartShowsOnlyItsWindowCentredOnTheScreen)
{
    // Where the program's window stands depends on when the window manager gets to what the
    // start asks of it: starts one after another, each the first on a home of its own (no
    // stored place).
    constexpr int starts = 10;
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    for (int start = 1; start <= starts; ++start)
    {
        SCOPED_TRACE ("start " + juce::String (start).toStdString());
        PlivennaHome firstHome;
        const auto framedBefore = windowManager->getFramedWindows().size();
        PlivennaProcess process (firstHome, PlivennaProcess::WebService::none);
        const auto window = waitForWindow();
        ASSERT_NE (window, 0u) << process.getStandardError();

        // Centred as the window manager framed it: the frame's middle is the screen's, give or
        // take the frame's own sides (the title bar above, a border below).
        const auto isCentred = [&]
        {
            const auto frame = windowManager->getFrameBounds (window);
            const auto extents = windowManager->getFrameExtents (window);
            const auto offset = frame ? frame->getCentre() - screen.getCentre() : juce::Point<int>();
            return frame && extents && std::abs (offset.x) <= extents->getLeftAndRight() && std::abs (offset.y) <= extents->getTopAndBottom();
        };

        EXPECT_TRUE (waitUntil (isCentred, 10000)) << describe (window) << ", the screen " << screen.toString();

        // The window it shows is the only one that the start put on the screen (none before
        // it, at the screen's top left, that went again), and the one the user works in.
        const auto framed = windowManager->getFramedWindows();
        EXPECT_EQ (std::vector<unsigned long> (framed.begin() + (long) framedBefore, framed.end()), std::vector<unsigned long> { window });
        EXPECT_TRUE (waitUntil ([&] { return windowManager->getActiveWindow() == window; }, 10000))
            << "active: " << windowManager->getActiveWindow() << ", the program's window: " << window;

        if (start == 1)
            x.saveScreenshot (getPictureFolder().getChildFile ("first-start-under-window-manager.png"));

        EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
        EXPECT_TRUE (waitUntil ([&] { return firstHome.findProcessesOfThisHome().isEmpty(); }, 10000))
            << "left running: " << firstHome.findProcessesOfThisHome().joinIntoString (", ");
    }
}

TEST_F (PlivennaUnderWindowManager, AMoveAndResizeRightAfterAStartStayWhereTheUserPutThem)
{
    juce::Rectangle<int> left;

    {
        PlivennaProcess process (home, PlivennaProcess::WebService::none);
        const auto window = waitForWindow();
        ASSERT_NE (window, 0u) << process.getStandardError();

        windowManager->moveAndResize (window, { 150, 60, 1100, 810 });
        ASSERT_TRUE (waitUntil ([&] { return x.getBounds (window)->getWidth() == 1100 && x.getBounds (window)->getHeight() == 810; }, 20000))
            << describe (window);
        left = *x.getBounds (window);
        EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
    }

    // The next start gives the window the place and size it was left at...
    PlivennaProcess process (home, PlivennaProcess::WebService::none);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();
    ASSERT_TRUE (waitUntil ([&] { return x.getBounds (window) == left; }, 20000)) << describe (window) << ", left at " << left.toString();

    // ...and a second after it showed, the user moves it and makes it smaller through the
    // window manager, as one who gets on at once does.
    juce::Thread::sleep (1000);
    windowManager->moveAndResize (window, { 300, 40, 1000, 800 });
    ASSERT_TRUE (waitUntil ([&] { return x.getBounds (window)->getWidth() == 1000 && x.getBounds (window)->getHeight() == 800
                                      && x.getBounds (window)->getX() >= 300; }, 20000)) << describe (window);
    const auto put = *x.getBounds (window);

    // It stays there, for longer than the start holds a restored place at most.
    EXPECT_FALSE (waitUntil ([&] { return x.getBounds (window) != put; }, MyZarvoApplication::MainWindow::maxHoldMs + 2000))
        << describe (window) << ", put at " << put.toString();
    x.saveScreenshot (getPictureFolder().getChildFile ("moved-right-after-a-start.png"));

    EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
    const auto stored = juce::StringArray::fromTokens (home.readSettings()->getValue ("windowSettings"), false);
    EXPECT_EQ (juce::Rectangle<int> (stored[0].getIntValue(), stored[1].getIntValue(), stored[2].getIntValue(), stored[3].getIntValue()), put)
        << stored.joinIntoString (" ");
}

TEST_F (PlivennaUnderWindowManager, TheWindowIsNeverSmallerThanItsMinimum)
{
    PlivennaProcess process (home, PlivennaProcess::WebService::none);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();

    // A larger size is given as asked: the request itself works.
    windowManager->moveAndResize (window, { 100, 60, 900, 900 });
    ASSERT_TRUE (waitUntil ([&] { return x.getBounds (window)->getWidth() == 900 && x.getBounds (window)->getHeight() == 900; }, 20000))
        << describe (window);

    // Below the minimum, the window, its title bar and borders included, stops at 600 x 800.
    windowManager->moveAndResize (window, { 100, 60, 400, 500 });
    EXPECT_TRUE (waitUntil ([&] { return x.getBounds (window)->getWidth() < 900; }, 20000)) << describe (window);
    x.sync();
    const auto frame = windowManager->getFrameExtents (window);
    ASSERT_TRUE (frame.has_value());
    EXPECT_EQ (windowManager->getFrameBounds (window)->getWidth(), 600) << describe (window);
    EXPECT_EQ (windowManager->getFrameBounds (window)->getHeight(), 800) << describe (window);
    EXPECT_EQ (x.getBounds (window)->getWidth(), 600 - frame->getLeftAndRight()) << describe (window);
    EXPECT_EQ (x.getBounds (window)->getHeight(), 800 - frame->getTopAndBottom()) << describe (window);
    x.saveScreenshot (getPictureFolder().getChildFile ("minimum-size-under-window-manager.png"));

    // And what was given is what is stored.
    EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
    const auto stored = juce::StringArray::fromTokens (home.readSettings()->getValue ("windowSettings"), false);
    EXPECT_EQ (stored[2] + " " + stored[3], juce::String (600 - frame->getLeftAndRight()) + " " + juce::String (800 - frame->getTopAndBottom()))
        << stored.joinIntoString (" ");
}

TEST_F (PlivennaUnderWindowManager, ASecondStartBringsTheRunningWindowToTheFront)
{
    PlivennaProcess first (home, PlivennaProcess::WebService::none);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << first.getStandardError() << x.getWindowTitles().joinIntoString ("|");

    // Another program's window over it, and active.
    const auto centre = x.getBounds (window)->getCentre();
    const auto other = windowManager->openOtherWindow ("Another program", windowManager->getFrameBounds (window)->expanded (20));
    ASSERT_TRUE (waitUntil ([&] { return windowManager->getActiveWindow() == other && x.getInnermostWindowAt (centre) == other; }, 20000))
        << x.describePointer();

    PlivennaProcess second (home, PlivennaProcess::WebService::none);
    EXPECT_EQ (second.waitForExit (waitMs), std::optional<int> (0)) << second.getStandardError();
    EXPECT_TRUE (second.getStandardError().contains ("already running")) << second.getStandardError();

    EXPECT_TRUE (waitUntil ([&] { return windowManager->getActiveWindow() == window && x.getInnermostWindowAt (centre) == window; }, 20000))
        << "active: " << windowManager->getActiveWindow() << ", the program's window: " << window;
    x.saveScreenshot (getPictureFolder().getChildFile ("second-start-brings-the-window-to-the-front.png"));

    EXPECT_EQ (close (first, window), std::optional<int> (0)) << first.getStandardError();
}

TEST_F (PlivennaUnderWindowManager, ASecondStartThatGetsNoAnswerSaysSoInAMessageBox)
{
    // Another program holds the settings folder's lock but does not answer.
    InstanceLock lock (home.getDataFolder());
    ASSERT_TRUE (lock.isHeld()) << lock.getFailure();

    PlivennaProcess second (home, PlivennaProcess::WebService::none, PlivennaProcess::Program::underTest);
    PlivennaDriver driver (x, second.getRemoteFolder());

    const auto box = driver.waitFor (ComponentQuery::ofTypeOnly ("AlertWindow"));
    ASSERT_TRUE (box.isObject()) << driver.describe() << second.getStandardError();
    EXPECT_TRUE (ComponentQuery::getTexts (box).joinIntoString (" ").contains ("already running")) << driver.describe();
    x.saveScreenshot (getPictureFolder().getChildFile ("second-start-without-answer.png"));

    // Still there until the user has read it.
    EXPECT_FALSE (second.waitForExit (1000).has_value());
    ASSERT_TRUE (driver.click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver.describe();
    EXPECT_EQ (second.waitForExit (waitMs), std::optional<int> (1)) << second.getStandardError() << driver.describe();
    EXPECT_TRUE (second.getStandardError().contains ("already running")) << second.getStandardError();
}

TEST_F (PlivennaUnderWindowManager, ASecondDemoSaysThatTheDemoRunsAndLeavesItAlone)
{
    // The running demo: its Plivenna on the demo profile (a home laid out as the demo's), and
    // its stand-in's log there.
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    PlivennaProcess demo (home, PlivennaProcess::WebService::none);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << demo.getStandardError();

    const auto standInLog = home.getHome().getChildFile ("standin.log");
    const juce::String logged ("127.0.0.1 - - \"GET /myzarvo/api/v0/config HTTP/1.1\" 200 -\n");
    ASSERT_TRUE (standInLog.replaceWithText (logged, false, false, "\n"));

    const auto other = windowManager->openOtherWindow ("Another program", windowManager->getFrameBounds (window)->expanded (20));
    ASSERT_TRUE (waitUntil ([&] { return windowManager->getActiveWindow() == other; }, 20000));

    ScopedEnvironment profile ("ZARVO_DEMO_PROFILE", home.getHome().getFullPathName());
    ScopedEnvironment buildFolder ("ZARVO_BUILD_DIR", ZARVO_APP_BUILD_DIR);
    juce::ChildProcess secondDemo;
    ASSERT_TRUE (secondDemo.start (juce::StringArray { "bash", ZARVO_APP_DEMO_SCRIPT }));
    const auto output = secondDemo.readAllProcessOutput();

    ASSERT_TRUE (secondDemo.waitForProcessToFinish (waitMs)) << output;
    EXPECT_EQ (secondDemo.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("The demo is already running")) << output;
    EXPECT_FALSE (output.contains ("port 80")) << output;
    EXPECT_EQ (standInLog.loadFileAsString(), logged);
    EXPECT_TRUE (waitUntil ([&] { return windowManager->getActiveWindow() == window; }, 20000));

    EXPECT_EQ (close (demo, window), std::optional<int> (0)) << demo.getStandardError();
}

TEST_F (PlivennaUnderWindowManager, TheBoxThatTheLoginCouldNotBeRememberedStandsWholeAndCentredOnTheWindow)
{
    // No session bus, so no keyring: a login with "Remember" ticked is told that it was not
    // remembered, in a box over the window that the main view takes over right after.
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    PlivennaProcess process (home, PlivennaProcess::WebService::standIn, PlivennaProcess::Program::underTest);
    PlivennaDriver driver (x, process.getRemoteFolder());
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();

    for (const auto& [id, text] : { std::pair<juce::String, juce::String> { LoginComponent::usernameId, "demo" },
                                    { LoginComponent::passwordId, "demo-password" } })
        ASSERT_TRUE (driver.typeInto (id, text)) << "no focus in " << id << " after one click: " << driver.describe();

    const auto remember = ComponentQuery::withText ("Remember username and password").ofType ("ToggleButton");
    ASSERT_TRUE (driver.click (remember)) << driver.describe();
    ASSERT_TRUE (driver.waitFor (remember.where ([] (const juce::var& node) { return (bool) node["toggled"]; })).isObject()) << driver.describe();
    ASSERT_TRUE (driver.click (ComponentQuery::withText ("Login").ofType ("TextButton"))) << driver.describe();

    const auto box = driver.waitFor (ComponentQuery::ofTypeOnly ("AlertWindow"));
    ASSERT_TRUE (box.isObject()) << driver.describe() << home.getLogText();
    EXPECT_TRUE (ComponentQuery::getTexts (box).joinIntoString (" ").contains (LoginComponent::notRememberedMessage)) << driver.describe();
    ASSERT_TRUE (driver.waitFor (ComponentQuery::withText ("Scan Plugins").ofType ("TextButton")).isObject()) << driver.describe();

    // Where the box and the window stand on the screen, as the window manager placed them: the
    // box where it holds itself to be, its OK button within it, centred on the window.
    unsigned long boxWindow = 0;
    ASSERT_TRUE (waitUntil ([&] { return (boxWindow = x.findWindow ("Error")) != 0 && x.getBounds (boxWindow).has_value(); }))
        << x.getWindowTitles().joinIntoString ("|");

    juce::Rectangle<int> boxBounds, windowBounds, heldBounds, okBounds;
    const auto standsAsLaidOut = [&]
    {
        x.sync();
        boxBounds = x.getBounds (boxWindow).value_or (juce::Rectangle<int>());
        windowBounds = x.getBounds (window).value_or (juce::Rectangle<int>());
        const auto alert = driver.find (ComponentQuery::ofTypeOnly ("AlertWindow"));
        const auto ok = ComponentQuery::find (alert, ComponentQuery::withText ("OK").ofType ("TextButton"));
        heldBounds = alert.isObject() ? ComponentQuery::getBounds (alert) : juce::Rectangle<int>();
        okBounds = ok.isObject() ? ComponentQuery::getBounds (ok) : juce::Rectangle<int>();
        return ! okBounds.isEmpty() && boxBounds == heldBounds && boxBounds.contains (okBounds)
            && boxBounds.getCentre().getDistanceFrom (windowBounds.getCentre()) <= 2;
    };

    // A box that the window manager placed settles within moments; one left at a size or
    // place that it did not ask for last (a layout before its button, the frame's first corner
    // at the screen's top left) stays so.
    EXPECT_TRUE (waitUntil (standsAsLaidOut, 10000))
        << "the box at " << boxBounds.toString() << ", as the box holds it " << heldBounds.toString()
        << ", its OK button at " << okBounds.toString() << "; the window: " << describe (window) << "\n" << driver.describe();
    x.saveScreenshot (getPictureFolder().getChildFile ("login-not-remembered-box.png"));

    // Closing the window while the box is up quits as ever.
    EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();
}
