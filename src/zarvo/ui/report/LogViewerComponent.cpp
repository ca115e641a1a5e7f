/*
 * A read-only, word-wrapping editor shows the given text below a Copy button that puts the
 * editor's whole text on the system clipboard.
 */
#include "zarvo/ui/report/LogViewerComponent.h"

namespace zarvo
{

LogViewerComponent::LogViewerComponent (juce::String text)
{
    setSize (800, 600);

    textEditor.setMultiLine (true, true);
    textEditor.setReadOnly (true);
    textEditor.setCaretVisible (false);
    textEditor.setPopupMenuEnabled (true);
    textEditor.setText (text, false);
    addAndMakeVisible (textEditor);

    copyButton.setButtonText ("Copy");
    copyButton.onClick = [this] { juce::SystemClipboard::copyTextToClipboard (textEditor.getText()); };
    addAndMakeVisible (copyButton);
}

void LogViewerComponent::resized()
{
    auto bounds = getLocalBounds();
    // The button gets a 100 by 30 slot at the top, inset by 5 to 90 by 20. The editor fills the
    // rest.
    copyButton.setBounds (bounds.removeFromTop (30).removeFromLeft (100).reduced (5));
    textEditor.setBounds (bounds);
}

} // namespace zarvo
