/*
 * Builds one settings row: a bar slider over the given range, set to the starting value without
 * notifying, with a label attached on its left. Only later value changes reach the stored
 * callback, and an empty callback is skipped.
 */
#include "zarvo/ui/settings/SliderSetting.h"

namespace zarvo
{

SliderSetting::SliderSetting (juce::String labelText,
                              double value,
                              juce::NormalisableRange<double> range,
                              std::function<void (double)> callback,
                              juce::String suffix)
    : onChange (std::move (callback))
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setNormalisableRange (range);
    slider.setValue (value, juce::dontSendNotification);

    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (suffix);

    slider.onValueChange = [this]
    {
        if (onChange != nullptr)
            onChange (slider.getValue());
    };

    label.setText (labelText, juce::dontSendNotification);
    label.attachToComponent (&slider, true);

    addAndMakeVisible (slider);
    addAndMakeVisible (label);
}

void SliderSetting::resized()
{
    // The left 300 pixels stay free for the attached label, which is placed outside the slider's
    // own bounds.
    slider.setBounds (getLocalBounds().withTrimmedLeft (300));
}

} // namespace zarvo
