/*
 * A custom popup-menu item with a left-aligned name label and a right-aligned count label. It
 * paints its own highlight and tick, and the labels ignore the mouse so that clicks reach the
 * item. getIdealSize sizes the item from a fixed name column plus the measured count text.
 */
#include "zarvo/ui/table/MenuItemWithCount.h"

namespace zarvo
{

MenuItemWithCount::MenuItemWithCount (const juce::String& name, int count)
    : juce::PopupMenu::CustomComponent (true)
{
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setText (name, juce::dontSendNotification);
    addAndMakeVisible (nameLabel);

    countLabel.setJustificationType (juce::Justification::centredRight);
    countLabel.setText (juce::String (count), juce::dontSendNotification);
    addAndMakeVisible (countLabel);

    // Measured in the name label's font and rounded up, so the ideal width always fits the count
    // text.
    countWidth = static_cast<int> (std::ceil (nameLabel.getFont().getStringWidthFloat (countLabel.getText())));

    // The labels only draw: a click must reach the item, which chooses it.
    nameLabel.setInterceptsMouseClicks (false, false);
    countLabel.setInterceptsMouseClicks (false, false);
}

void MenuItemWithCount::paint (juce::Graphics& g)
{
    // The colour set here is only used by the tick below; the labels keep their own colours.
    if (isItemHighlighted())
    {
        g.fillAll (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (findColour (juce::PopupMenu::textColourId));
    }

    const auto* item = getItem();

    // Unticked items, or an item not yet attached to a menu entry, draw only the background.
    if (item == nullptr || ! item->isTicked)
        return;

    // The tick area is the leftmost height/1.3 pixels, less a fifth of that on each side; at a
    // height of 20 it is 15 wide, reduced to 9.
    auto iconArea = getLocalBounds().withWidth (juce::roundToInt (getHeight() / 1.3f)).toFloat();
    iconArea = iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f);

    auto tick = getLookAndFeel().getTickShape (1.0f);
    g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
}

void MenuItemWithCount::resized()
{
    // 14 pixels of padding on each side; the name gets the fixed 80-pixel column and the count
    // takes what remains, right-aligned.
    auto area = getLocalBounds().withTrimmedLeft (14).withTrimmedRight (14);
    nameLabel.setBounds (area.removeFromLeft (nameWidth));
    countLabel.setBounds (area);
}

void MenuItemWithCount::getIdealSize (int& idealWidth, int& idealHeight)
{
    // The 56 includes the 28 pixels of padding trimmed in resized; with the 80-pixel name and a
    // count 14 wide, the menu asks for 150 x 20.
    idealWidth = nameWidth + countWidth + 56;
    idealHeight = 20;
}

} // namespace zarvo
