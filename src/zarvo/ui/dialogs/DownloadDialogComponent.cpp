#include "zarvo/ui/dialogs/DownloadDialogComponent.h"

namespace zarvo
{

DownloadDialogComponent::DownloadDialogComponent (const juce::URL& urlToDownload,
                                                  const juce::File& fileToWrite,
                                                  Dialogs::DownloadCallback callbackToCall)
    : url (urlToDownload),
      targetFile (fileToWrite),
      callback (std::move (callbackToCall))
{
    label.setText ("Downloading " + url.toString (false) + " to " + targetFile.getFullPathName(),
                   juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    cancelButton.onClick = [this] { cancel(); };

    setSize (560, 200);
    addAndMakeVisible (progressBar);
    addAndMakeVisible (label);
    addAndMakeVisible (cancelButton);

    startTimerHz (10);

    // Every guard the download thread uses is made here, before its thread runs: made
    // there, the component's weak-reference master would be created on two threads at once.
    safeThis = this;
    task = std::make_unique<FileDownloadTask> (url, targetFile, *this);
}

DownloadDialogComponent::~DownloadDialogComponent()
{
    // First of all: the task's thread calls into this object until the task is gone.
    task.reset();
}

void DownloadDialogComponent::paint (juce::Graphics& g)
{
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (lookAndFeel.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (getLocalBounds(), 1);
}

void DownloadDialogComponent::resized()
{
    auto bounds = getLocalBounds();
    label.setBounds (bounds.removeFromTop (100));
    progressBar.setBounds (bounds.removeFromTop (50).reduced (10));
    cancelButton.setBounds (bounds.removeFromTop (30).withSizeKeepingCentre (100, 30));
}

void DownloadDialogComponent::progress (juce::URL::DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    // Without a known length the bar shows that something happens, not how much.
    reportedProgress = totalLength > 0 ? (double) bytesDownloaded / (double) totalLength : -1.0;
    DBG ("Download progress: " << bytesDownloaded << " / " << totalLength);
}

void DownloadDialogComponent::finished (juce::URL::DownloadTask*, bool)
{
    // A copy of the guard made on the message thread; it is only read there.
    juce::MessageManager::callAsync ([guard = safeThis]
    {
        if (guard != nullptr)
            guard->complete();
    });
}

void DownloadDialogComponent::timerCallback()
{
    downloadProgress = reportedProgress.load();
}

void DownloadDialogComponent::complete()
{
    // Cancel came first: the download is over and reported already.
    if (task == nullptr)
        return;

    stopTimer();
    cancelButton.setEnabled (false);

    auto result = Dialogs::DownloadResult::failed;

    if (! task->hadError())
    {
        if (const auto kept = task->keepDownloadedFile(); kept.wasOk())
        {
            targetFile = task->getTargetLocation();
            result = Dialogs::DownloadResult::succeeded;
        }
        else
        {
            DBG ("Download failed: " << kept.getErrorMessage());
        }
    }
    else
    {
        DBG ("Download failed: " << task->getFailureReason());
    }

    task.reset();

    const juce::Component::SafePointer<DownloadDialogComponent> safeThis (this);

    if (callback != nullptr)
        callback (targetFile, result);

    if (safeThis != nullptr)
        closeWindow();
}

void DownloadDialogComponent::cancel()
{
    if (task == nullptr)
        return;

    // Stops the download and removes what it wrote.
    task.reset();
    stopTimer();
    cancelButton.setEnabled (false);

    const auto callbackToCall = callback;
    closeWindow();

    if (callbackToCall != nullptr)
        callbackToCall ({}, Dialogs::DownloadResult::cancelled);
}

void DownloadDialogComponent::closeWindow()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

} // namespace zarvo
