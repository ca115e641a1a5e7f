#include "zarvo/ui/widgets/BadgeButton.h"

#include "zarvo/ui/widgets/LookAndFeel.h"

namespace zarvo
{

BadgeButton::BadgeButton()
    : BadgeButton (juce::String())
{
}

BadgeButton::BadgeButton (const juce::String& text)
    : juce::TextButton (text)
{
    getProperties().set (LookAndFeel::textJustificationProperty, "left");

    badgeLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    badgeLabel.setColour (juce::Label::textColourId, badgeTextColour);
    badgeLabel.setJustificationType (juce::Justification::centred);

    // The badge is part of the button: a click on it must press the button.
    badgeLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (badgeLabel);
}

void BadgeButton::setBadgeText (const juce::String& text)
{
    badgeLabel.setText (text, juce::dontSendNotification);
    badgeWidth = badgeLabel.getFont().getStringWidth (text) + 2 * inset;
    repaint();
}

void BadgeButton::changeWidthToFitText (int height)
{
    // badgeWidth carries the badge's own margins; the text fit already leaves room
    // for them, so they are taken off again.
    setSize (getLookAndFeel().getTextButtonWidthToFitText (*this, height) + badgeWidth - 2 * inset, height);
}

juce::Rectangle<int> BadgeButton::getBadgeArea() const
{
    return { getWidth() - inset - badgeWidth, inset, badgeWidth, getHeight() - 2 * inset };
}

void BadgeButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lf = getLookAndFeel();

    lf.drawButtonBackground (g, *this,
                             findColour (getToggleState() ? buttonOnColourId : buttonColourId),
                             shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    lf.drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto badgeArea = getBadgeArea();
    g.setColour (badgeColour);
    g.fillRoundedRectangle (badgeArea.toFloat(), 6.0f);

    badgeLabel.setBounds (badgeArea);
}

} // namespace zarvo
