#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>

namespace zarvo
{

/** Downloads one address into a file on a thread of its own, so the caller never blocks on
    the network, and destroying the task ends it at any stage, the name look-up included. */
class ImageDownloadTask final : public juce::URL::DownloadTask,
                                private juce::Thread
{
public:
    /** How a download reaches the network. This layer knows no transport: the program hands
        one down (WebDownload::fetch). Fetches the address on the calling thread and gives the
        body of a whole answer of at most `maxBytes`, or nothing; it ends within `timeoutMs`,
        the name look-up included, and soon after `cancelled` turns true, whatever it waits for. */
    using Fetch = std::function<std::optional<juce::MemoryBlock> (const juce::URL& url, size_t maxBytes, int timeoutMs,
                                                                  const std::atomic<bool>& cancelled)>;

    /** Starts at once. The listener hears `finished` on the download thread unless the task is
        being destroyed. The time-out is for the whole download. Without a fetch the download
        fails at once. */
    ImageDownloadTask (const juce::URL& url, const juce::File& target,
                       juce::URL::DownloadTaskListener* listener, Fetch fetch, int timeoutMs);

    /** Cancels the transfer and waits for the thread, which ends promptly once cancelled. */
    ~ImageDownloadTask() override;

    /** Makes a running transfer end soon, without waiting for it. */
    void cancel();

    /** More than any image of the cache needs: an answer that goes on past it is not an image. */
    static constexpr size_t maxBytes = 8 * 1024 * 1024;

    bool hasFinished() const noexcept   { return done.load(); }
    bool succeeded() const noexcept     { return done.load() && ! failed.load(); }

private:
    void run() override;
    bool transfer();

    const juce::URL url;
    const Fetch fetch;
    juce::URL::DownloadTaskListener* const listener;
    const int timeoutMs;
    std::atomic<bool> cancelled { false }, done { false }, failed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageDownloadTask)
};

} // namespace zarvo
