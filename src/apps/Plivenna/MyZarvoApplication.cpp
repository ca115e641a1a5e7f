#include "MyZarvoApplication.h"
#include "DisplayCheck.h"
#include "MainComponent.h"

#include "zarvo/data/ProgramVersion.h"
#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/dialogs/MyZarvoApiDialog.h"
#include "zarvo/web/WebDownload.h"

#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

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
}

void MyZarvoApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void MyZarvoApplication::MainWindow::restoreAndShow (const juce::String& state)
{
    const auto firstBounds = getBounds();

    // Given before the window is shown, so that a window manager frames it where it was.
    if (state.isNotEmpty() && restoreWindowStateFromString (state) && ! isFullScreen())
    {
        // The text holds the content's place and size. JUCE's reading of it depends on whether
        // the window manager has already told the frame (it takes the frame off, or adds it
        // around), so the place to hold to is read from the text itself; one that would be
        // off every screen stays where JUCE put it instead.
        auto tokens = juce::StringArray::fromTokens (state, false);
        tokens.removeEmptyStrings();
        const juce::Rectangle<int> stored { tokens[0].getIntValue(), tokens[1].getIntValue(),
                                            tokens[2].getIntValue(), tokens[3].getIntValue() };
        auto visible = juce::Desktop::getInstance().getDisplays().getRectangleList (true);
        visible.clipTo (stored);
        const auto visibleArea = visible.getBounds();

        restoredBounds = visibleArea.getWidth() * visibleArea.getHeight() >= 32 * 32 ? stored : getBounds();
        arrived = false;
        placesOnTheWay.clear();

        for (const auto& place : { firstBounds, getBounds() })
            if (place != *restoredBounds)
                placesOnTheWay.addIfNotAlreadyThere (place);

        checksLeft = maxChecks;
        checksUnchanged = 0;
        startTimer (checkIntervalMs);
    }

    setVisible (true);
}

void MyZarvoApplication::MainWindow::moved()
{
    DocumentWindow::moved();
    notePlace();
}

void MyZarvoApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    notePlace();
}

void MyZarvoApplication::MainWindow::notePlace()
{
    if (restoredBounds.has_value() && ! arrived && getBounds() != *restoredBounds)
        placesOnTheWay.addIfNotAlreadyThere (getBounds());
}

bool MyZarvoApplication::MainWindow::isOnTheWay (juce::Rectangle<int> bounds) const
{
    if (placesOnTheWay.contains (bounds))
        return true;

    // The restored place and size with the frame applied once too often or too seldom.
    const auto* peer = getPeer();
    const auto present = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    const auto frame = present ? *present : juce::BorderSize<int>();
    const juce::Point<int> shift (frame.getLeft(), frame.getTop()), growth (frame.getLeftAndRight(), frame.getTopAndBottom());
    const auto offset = bounds.getPosition() - restoredBounds->getPosition();
    const auto sizeChange = juce::Point<int> (bounds.getWidth() - restoredBounds->getWidth(),
                                              bounds.getHeight() - restoredBounds->getHeight());

    return (offset.isOrigin() || offset == shift || offset == -shift)
        && (sizeChange.isOrigin() || sizeChange == growth || sizeChange == -growth);
}

void MyZarvoApplication::MainWindow::timerCallback()
{
    auto* peer = getPeer();
    const auto framed = peer != nullptr && static_cast<bool> (peer->getFrameSizeIfPresent());

    if (framed && ! isFullScreen() && ! isMinimised())
    {
        const auto bounds = getBounds();

        if (bounds == *restoredBounds)
        {
            // There for long enough that the window manager has placed it there: JUCE takes a
            // place it asks for before the window is at it.
            if (++checksUnchanged >= checksToArrive)
                arrived = true;
        }
        else if (! arrived || isOnTheWay (bounds))
        {
            juce::Logger::writeToLog ("MainWindow: the window was at " + bounds.toString() + "; it is given its place and size "
                                      + restoredBounds->toString() + " again");
            setBounds (*restoredBounds);
            checksUnchanged = 0;
        }
        else
        {
            juce::Logger::writeToLog ("MainWindow: the window was moved or resized to " + bounds.toString()
                                      + "; its restored place and size are held no longer");
            stopHolding();
            return;
        }
    }

    if (--checksLeft <= 0 || checksUnchanged >= checksToSettle)
        stopHolding();
}

