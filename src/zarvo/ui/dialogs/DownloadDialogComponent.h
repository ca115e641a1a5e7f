#pragma once

#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/dialogs/FileDownloadTask.h"

#include <atomic>
#include <memory>

namespace zarvo
{

/** The content of the download window: what is downloaded where, a progress bar and
    "Cancel". It starts the download when it is built.

    The download ends in one of three ways:
    - it finishes: the data is saved under the target's name (or a free sibling of it)
      and the callback gets `succeeded` with that file, or `failed` with the target,
      which then does not exist; then the window closes;
    - "Cancel": the download stops, its partial data is removed, the window closes and
      the callback gets `cancelled`;
    - the window is closed otherwise (close button, Escape): the download stops, its
      partial data is removed and the callback is not called.
*/
class DownloadDialogComponent final : public juce::Component,
                                      public juce::URL::DownloadTaskListener,
                                      private juce::Timer
{
public:
    DownloadDialogComponent (const juce::URL& url, const juce::File& targetFile, Dialogs::DownloadCallback callback);
    ~DownloadDialogComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Download thread: hands the outcome to the message thread. */
    void finished (juce::URL::DownloadTask* task, bool success) override;
    /** Download thread: only keeps the fraction for the progress bar. */
    void progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

    const juce::File& getTargetFile() const noexcept { return targetFile; }

private:
    void cancel();
    void complete();
    void closeWindow();
    void timerCallback() override;

    juce::URL url;
    juce::File targetFile;
    std::unique_ptr<FileDownloadTask> task;
    Dialogs::DownloadCallback callback;
    juce::ProgressBar progressBar { downloadProgress };
    juce::Label label;
    juce::TextButton cancelButton { "Cancel" };
    double downloadProgress = 0.0;
    std::atomic<double> reportedProgress { 0.0 };

    // Made on the message thread before the download starts; the download thread only
    // copies it.
    juce::Component::SafePointer<DownloadDialogComponent> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadDialogComponent)
};

} // namespace zarvo
