#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zarvo
{

/** Downloads one address into a file on a thread of its own. Unlike the task that JUCE's
    URL::downloadToFile makes, it also connects on that thread, so the caller never blocks on
    the network and destroying the task cancels it at any stage, connecting included. */
class ImageDownloadTask final : public juce::URL::DownloadTask,
                                private juce::Thread
{
public:
    /** Starts at once. The listener hears `finished` on the download thread unless the task is
        being destroyed. The time-out is for the whole download; the one who runs the task ends
        it through `cancelIfOverdue`, since a read of a slow answer waits inside JUCE's stream. */
    ImageDownloadTask (const juce::URL& url, const juce::File& target,
                       juce::URL::DownloadTaskListener* listener, int timeoutMs);

    /** Cancels the transfer and waits for the thread, which ends promptly once cancelled. */
    ~ImageDownloadTask() override;

    /** Makes a running transfer end soon, without waiting for it. */
    void cancel();

    /** Cancels the transfer when it has run longer than its time-out. Any thread. */
    void cancelIfOverdue();

    /** More than any image of the cache needs: an answer that goes on past it is not an image. */
    static constexpr juce::int64 maxBytes = 8 * 1024 * 1024;

    bool hasFinished() const noexcept   { return done.load(); }
    bool succeeded() const noexcept     { return done.load() && ! failed.load(); }

private:
    void run() override;
    bool transfer();

    juce::WebInputStream stream;
    juce::URL::DownloadTaskListener* const listener;
    const juce::uint32 started = juce::Time::getMillisecondCounter();
    const juce::uint32 timeoutMs;
    std::atomic<bool> done { false }, failed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageDownloadTask)
};

} // namespace zarvo
