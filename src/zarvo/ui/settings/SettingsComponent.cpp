#include "zarvo/ui/settings/SettingsComponent.h"

#include "zarvo/ui/settings/ClapSettingsComponent.h"
#include "zarvo/ui/settings/GlobalSettingsComponent.h"
#include "zarvo/ui/settings/VstSettingsComponent.h"

namespace zarvo
{

SettingsComponent::SettingsComponent (Settings& settingsToEdit)
    : settings (settingsToEdit)
{
    auto tabColour = findColour (juce::ResizableWindow::backgroundColourId);

    if (auto* lookAndFeel = dynamic_cast<juce::LookAndFeel_V4*> (&getLookAndFeel()))
        tabColour = lookAndFeel->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground);

    tabs.addTab ("Global", tabColour, new GlobalSettingsComponent (&settings), true);
    tabs.addTab ("CLAP", tabColour, new ClapSettingsComponent (&settings), true);
    tabs.addTab ("VST", tabColour, new VstSettingsComponent (&settings), true);

    closeButton.onClick = [this] { close(); };

    addAndMakeVisible (tabs);
    addAndMakeVisible (closeButton);
}

void SettingsComponent::close()
{
    // Inside the dialog of `Dialogs::showDialog` this hides the window, which ends its
    // modal state and deletes it together with this component.
    if (auto* window = dynamic_cast<juce::DialogWindow*> (getParentComponent()))
        window->closeButtonPressed();
}

void SettingsComponent::resized()
{
    auto area = getLocalBounds().reduced (10);
    const auto button = area.removeFromBottom (30).withSizeKeepingCentre (120, 30);

    // Its right edge at the reduced width: 20 from the component's right edge.
    closeButton.setBounds (button.withX (area.getWidth() - button.getWidth()));

    area.removeFromBottom (10);
    tabs.setBounds (area);
}

} // namespace zarvo
