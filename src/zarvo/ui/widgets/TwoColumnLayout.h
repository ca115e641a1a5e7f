#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** Lays out the header strip of a screen: a left group packed to the left over 70 % of
    the width and a right group packed to the right over 30 %, every control 50 high with
    a margin of 10 around it, so the strip is 70 high.

    Built inside `resized`, filled, laid out once with `performLayout`, then dropped:
    a second `performLayout` on the same object would add the groups again.
    Invisible controls are left out and get no bounds.
*/
class TwoColumnLayout final
{
public:
    TwoColumnLayout();

    float getHeaderHeight() const noexcept { return headerHeight; }

    /** Fits the button's width to its text for the item height and adds it. */
    void addToFirstBox (juce::TextButton& button);
    void addToSecondBox (juce::TextButton& button);

    /** Adds an editor of a fixed width to the left group. */
    void addFixedWidth (juce::TextEditor& editor, float width);

    /** Lays out the top `getHeaderHeight()` of the area (all of it when it is lower). */
    void performLayout (juce::Rectangle<int> area);

private:
    void updateMetrics();
    void addButton (juce::FlexBox& box, juce::TextButton& button);
    void addComponent (juce::FlexBox& box, juce::TextEditor& editor, float width);

    juce::FlexBox firstBox, secondBox, outerBox;
    float firstColumnRatio = 0.7f;
    float secondColumnRatio = 0.3f;
    juce::FlexItem::Margin itemMargin;
    float itemHeight = 50.0f;
    float verticalMargin = 10.0f;
    float horizontalMargin = 10.0f;
    float headerHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoColumnLayout)
};

} // namespace zarvo
