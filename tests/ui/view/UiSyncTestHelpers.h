#pragma once

#include "support/LaunchRecorder.h"

#include "support/TemporaryFolder.h"

#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/dialogs/Launcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zarvo::test
{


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