void MyZarvoApplication::MainWindow::stopHolding()
{
    stopTimer();
    restoredBounds.reset();
    placesOnTheWay.clear();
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
    // Before anything else, the settings folder included: without a display that answers
    // there is nothing to show, and JUCE would wait for good or crash placing the window.
    // Nothing has been made that needs an end, and Xlib may still be waiting for the display
    // (its next call would wait for good): the program ends here and now.
    if (const auto display = DisplayCheck::check(); display.failed())
    {
        std::cerr << display.getErrorMessage() << std::endl;
        std::_Exit (1);
    }

    // From here on, also while the box of a start that cannot go on is up (which then ends
    // as its "OK" does).
    quitSignals = std::make_unique<QuitSignals> ([this] (int signalNumber)
    {
        juce::Logger::writeToLog ("Quit requested by signal " + juce::String (signalNumber));
        systemRequestedQuit();
    });

    // Without it a click that arrives while the program waits for an answer of the X server
    // waits in Xlib's queue until the pointer moves again (see QueuedInputWaker): also the
    // click on the box of a start that cannot go on, which nothing else would ever end.
    inputWaker = std::make_unique<zarvo::QueuedInputWaker>();

    // Without it a menu that a click opened under a window manager is closed again at once
    // about every other time (see RepeatedConfigureFilter).
    configureFilter = std::make_unique<zarvo::RepeatedConfigureFilter>();

    const auto dataFolder = getAppDataFolder();

    instanceLock = std::make_unique<InstanceLock> (dataFolder);

    if (! instanceLock->isHeld())
    {
        refuseStart (dataFolder);
        return;
    }

    appProperties = std::make_unique<juce::ApplicationProperties>();
    appProperties->setStorageParameters (zarvo::StoredInformation::getPropertiesFileOptions (dataFolder));

    const auto versionText = zarvo::ProgramVersion::withBuildNumber();

    const auto logFile = dataFolder.getChildFile (getApplicationName() + "_"
                                                  + juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S")
                                                  + ".log").getNonexistentSibling();

    // The user's alone, as everything in the settings folder: made before JUCE's logger opens
    // it, which would make it with the umask's modes.
    if (const auto descriptor = ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        descriptor >= 0)
        ::close (descriptor);

    logger = std::make_unique<juce::FileLogger> (logFile, getApplicationName() + " Log - " + versionText);
    juce::Logger::setCurrentLogger (logger.get());
    DBG ("Logging to file: " << logger->getLogFile().getFullPathName());

    const auto title = getApplicationName() + " " + versionText + " (Debug)";

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    storedInformation = std::make_unique<zarvo::StoredInformation> (*appProperties, dataFolder, zarvo::WebDownload::fetch);

    // Told in a box over the window; the program goes on with what it has.
    storedInformation->onSaveFailure = [this] (const juce::String& message) { showSaveFailure (message); };

    mainWindow = std::make_unique<MainWindow> (title, new MainComponent (storedInformation.get()));

    // Restored on a window that a window manager already frames, the frame around it may or
    // may not be known yet when JUCE takes it into account, and the window came back smaller
    // by the frame, or at its default place, from one start to the next.
    mainWindow->restoreAndShow (storedInformation->getProperties().getValue (windowSettingsKey));

    // Told once, over the window: what of the user's settings could not be read, and where it is kept.
    if (const auto notices = storedInformation->takeStartNotices(); ! notices.isEmpty())
        zarvo::Dialogs::showErrorMessage (notices.joinIntoString ("\n\n"));

    activation = std::make_unique<InstanceActivation> (dataFolder, [this]
    {
        if (mainWindow != nullptr)
        {
            mainWindow->setMinimised (false);
            mainWindow->toFront (true);
        }
    });
}

void MyZarvoApplication::refuseStart (const juce::File& dataFolder)
{
    const auto heldByAnother = instanceLock->isHeldByAnother();
    const auto failure = instanceLock->getFailure();
    instanceLock.reset();

    // The program that runs on these settings shows its window instead: what the user asked
    // for by starting the program again.
    if (heldByAnother && InstanceActivation::requestActivation (dataFolder, activationWaitMs))
    {
        std::cerr << "Plivenna is already running with the settings in " << dataFolder.getFullPathName()
                  << "; its window was brought to the front." << std::endl;
        quit();
        return;
    }

    // It did not answer (or the settings folder cannot be used at all): the user is told in a
    // window, as a program started from a desktop menu has no terminal to tell it in.
    std::cerr << failure << std::endl;
    setApplicationReturnValue (1);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(), failure, "OK",
                                            nullptr, juce::ModalCallbackFunction::create ([] (int) { quit(); }));
}

void MyZarvoApplication::shutdown()
{
    activation.reset();

    // Everything that may still write to the log ends before the log does: the window
    // takes the view, its scan queue, browser and web client with it...
    mainWindow.reset();
    configureFilter.reset();
    inputWaker.reset();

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

    // From here on a quit signal ends the program at once: there is nothing left to store.
    quitSignals.reset();
}

void MyZarvoApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    DBG ("Launched subprocess: " << commandLine);
    juce::ignoreUnused (commandLine);
}

void MyZarvoApplication::systemRequestedQuit()
{
    // Asked again while a box about a failed save is up: the user has been told.
    if (quitting)
    {
        quit();
        return;
    }

    if (mainWindow != nullptr && appProperties != nullptr && storedInformation != nullptr)
    {
        storedInformation->getProperties().setValue (windowSettingsKey, mainWindow->getWindowStateAsString());
        storedInformation->saveIfNeeded();
    }

    // A box about a failed save (this one's or an earlier one's) is read before the end.
    quitting = true;

    if (saveFailureBoxesShown == 0)
        quit();
}

void MyZarvoApplication::showSaveFailure (const juce::String& message)
{
    ++saveFailureBoxesShown;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", message, "OK", nullptr,
                                            juce::ModalCallbackFunction::create ([this] (int)
                                            {
                                                if (--saveFailureBoxesShown == 0 && quitting)
                                                    quit();
                                            }));
}

void MyZarvoApplication::unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber)
{
    DBG ("Unhandled exception: " << (exception != nullptr ? exception->what() : "nullptr")
         << " in " << sourceFilename << ":" << lineNumber);
    jassertfalse;
    juce::ignoreUnused (exception, sourceFilename, lineNumber);
}
