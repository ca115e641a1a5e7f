#pragma once

#include "support/TemporaryFolder.h"

#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/Launcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zarvo::test
{

/** Records what the launcher would have started, and answers as told. */
class LaunchRecorder final : public Launcher::Strategy
{
public:
    juce::Result start (const juce::StringArray& commandLine) override
    {
        started.push_back (commandLine);
        return succeed ? juce::Result::ok() : juce::Result::fail ("no browser here");
    }

    /** The addresses handed to the opener, in order. */
    juce::StringArray getOpenedAddresses() const
    {
        juce::StringArray addresses;

        for (const auto& commandLine : started)
            addresses.add (commandLine[commandLine.size() - 1]);

        return addresses;
    }

    std::vector<juce::StringArray> started;
    bool succeed = true;
};

/** Settings in a temporary folder. */
struct TemporarySettings
{
    TemporaryFolder folder;
    juce::PropertiesFile file { StoredInformation::getPropertiesFileOptions (folder.getFolder()) };
    Settings settings { file };
};

/** The modal result that a window ends with; -1 until it has ended. */
struct ModalResult
{
    explicit ModalResult (juce::Component* window)
    {
        juce::ModalComponentManager::getInstance()->attachCallback (
            window, juce::ModalCallbackFunction::create ([state = state] (int result) { *state = result; }));
    }

    int get() const noexcept { return *state; }

    std::shared_ptr<int> state = std::make_shared<int> (-1);
};

} // namespace zarvo::test
