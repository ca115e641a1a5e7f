#pragma once

#include "zarvo/ui/widgets/CancelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zarvo
{

/** The strip at the bottom of the main view that shows a running scan: a text (the
    title followed by the current item), a progress bar and a cancel button.

    `setStatus` may be called from any thread. Off the message thread it never takes
    the message-manager lock: it leaves the text for the message thread and returns, so
    a message thread that is waiting for the caller cannot deadlock with it. The last
    text set wins, whichever thread set it.
*/
class StatusBarProgressReporter final : public juce::Component,
                                        private juce::AsyncUpdater
{
public:
    StatusBarProgressReporter (juce::String title, std::function<void()> onCancel);
    ~StatusBarProgressReporter() override;

    /** Takes effect with the next `setStatus`. Message thread only. */
    void setTitle (juce::String newTitle);

    /** Shows the title followed by this text. Any thread. */
    void setStatus (juce::String status);

    /** The fraction 0..1 that the progress bar picks up on its own timer. */
    void setProgress (double newProgress);

    juce::String getStatusText() const { return label.getText(); }
    double getProgress() const noexcept { return progress; }

    void resized() override;

private:
    void handleAsyncUpdate() override;
    void showStatus (const juce::String& status);

    juce::String title;
    std::function<void()> onCancel;
    juce::Label label;
    double progress = 0.0; // before the bar, which reads it when it is built
    juce::ProgressBar progressBar { progress };
    std::unique_ptr<CancelButton> cancelButton;

    juce::CriticalSection pendingLock;
    std::optional<juce::String> pendingStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBarProgressReporter)
};

} // namespace zarvo
