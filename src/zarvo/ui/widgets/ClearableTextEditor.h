#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** A single-line search box with an "X" at its right end, shown while it holds text.

    The "X" empties the box as a user's edit would: listeners hear of it, so a filter
    that follows the box resets and the "X" hides again.
*/
class ClearableTextEditor final : public juce::TextEditor,
                                  private juce::TextEditor::Listener
{
public:
    ClearableTextEditor();
    ~ClearableTextEditor() override;

    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;

    juce::TextButton clearButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClearableTextEditor)
};

} // namespace zarvo
