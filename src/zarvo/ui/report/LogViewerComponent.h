#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** A read-only view of a text (a scan log) with a button that copies all of it. */
class LogViewerComponent final : public juce::Component
{
public:
    explicit LogViewerComponent (juce::String text);

    void resized() override;

private:
    juce::TextEditor textEditor;
    juce::TextButton copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogViewerComponent)
};

} // namespace zarvo
