#include "zarvo/ui/widgets/ClearableTextEditor.h"

namespace zarvo
{

ClearableTextEditor::ClearableTextEditor()
    : juce::TextEditor ({}, 0)
{
    clearButton.setButtonText ("X");

    // TextEditor::clear() changes the text without telling the listeners, so the filter
    // would keep the old text and the "X" would stay.
    clearButton.onClick = [this] { setText ({}, true); };

    addAndMakeVisible (clearButton);
    clearButton.setVisible (false);
    addListener (this);
}

ClearableTextEditor::~ClearableTextEditor()
{
    removeListener (this);
}

void ClearableTextEditor::resized()
{
    juce::TextEditor::resized();
    clearButton.setBounds (getWidth() - 30, 0, 30, getHeight());
}

void ClearableTextEditor::textEditorTextChanged (juce::TextEditor&)
{
    clearButton.setVisible (! isEmpty());
    repaint();
}

} // namespace zarvo
