/*
 * Paints row backgrounds and cell text for the report tables, in colours looked up on the owning
 * pane.
 */
#include "zarvo/ui/report/TableModel.h"

namespace zarvo
{
TableModel::TableModel (juce::Component* ownerToUse)
    : owner (ownerToUse)
{
    jassert (owner != nullptr);
}

void TableModel::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    const auto background = owner->findColour (juce::ListBox::backgroundColourId);
    // A selected row is filled halfway between the background and text colours.
    g.fillAll (rowIsSelected ? background.interpolatedWith (owner->findColour (juce::ListBox::textColourId), 0.5f)
                             : background);
}

void TableModel::drawCellText (juce::Graphics& g, const juce::String& text, int width, int height) const
{
    g.setColour (owner->findColour (juce::ListBox::textColourId));
    g.setFont (juce::Font (fontHeight, juce::Font::plain));
    // One line with a 4-pixel inset, squeezed to 90% width at most before it is cut short.
    g.drawFittedText (text, 4, 0, width - 6, height, juce::Justification::centredLeft, 1, 0.9f);
}
} // namespace zarvo
