#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** The small blue "i" badge of a status cell. Transparent to the mouse, so that the cell under
    it receives the mouse and shows its tooltip. Drawn for 15 × 15 pixels. */
class InfoTipComponent final : public juce::Component
{
public:
    InfoTipComponent();

    void paint (juce::Graphics&) override;

    inline static const juce::Colour badgeColour { 64, 101, 197 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoTipComponent)
};

} // namespace zarvo
