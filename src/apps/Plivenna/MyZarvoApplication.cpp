#include "MyZarvoApplication.h"
#include "MainComponent.h"

#include "zarvo/data/ProgramVersion.h"
#include "zarvo/ui/dialogs/MyZarvoApiDialog.h"

#include <iostream>

namespace
{
const juce::String windowSettingsKey ("windowSettings");
}

//==============================================================================
MyZarvoApplication::MainWindow::MainWindow (const juce::String& title, juce::Component* content)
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

void MyZarvoApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

//==============================================================================
MyZarvoApplication::~MyZarvoApplication() = default;

const juce::String MyZarvoApplication::getApplicationName()       { return "Plivenna"; }
const juce::String MyZarvoApplication::getApplicationVersion()    { return zarvo::ProgramVersion::text; }
bool MyZarvoApplication::moreThanOneInstanceAllowed()             { return true; }

MyZarvoApplication& MyZarvoApplication::getInstance()
{
    return *dynamic_cast<MyZarvoApplication*> (juce::JUCEApplication::getInstance());
}

juce::ApplicationProperties& MyZarvoApplication::getAppProperties()   { return *getInstance().appProperties; }
juce::File MyZarvoApplication::getAppDataFolder()                     { return zarvo::StoredInformation::getDefaultDataFolder(); }

void MyZarvoApplication::initialise (const juce::String&)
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

void MyZarvoApplication::shutdown()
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

void MyZarvoApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    DBG ("Launched subprocess: " << commandLine);
    juce::ignoreUnused (commandLine);
}

void MyZarvoApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr && appProperties != nullptr && storedInformation != nullptr)
    {
        appProperties->getUserSettings()->setValue (windowSettingsKey, mainWindow->getWindowStateAsString());
        storedInformation->saveIfNeeded();
    }

    quit();
}

void MyZarvoApplication::unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber)
{
    DBG ("Unhandled exception: " << (exception != nullptr ? exception->what() : "nullptr")
         << " in " << sourceFilename << ":" << lineNumber);
    jassertfalse;
    juce::ignoreUnused (exception, sourceFilename, lineNumber);
}
