/*
 * Builds a header strip from three JUCE flex boxes. Controls are added as fixed-size items to a
 * left or a right row. `performLayout` then nests both rows in an outer row that splits the width
 * by the two ratios and sets every control's bounds in one pass. The metrics are derived once in
 * the constructor, before anything is added.
 */
#include "zarvo/ui/widgets/TwoColumnLayout.h"

namespace zarvo
{

namespace
{
juce::FlexBox makeRowBox (juce::FlexBox::JustifyContent justification)
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = justification;
    return box;
}
}

TwoColumnLayout::TwoColumnLayout()
    : firstBox (makeRowBox (juce::FlexBox::JustifyContent::flexStart)),
      secondBox (makeRowBox (juce::FlexBox::JustifyContent::flexEnd)),
      outerBox (makeRowBox (juce::FlexBox::JustifyContent::spaceBetween))
{
    // Every add reads `itemMargin` and `itemHeight`, so the metrics must be set here, before the
    // caller adds anything.
    updateMetrics();
}

void TwoColumnLayout::updateMetrics()
{
    // With the defaults every side gets 10, in the order top, right, bottom, left.
    itemMargin = juce::FlexItem::Margin (verticalMargin, horizontalMargin, verticalMargin, horizontalMargin);
    // With the defaults this is 50 + 2 × 10 = 70: one control plus its top and bottom margin.
    headerHeight = itemHeight + 2.0f * verticalMargin;
}

void TwoColumnLayout::addToFirstBox (juce::TextButton& button)  { addButton (firstBox, button); }
void TwoColumnLayout::addToSecondBox (juce::TextButton& button) { addButton (secondBox, button); }
void TwoColumnLayout::addFixedWidth (juce::TextEditor& editor, float width) { addComponent (firstBox, editor, width); }

void TwoColumnLayout::addButton (juce::FlexBox& box, juce::TextButton& button)
{
    if (! button.isVisible())
        return;

    // Sets the button's height to 50 and its width to fit its text; that width is then read back
    // for the item.
    button.changeWidthToFitText ((int) itemHeight);
    box.items.add (juce::FlexItem (button)
                       .withWidth ((float) button.getWidth())
                       .withHeight (itemHeight)
                       .withMargin (itemMargin));
}

void TwoColumnLayout::addComponent (juce::FlexBox& box, juce::TextEditor& editor, float width)
{
    if (! editor.isVisible())
        return;

    box.items.add (juce::FlexItem (editor).withWidth (width).withHeight (itemHeight).withMargin (itemMargin));
}

void TwoColumnLayout::performLayout (juce::Rectangle<int> area)
{
    // The two rows share the outer width by flex 0.7 and 0.3; a 1000-pixel area, for example,
    // gives about 700 and 300.
    outerBox.items.add (juce::FlexItem (firstBox).withHeight (headerHeight).withFlex (firstColumnRatio));
    outerBox.items.add (juce::FlexItem (secondBox).withHeight (headerHeight).withFlex (secondColumnRatio));

    // `removeFromTop` clamps to the area, so an area lower than 70 is used whole.
    outerBox.performLayout (area.removeFromTop ((int) headerHeight));
}

} // namespace zarvo
