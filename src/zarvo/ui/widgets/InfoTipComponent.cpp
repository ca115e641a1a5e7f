/*
 * Paints the info badge: a circle in the badge colour with a white dot and bar forming an "i".
 */
#include "zarvo/ui/widgets/InfoTipComponent.h"

namespace zarvo
{

InfoTipComponent::InfoTipComponent()
{
    setInterceptsMouseClicks (false, false);
}

void InfoTipComponent::paint (juce::Graphics& g)
{
    g.setColour (badgeColour);
    g.fillEllipse (getLocalBounds().toFloat());

    g.setColour (juce::Colours::white);
    // The fixed pixel positions assume the 15 × 15 size; larger bounds stretch the circle but not
    // the letter.
    g.fillEllipse (6.0f, 3.0f, 3.0f, 2.0f);
    g.fillRect (6, 7, 3, 6);
}

} // namespace zarvo
