#include "InstanceLock.h"
#include "MainComponent.h"

#include "zarvo/data/ProgramVersion.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/LookAndFeel.h"
#include "zarvo/web/MyZarvoApiDialog.h"

#include <iostream>

namespace
{
const juce::String windowSettingsKey ("windowSettings");
}

/** The window program: settings, log, look and feel and the stored lists around one main
    window. */
class MyZarvoApplication final : public juce::JUCEApplication
{
public:
    /** The one window: resizable, at least 600 wide and 800 high. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& title, juce::Component* content)
            : juce::DocumentWindow (title,
                                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                    juce::DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (content, true);
            setResizable (true, true);
            constrainer.setMinimumSize (600, 800);
            setConstrainer (&constrainer);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

    private:
        juce::ComponentBoundsConstrainer constrainer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    MyZarvoApplication() = default;

    const juce::String getApplicationName() override       { return "Plivenna"; }
    const juce::String getApplicationVersion() override    { return zarvo::ProgramVersion::text; }

    // Every start is its own process; the settings folder's lock below keeps a second one
    // on the same folder from running.
    bool moreThanOneInstanceAllowed() override             { return true; }

    static MyZarvoApplication& getInstance()
    {
        return *dynamic_cast<MyZarvoApplication*> (juce::JUCEApplication::getInstance());
    }

    static juce::ApplicationProperties& getAppProperties() { return *getInstance().appProperties; }

    static juce::File getAppDataFolder()                    { return zarvo::StoredInformation::getDefaultDataFolder(); }

    void initialise (const juce::String&) override
    {
        const auto dataFolder = getAppDataFolder();

        instanceLock = std::make_unique<InstanceLock> (dataFolder);

        if (! instanceLock->isHeld())
        {
            std::cerr << instanceLock->getFailure() << std::endl;
            instanceLock.reset();
            setApplicationReturnValue (1);
            quit();
            return;
        }

        appProperties = std::make_unique<juce::ApplicationProperties>();
        appProperties->setStorageParameters (zarvo::StoredInformation::getPropertiesFileOptions (dataFolder));

        const auto versionText = zarvo::ProgramVersion::withBuildNumber();

        const auto logFile = dataFolder.getChildFile (getApplicationName() + "_"
                                                      + juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S")
                                                      + ".log").getNonexistentSibling();
        logger = std::make_unique<juce::FileLogger> (logFile, getApplicationName() + " Log - " + versionText);
        juce::Logger::setCurrentLogger (logger.get());
        DBG ("Logging to file: " << logger->getLogFile().getFullPathName());

        const auto title = getApplicationName() + " " + versionText + " (Debug)";

        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        storedInformation = std::make_unique<zarvo::StoredInformation> (*appProperties, dataFolder);

        mainWindow = std::make_unique<MainWindow> (title, new MainComponent (storedInformation.get()));

        if (const auto state = appProperties->getUserSettings()->getValue (windowSettingsKey); state.isNotEmpty())
            mainWindow->restoreWindowStateFromString (state);
    }

    void shutdown() override
    {
        // Everything that may still write to the log ends before the log does: the window
        // takes the view, its scan queue, browser and web client with it...
        mainWindow.reset();

        // ...and web calls whose window has gone are given their short while to end.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) DialogTask::shutdownWaitMs;

        while (DialogTask::getNumAbandonedTasks() > 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (20);

        juce::Logger::setCurrentLogger (nullptr);

        // A call that outlasts the wait may be writing to the log right now: the log is then
        // left to end with the process.
        if (DialogTask::getNumAbandonedTasks() > 0)
            logger.release();
        else
            logger.reset();

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void anotherInstanceStarted (const juce::String& commandLine) override
    {
        DBG ("Launched subprocess: " << commandLine);
        juce::ignoreUnused (commandLine);
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr && appProperties != nullptr && storedInformation != nullptr)
        {
            appProperties->getUserSettings()->setValue (windowSettingsKey, mainWindow->getWindowStateAsString());
            storedInformation->saveIfNeeded();
        }

        quit();
    }

    void unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber) override
    {
        DBG ("Unhandled exception: " << (exception != nullptr ? exception->what() : "nullptr")
             << " in " << sourceFilename << ":" << lineNumber);
        jassertfalse;
        juce::ignoreUnused (exception, sourceFilename, lineNumber);
    }

private:
    std::unique_ptr<InstanceLock> instanceLock;
    std::unique_ptr<juce::ApplicationProperties> appProperties;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<zarvo::StoredInformation> storedInformation;
    zarvo::LookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyZarvoApplication)
};

START_JUCE_APPLICATION (MyZarvoApplication)
