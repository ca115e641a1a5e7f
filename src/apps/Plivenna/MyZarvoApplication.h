#pragma once

#include "InstanceLock.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/widgets/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The window program: settings, log, look and feel and the stored lists around one main
    window.

    Not final: a test build of the program derives from it to add what only tests need around
    the same start and end (`initialise` and `shutdown` of the derived class call these). */
class MyZarvoApplication : public juce::JUCEApplication
{
public:
    /** The one window: resizable, at least 600 wide and 800 high. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& title, juce::Component* content);

        void closeButtonPressed() override;

    private:
        juce::ComponentBoundsConstrainer constrainer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    MyZarvoApplication() = default;
    ~MyZarvoApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;

    // Every start is its own process; the settings folder's lock keeps a second one on the
    // same folder from running.
    bool moreThanOneInstanceAllowed() override;

    static MyZarvoApplication& getInstance();
    static juce::ApplicationProperties& getAppProperties();
    static juce::File getAppDataFolder();

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber) override;

private:
    std::unique_ptr<InstanceLock> instanceLock;
    std::unique_ptr<juce::ApplicationProperties> appProperties;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<zarvo::StoredInformation> storedInformation;
    zarvo::LookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyZarvoApplication)
};
