/*
 * Runs one fetch on its own thread and writes any body through a UserFileWriter to the target.
 * cancel and the destructor set both stop signals: the flag the fetch watches and the thread's
 * exit request.
 */
#include "zarvo/data/ImageDownloadTask.h"

#include "zarvo/data/UserFileWriter.h"

namespace zarvo
{

ImageDownloadTask::ImageDownloadTask (const juce::URL& urlToFetch, const juce::File& target,
                                      juce::URL::DownloadTaskListener* listenerToUse, Fetch fetchToUse, int timeout)
    : juce::Thread ("ImageDownloadTask"),
      url (urlToFetch),
      fetch (std::move (fetchToUse)),
      listener (listenerToUse),
      timeoutMs (juce::jmax (0, timeout))
{
    // targetLocation belongs to the DownloadTask base, so it is assigned here, before startThread,
    // so that the thread sees it.
    targetLocation = target;
    startThread();
}

ImageDownloadTask::~ImageDownloadTask()
{
    // cancelled reaches the fetch. The thread's exit request reaches the checks in transfer and
    // keeps the listener from being called.
    cancel();
    waitForThreadToExit (-1);
}

void ImageDownloadTask::cancel()
{
    cancelled = true;
    signalThreadShouldExit();
}

void ImageDownloadTask::run()
{
    const bool ok = transfer();

    // failed is stored before done, so a reader that sees done as true also sees the final value
    // of failed.
    failed = ! ok;
    done = true;

    if (listener != nullptr && ! threadShouldExit())
        listener->finished (this, ok);
}

bool ImageDownloadTask::transfer()
{
    if (fetch == nullptr || threadShouldExit())
        return false;

    const auto body = fetch (url, maxBytes, timeoutMs, cancelled);

    // Checked again after the fetch, so a body that arrives after cancelling is not written.
    if (! body.has_value() || threadShouldExit())
        return false;

    // A transfer that fails leaves what the cache held before: nothing, or a whole image.
    UserFileWriter out (targetLocation);

    if (out.getStatus().failed())
    {
        juce::Logger::writeToLog ("ImageDownloadTask: " + out.getStatus().getErrorMessage());
        return false;
    }

    if (! out.write (body->getData(), body->getSize()))
        return false;

    if (const auto saved = out.commit(); saved.failed())
    {
        juce::Logger::writeToLog ("ImageDownloadTask: " + saved.getErrorMessage());
        return false;
    }

    return true;
}

} // namespace zarvo
