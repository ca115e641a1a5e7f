#include "zarvo/data/ImageDownloadTask.h"

namespace zarvo
{

ImageDownloadTask::ImageDownloadTask (const juce::URL& url, const juce::File& target,
                                      juce::URL::DownloadTaskListener* listenerToUse, int timeoutMs)
    : juce::Thread ("ImageDownloadTask"),
      stream (url, false),
      listener (listenerToUse)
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

void ImageDownloadTask::run()
{
    const bool ok = transfer();

    if (! ok)
        targetLocation.deleteFile();

    failed = ! ok;
    done = true;

    if (listener != nullptr && ! threadShouldExit())
        listener->finished (this, ok);
}

bool ImageDownloadTask::transfer()
{
    if (threadShouldExit() || ! stream.connect (nullptr) || threadShouldExit())
        return false;

    targetLocation.deleteFile();
    juce::FileOutputStream out (targetLocation);

    if (! out.openedOk())
        return false;

    const auto expectedLength = stream.getTotalLength();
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
    }

    out.flush();

    return ! threadShouldExit() && ! stream.isError() && out.getStatus().wasOk()
           && (expectedLength < 0 || received == expectedLength);
}

} // namespace zarvo
