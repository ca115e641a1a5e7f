#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** A text button with a rounded count badge at its right end; its own text is drawn
    left-aligned (through the look and feel's "textJustification" property).

    Clicks on the badge reach the button.
*/
class BadgeButton final : public juce::TextButton
{
public:
    BadgeButton();
    explicit BadgeButton (const juce::String& text);

    /** Sets the badge text and sizes the badge to it. */
    void setBadgeText (const juce::String& text);
    juce::String getBadgeText() const { return badgeLabel.getText(); }

    /** Fits the width to the button text and the badge, for the given height. */
    void changeWidthToFitText (int height);

    /** Where the badge is drawn, in the button's coordinates. */
    juce::Rectangle<int> getBadgeArea() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    inline static const juce::Colour badgeColour { 202, 215, 240 };
    inline static const juce::Colour badgeTextColour { 85, 85, 85 };

private:
    int inset = 5;
    int badgeWidth = 0;
    juce::Label badgeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BadgeButton)
};

} // namespace zarvo
