#include "zarvo/data/ImageDownloadTask.h"

#include "zarvo/data/UserFileWriter.h"

namespace zarvo
{

ImageDownloadTask::ImageDownloadTask (const juce::URL& url, const juce::File& target,
                                      juce::URL::DownloadTaskListener* listenerToUse, int timeoutMs)
    : juce::Thread ("ImageDownloadTask"),
      stream (url, false),
      listener (listenerToUse),
      timeoutMs ((juce::uint32) juce::jmax (0, timeoutMs))
{
    targetLocation = target;
    stream.withConnectionTimeout (timeoutMs);
    startThread();
}

ImageDownloadTask::~ImageDownloadTask()
{
    cancel();
    waitForThreadToExit (-1);
}

void ImageDownloadTask::cancel()
{
    signalThreadShouldExit();
    stream.cancel();
}

void ImageDownloadTask::cancelIfOverdue()
{
    if (! hasFinished() && juce::Time::getMillisecondCounter() - started >= timeoutMs)
        cancel();
}

void ImageDownloadTask::run()
{
    const bool ok = transfer();

    failed = ! ok;
    done = true;

    if (listener != nullptr && ! threadShouldExit())
        listener->finished (this, ok);
}

bool ImageDownloadTask::transfer()
{
    if (threadShouldExit() || ! stream.connect (nullptr) || threadShouldExit())
        return false;

    // A transfer that fails leaves what the cache held before: nothing, or a whole image.
    UserFileWriter out (targetLocation);

    if (out.getStatus().failed())
    {
        juce::Logger::writeToLog ("ImageDownloadTask: " + out.getStatus().getErrorMessage());
        return false;
    }

    const auto expectedLength = stream.getTotalLength();

    if (expectedLength > maxBytes)
        return false;
    juce::int64 received = 0;
    juce::HeapBlock<char> buffer (0x8000);

    while (! stream.isExhausted() && ! threadShouldExit())
    {
        const auto numRead = stream.read (buffer.get(), 0x8000);

        if (numRead < 0 || stream.isError())
            return false;

        if (numRead == 0)
            continue;

        if (! out.write (buffer.get(), static_cast<size_t> (numRead)))
            return false;

        received += numRead;

        if (received > maxBytes)
            return false;
    }

    if (threadShouldExit() || stream.isError() || (expectedLength >= 0 && received != expectedLength))
        return false;

    if (const auto saved = out.commit(); saved.failed())
    {
        juce::Logger::writeToLog ("ImageDownloadTask: " + saved.getErrorMessage());
        return false;
    }

    return true;
}

} // namespace zarvo
