#pragma once

#include "InstanceActivation.h"
#include "InstanceLock.h"
#include "QuitSignals.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/ui/input/QueuedInputWaker.h"
#include "zarvo/ui/input/RepeatedConfigureFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** The window program: settings, log, look and feel and the stored lists around one main
    window.

    Not final: a test build of the program derives from it to add what only tests need around
    the same start and end (`initialise` and `shutdown` of the derived class call these). */
class MyZarvoApplication : public juce::JUCEApplication
{
public:
    /** The one window: resizable, at least 600 wide and 800 high. Made hidden: it is shown
        once its stored place and size are given. */
    class MainWindow final : public juce::DocumentWindow,
                             private juce::Timer
    {
    public:
        MainWindow (const juce::String& title, juce::Component* content);

        void closeButtonPressed() override;

        /** Gives the window the place and size of a state text of `getWindowStateAsString`
            (none when it is empty) and shows it. */
        void restoreAndShow (const juce::String& state);

        static constexpr int checkIntervalMs = 50, checksToSettle = 60, maxChecks = 200;

        /** How long after it is shown the window holds a restored place and size at most. */
        static constexpr int maxHoldMs = checkIntervalMs * maxChecks;

    private:
        void timerCallback() override;
        void moved() override;
        void resized() override;
        void notePlace();
        bool isOnTheWay (juce::Rectangle<int> bounds) const;
        void stopHolding();

        juce::ComponentBoundsConstrainer constrainer;

        // While a window manager frames the window after it is shown, JUCE takes in
        // positions and sizes that X reported before (the window's first, default ones) and
        // applies the frame to them at times: the place and size restored are held until the
        // window manager has framed the window and they have stayed for a while. Held against
        // those places only: once the window has stood where it was restored to, any other
        // place or size is the user's (moved or resized through the window manager), and the
        // hold ends there.
        std::optional<juce::Rectangle<int>> restoredBounds;
        juce::Array<juce::Rectangle<int>> placesOnTheWay;
        bool arrived = false;
        int checksLeft = 0, checksUnchanged = 0;

        static constexpr int checksToArrive = 4;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    MyZarvoApplication() = default;
    ~MyZarvoApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;

    // Every start is its own process; the settings folder's lock keeps a second one on the
    // same folder from running, and that one brings the running program's window to the front.
    bool moreThanOneInstanceAllowed() override;

    static MyZarvoApplication& getInstance();
    static juce::ApplicationProperties& getAppProperties();
    static juce::File getAppDataFolder();

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** Also what SIGTERM, SIGINT and SIGHUP lead to: a session or the system asking to quit. */
    void systemRequestedQuit() override;
    void unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber) override;

    /** How long a second start waits for the running program to answer (it may be busy). */
    static constexpr int activationWaitMs = 10000;

private:
    /** Another program runs on the settings folder, or the folder cannot be used: the end of
        this start, after the running window was brought to the front or the user was told. */
    void refuseStart (const juce::File& dataFolder);

    /** A save of the settings failed: told in a box over the window. A quit asked for
        meanwhile ends the program once every such box is answered. */
    void showSaveFailure (const juce::String& message);

    int saveFailureBoxesShown = 0;
    bool quitting = false;

    std::unique_ptr<InstanceLock> instanceLock;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<InstanceActivation> activation;
    std::unique_ptr<zarvo::QueuedInputWaker> inputWaker;
    std::unique_ptr<zarvo::RepeatedConfigureFilter> configureFilter;
    std::unique_ptr<juce::ApplicationProperties> appProperties;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<zarvo::StoredInformation> storedInformation;
    zarvo::LookAndFeel lookAndFeel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MyZarvoApplication)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyZarvoApplication)
};
