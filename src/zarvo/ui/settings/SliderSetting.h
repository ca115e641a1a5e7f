#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zarvo
{

/** One row of a settings page: a label and a bar slider that reports the user's changes.

    The slider shows the given value (snapped to its step) without reporting it: only a
    change made by the user reaches the callback, so opening a page writes nothing.
*/
class SliderSetting final : public juce::Component
{
public:
    SliderSetting (juce::String labelText,
                   double value,
                   juce::NormalisableRange<double> range,
                   std::function<void (double)> onChange,
                   juce::String suffix);

    void resized() override;

private:
    std::function<void (double)> onChange;
    juce::Slider slider;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderSetting)
};

} // namespace zarvo
