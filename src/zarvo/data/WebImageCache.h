#pragma once

#include "zarvo/data/ImageDownloadTask.h"

#include <juce_graphics/juce_graphics.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace zarvo
{

/** Fetches images by address on its own thread and keeps them as files in a folder, so that an
    image is downloaded once and read from disk in later runs. The message thread gets at once
    what is in memory (a null image until the image has arrived) and hears through a callback,
    on the message thread, whenever an image has become available. */
class WebImageCache final : private juce::Thread,
                            private juce::URL::DownloadTaskListener
{
public:
    /** Creates the folder when needed and starts the worker. Downloads go through `fetch`
        (without one, images come only from the folder); each ends within `timeoutMs`, however
        slowly its answer comes and however long its name look-up takes. */
    WebImageCache (juce::File cacheDirectory, ImageDownloadTask::Fetch fetch, int timeoutMs = downloadTimeoutMs);

    /** Stops the worker and cancels the downloads still running; waits for their threads, which
        end promptly once cancelled, instead of killing any of them. */
    ~WebImageCache() override;

    /** The image of an address, or a null image while it is not available. Asks for it on the
        first call. Message thread. */
    juce::Image getImage (const juce::URL& url);

    /** Called on the message thread after each image that became available. Message thread;
        may be changed at any time, and an owner that goes before the cache clears it. A call
        posted before the cache was destroyed or the callback changed never arrives. */
    void setImageLoadedCallback (std::function<void()> callback);

    /** The name of the cached file of an address: the hexadecimal hash of its text. */
    static juce::String getCacheKey (const juce::URL& url);

    /** How long a download may take, the name look-up and connecting included, before it
        counts as failed. */
    static constexpr int downloadTimeoutMs = 30000;

private:
    void run() override;
    void finished (juce::URL::DownloadTask* task, bool success) override;
    void progress (juce::URL::DownloadTask*, juce::int64, juce::int64) override {}

    void queueDownload (const juce::URL& url);
    std::optional<juce::URL> popNextUrl();
    bool loadFromFile (const juce::String& key);
    void storeImage (const juce::String& key, const juce::Image& image);
    juce::File getCacheFile (const juce::String& key) const;
    void startDownload (const juce::URL& url, const juce::String& key);
    void collectFinishedDownloads();
    void postImageLoaded();

    std::deque<juce::URL> downloadQueue;
    std::unordered_map<juce::String, std::pair<juce::URL, std::unique_ptr<ImageDownloadTask>>> downloads;
    std::unordered_map<juce::String, juce::Image> images;
    std::function<void()> imageLoadedCallback;
    std::mutex imagesMutex;
    std::mutex queueMutex;
    const juce::File cacheDirectory;
    const ImageDownloadTask::Fetch fetch;
    const int timeoutMs;
    const juce::Image placeholderImage;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebImageCache)

    // Made on the constructing thread, so that the worker only ever copies it.
    const juce::WeakReference<WebImageCache> selfReference { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebImageCache)
};

} // namespace zarvo
