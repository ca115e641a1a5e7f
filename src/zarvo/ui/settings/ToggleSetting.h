#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zarvo
{

/** One row of a settings page: a label and a toggle that reports the user's clicks. The
    initial state is shown without being reported. */
class ToggleSetting final : public juce::Component
{
public:
    ToggleSetting (juce::String labelText, bool state, std::function<void (bool)> onChange);

    void resized() override;

private:
    std::function<void (bool)> onChange;
    juce::ToggleButton toggle;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSetting)
};

} // namespace zarvo
