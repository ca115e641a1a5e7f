/*
 * Builds one settings row: a toggle set to the starting state without notifying, with a label
 * attached on its left; each later click hands the new state to the callback, if one was given.
 */
#include "zarvo/ui/settings/ToggleSetting.h"

namespace zarvo
{

ToggleSetting::ToggleSetting (juce::String labelText, bool state, std::function<void (bool)> callback)
    : onChange (std::move (callback))
{
    toggle.setToggleState (state, juce::dontSendNotification);
    toggle.onClick = [this]
    {
        if (onChange != nullptr)
            onChange (toggle.getToggleState());
    };

    label.setText (labelText, juce::dontSendNotification);
    label.attachToComponent (&toggle, true);

    addAndMakeVisible (toggle);
    addAndMakeVisible (label);
}

void ToggleSetting::resized()
{
    toggle.setBounds (getLocalBounds().withTrimmedLeft (300));
}

} // namespace zarvo
