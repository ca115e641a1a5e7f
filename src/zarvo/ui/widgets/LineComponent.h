#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** A separator: a one-pixel grey line across the middle of an opaque strip of the window's
    background colour. */
class LineComponent final : public juce::Component
{
public:
    LineComponent();

    void paint (juce::Graphics& g) override;

    static inline const juce::Colour lineColour { 128, 128, 128 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineComponent)
};

} // namespace zarvo
