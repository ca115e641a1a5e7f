/*
 * Builds the first-scan panel: a welcome label above one centred row of buttons. The first button
 * stands for all formats, and each following one stands for one scannable format. Every click
 * hands its format, or none, to onScan. The buttons are owned in a vector in the order they were
 * added, and the layout walks them in that order.
 */
#include "zarvo/ui/view/InitialScanComponent.h"

namespace zarvo
{

InitialScanComponent::InitialScanComponent()
{
    welcomeLabel.setText ("Welcome to Plivenna\nScan for plugins to get started:", juce::dontSendNotification);
    welcomeLabel.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (welcomeLabel);

    auto allFormats = std::make_unique<juce::TextButton> ("All Formats");
    allFormats->onClick = [this] { scan (std::nullopt); };
    addFormatButton (std::move (allFormats));

    for (auto format : PluginFormat::getScannableTypes())
    {
        auto button = std::make_unique<juce::TextButton> (PluginFormat::toString (format));

        // The format is captured by value, so each button keeps its own one after the loop moves
        // on.
        button->onClick = [this, format] { scan (format); };
        addFormatButton (std::move (button));
    }
}

InitialScanComponent::~InitialScanComponent() = default;

void InitialScanComponent::scan (std::optional<PluginFormat::Type> format)
{
    // A click that comes before the owner has set onScan does nothing.
    if (onScan != nullptr)
        onScan (format);
}

void InitialScanComponent::addFormatButton (std::unique_ptr<juce::TextButton> button)
{
    // The child is added before the pointer moves into the vector. The button stays on the heap at
    // the same address, so the parent's child stays valid.
    addAndMakeVisible (*button);
    buttons.push_back (std::move (button));
}

void InitialScanComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId).darker (0.2f));
}

void InitialScanComponent::resized()
{
    auto bounds = getLocalBounds().reduced (5);
    welcomeLabel.setBounds (bounds.removeFromTop (30));

    juce::FlexBox buttonsBox;
    buttonsBox.flexDirection = juce::FlexBox::Direction::row;
    buttonsBox.flexWrap = juce::FlexBox::Wrap::noWrap;
    buttonsBox.alignContent = juce::FlexBox::AlignContent::center;
    buttonsBox.alignItems = juce::FlexBox::AlignItems::center;
    buttonsBox.justifyContent = juce::FlexBox::JustifyContent::center;

    for (auto& button : buttons)
        buttonsBox.items.add (juce::FlexItem (*button).withWidth ((float) buttonWidth).withHeight (42.0f).withMargin (3.0f));

    buttonsBox.performLayout (bounds);
}

} // namespace zarvo
