#include "zarvo/ui/view/InitialScanComponent.h"

namespace zarvo
{

InitialScanComponent::InitialScanComponent (ScanQueue* scanQueue)
{
    jassert (scanQueue != nullptr);

    welcomeLabel.setText ("Welcome to Plivenna\nScan for plugins to get started:", juce::dontSendNotification);
    welcomeLabel.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (welcomeLabel);

    auto allFormats = std::make_unique<juce::TextButton> ("All Formats");
    allFormats->onClick = [scanQueue] { scanQueue->queueAllScans(); };
    addFormatButton (std::move (allFormats));

    for (auto format : PluginFormat::getScannableTypes())
    {
        auto button = std::make_unique<juce::TextButton> (PluginFormat::toString (format));

        // A refusal (the format is running or waiting already) needs no answer: that scan goes on.
        button->onClick = [scanQueue, format] { scanQueue->queueScan (format, {}); };
        addFormatButton (std::move (button));
    }
}

InitialScanComponent::~InitialScanComponent() = default;

void InitialScanComponent::addFormatButton (std::unique_ptr<juce::TextButton> button)
{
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
