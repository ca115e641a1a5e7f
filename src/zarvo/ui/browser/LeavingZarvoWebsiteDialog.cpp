/*
 * Builds the confirmation that is shown before an external link opens, with the address in a
 * centred label and three controls below it. Each button click ends the modal state of the
 * enclosing dialog window through closeDialog. "Yes" opens the address through Launcher::openLink
 * and may turn the question off in the settings. It exits with 1 only if the launch worked; "No"
 * exits with 0. Every entry point asserts the message thread.
 */
#include "zarvo/ui/browser/LeavingZarvoWebsiteDialog.h"

#include "zarvo/ui/dialogs/Launcher.h"

namespace zarvo
{

// settingsToUse may be null; onYes then ignores the toggle and stores nothing.
LeavingZarvoWebsiteDialog::LeavingZarvoWebsiteDialog (juce::String urlToOpen, Settings* settingsToUse)
    : url (std::move (urlToOpen)),
      settings (settingsToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    messageLabel.setText (getMessage (url), juce::dontSendNotification);
    messageLabel.setJustificationType (juce::Justification::centred);

    // The lambdas capture this, which holds because the buttons are members and are destroyed with
    // the dialog.
    yesButton.onClick = [this] { onYes(); };
    noButton.onClick = [this] { onNo(); };
    dontAskAgainToggle.setToggleState (false, juce::dontSendNotification);

    addAndMakeVisible (messageLabel);
    addAndMakeVisible (yesButton);
    addAndMakeVisible (noButton);
    addAndMakeVisible (dontAskAgainToggle);

    setSize (400, 300);
}

LeavingZarvoWebsiteDialog::~LeavingZarvoWebsiteDialog() = default;

juce::String LeavingZarvoWebsiteDialog::getMessage (const juce::String& address)
{
    return "You are about to leave the Zarvo website for:\n\n" + address
         + "\n\nThe link will open in a new browser window. Are you sure?";
}

void LeavingZarvoWebsiteDialog::onYes()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Never through JUCE's own launch call, which hands the page's address to a shell.
    const auto opened = Launcher::openLink (url);

    if (opened.failed())
    {
        DBG ("LeavingZarvoWebsiteDialog: could not open " << url << ": " << opened.getErrorMessage());
    }

    // Only "Yes" reads the toggle, and it stores the choice even when the launch failed.
    if (dontAskAgainToggle.getToggleState() && settings != nullptr)
        settings->setAskToLeaveZarvoWebsite (false);

    closeDialog (opened.wasOk() ? 1 : 0);
}

void LeavingZarvoWebsiteDialog::onNo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeDialog (0);
}

void LeavingZarvoWebsiteDialog::closeDialog (int result)
{
    // Without an enclosing DialogWindow, for example when the dialog is shown as a plain
    // component, a click closes nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void LeavingZarvoWebsiteDialog::resized()
{
    auto bounds = getLocalBounds().reduced (20);

    auto buttons = bounds.removeFromBottom (60);
    // Yes takes the left half and No the right half. With the default 400 x 300 size, the inner
    // area is 360 wide, so each half is 180 wide and each button is 160 x 40 after the 10-pixel
    // inset.
    yesButton.setBounds (buttons.removeFromLeft (buttons.getWidth() / 2).reduced (10));
    noButton.setBounds (buttons.reduced (10));

    dontAskAgainToggle.setBounds (bounds.removeFromBottom (40).reduced (10));
    messageLabel.setBounds (bounds);
}

} // namespace zarvo
