/*
 * Paints a separator line across an opaque background strip.
 */
#include "zarvo/ui/widgets/LineComponent.h"

namespace zarvo
{

LineComponent::LineComponent()
{
    setOpaque (true);
}

void LineComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (lineColour);
    // The line sits at half the height rounded down; a height of 5 puts it on row 2.
    g.fillRect (0, getHeight() / 2, getWidth(), 1);
}

} // namespace zarvo
