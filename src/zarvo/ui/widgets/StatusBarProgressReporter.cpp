/*
 * Shows the title and status text in a right-aligned label, beside a progress bar and a cancel
 * button. setStatus may be called from any thread. On the message thread it sets the label at
 * once. From other threads it keeps only the newest text under a lock, and an async update shows
 * it later on the message thread.
 */
#include "zarvo/ui/widgets/StatusBarProgressReporter.h"

namespace zarvo
{

StatusBarProgressReporter::StatusBarProgressReporter (juce::String titleToUse, std::function<void()> cancelAction)
    : title (std::move (titleToUse)),
      onCancel (std::move (cancelAction))
{
    label.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (label);
    addAndMakeVisible (progressBar);

    cancelButton = std::make_unique<CancelButton>();
    // The click only forwards to onCancel, so a reporter built without a cancel action ignores
    // clicks.
    cancelButton->setOnClick ([this]
    {
        if (onCancel != nullptr)
            onCancel();
    });
    addAndMakeVisible (*cancelButton);
}

StatusBarProgressReporter::~StatusBarProgressReporter()
{
    // Drops a posted update, so handleAsyncUpdate cannot run after destruction.
    cancelPendingUpdate();
}

void StatusBarProgressReporter::setTitle (juce::String newTitle)
{
    title = std::move (newTitle);
}

void StatusBarProgressReporter::setStatus (juce::String status)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Drops anything another thread left earlier: this text is newer.
        {
            const juce::ScopedLock lock (pendingLock);
            pendingStatus.reset();
        }

        showStatus (status);
        return;
    }

    {
        const juce::ScopedLock lock (pendingLock);
        // Only the newest text is kept: two calls before the update runs show just the second.
        pendingStatus = std::move (status);
    }

    // Posts a message; takes no lock that the message thread could be holding.
    triggerAsyncUpdate();
}

void StatusBarProgressReporter::setProgress (double newProgress)
{
    progress = newProgress;
}

void StatusBarProgressReporter::handleAsyncUpdate()
{
    std::optional<juce::String> status;

    {
        const juce::ScopedLock lock (pendingLock);
        // The swap empties pendingStatus, so a later update with nothing new changes nothing; the
        // label is then set outside the lock.
        status.swap (pendingStatus);
    }

    if (status.has_value())
        showStatus (*status);
}

void StatusBarProgressReporter::showStatus (const juce::String& status)
{
    // The title and status are joined with no separator. A new title shows only with the next
    // status.
    label.setText (title + status, juce::dontSendNotification);
}

void StatusBarProgressReporter::resized()
{
    auto bounds = getLocalBounds();

    // From the right: a square button as wide as the height, a 10-pixel gap, a 200-pixel bar, a
    // gap, then the label. At 500 × 20 the label spans 0 to 260.
    cancelButton->setBounds (bounds.removeFromRight (bounds.getHeight()));
    bounds.removeFromRight (10);
    progressBar.setBounds (bounds.removeFromRight (200));
    bounds.removeFromRight (10);
    label.setBounds (bounds);
}

} // namespace zarvo
