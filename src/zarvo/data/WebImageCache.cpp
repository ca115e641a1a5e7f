#include "zarvo/data/WebImageCache.h"

#include "zarvo/data/UserFileWriter.h"

#include <juce_events/juce_events.h>

namespace zarvo
{

WebImageCache::WebImageCache (juce::File directory, ImageDownloadTask::Fetch fetchToUse, int downloadTimeout)
    : juce::Thread ("WebImageCache"),
      cacheDirectory (std::move (directory)),
      fetch (std::move (fetchToUse)),
      timeoutMs (downloadTimeout)
{
    // The user's alone, as everything in the settings folder.
    if (const auto made = UserFileWriter::makePrivateFolder (cacheDirectory); made.failed())
        juce::Logger::writeToLog ("WebImageCache: " + made.getErrorMessage());

    startThread();
}

WebImageCache::~WebImageCache()
{
    // The worker never blocks on the network (tasks connect on their own threads), so it ends
    // as soon as it sees the request.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);

    // Cancel all first, so that the downloads wind down together rather than one by one.
    for (auto& [key, download] : downloads)
        download.second->cancel();

    downloads.clear();
}

juce::String WebImageCache::getCacheKey (const juce::URL& url)
{
    return juce::String::toHexString (url.toString (true).hashCode());
}

juce::Image WebImageCache::getImage (const juce::URL& url)
{
    const std::scoped_lock lock (imagesMutex);
    const auto key = getCacheKey (url);

    auto found = images.find (key);

    if (found == images.end())
    {
        found = images.emplace (key, placeholderImage).first;
        queueDownload (url);
    }

    return found->second;
}

void WebImageCache::setImageLoadedCallback (std::function<void()> callback)
{
    imageLoadedCallback = std::move (callback);
}

void WebImageCache::postImageLoaded()
{
    // The callback is read on the message thread when the call arrives, through a guard:
    // neither a destroyed cache nor an owner that has cleared its callback is reached.
    juce::MessageManager::callAsync ([cache = selfReference]
    {
        if (cache != nullptr && cache->imageLoadedCallback)
            cache->imageLoadedCallback();
    });
}

void WebImageCache::queueDownload (const juce::URL& url)
{
    {
        const std::scoped_lock lock (queueMutex);
        downloadQueue.push_back (url);
    }

    notify();
}

std::optional<juce::URL> WebImageCache::popNextUrl()
{
    const std::scoped_lock lock (queueMutex);

    if (downloadQueue.empty())
        return std::nullopt;

    auto url = std::move (downloadQueue.front());
    downloadQueue.pop_front();
    return url;
}

juce::File WebImageCache::getCacheFile (const juce::String& key) const
{
    return cacheDirectory.getChildFile (key);
}

void WebImageCache::storeImage (const juce::String& key, const juce::Image& image)
{
    const std::scoped_lock lock (imagesMutex);
    images[key] = image;
}

bool WebImageCache::loadFromFile (const juce::String& key)
{
    const auto file = getCacheFile (key);

    if (! file.existsAsFile())
        return false;

    const auto image = juce::ImageFileFormat::loadFrom (file);

    if (! image.isValid())
    {
        file.deleteFile();
        return false;
    }

    storeImage (key, image);
    postImageLoaded();
    return true;
}

void WebImageCache::startDownload (const juce::URL& url, const juce::String& key)
{
    const auto file = getCacheFile (key);
    juce::URL::DownloadTaskListener* listener = this;
    auto task = std::make_unique<ImageDownloadTask> (url, file, listener, fetch, timeoutMs);
    downloads.insert_or_assign (key, std::make_pair (url, std::move (task)));
    DBG ("WebImageCache: Started download of " << url.toString (false) << " to " << file.getFileName());
}

void WebImageCache::collectFinishedDownloads()
{
    for (auto it = downloads.begin(); it != downloads.end();)
    {
        const auto& [url, task] = it->second;

        if (! task->hasFinished())
        {
            ++it;
            continue;
        }

        if (task->succeeded())
        {
            const auto file = task->getTargetLocation();
            DBG ("WebImageCache: Downloaded " << url.toString (true) << " to " << file.getFileName());
            loadFromFile (file.getFileName());
        }
        else
        {
            DBG ("WebImageCache: Error downloading " << url.toString (true));
        }

        it = downloads.erase (it);
    }
}

void WebImageCache::run()
{
    for (;;)
    {
        // Each download ends within its time-out by itself, and wakes the worker when it does.
        wait (-1);

        if (threadShouldExit())
            return;

        while (auto url = popNextUrl())
        {
            if (threadShouldExit())
                return;

            const auto key = getCacheKey (*url);

            if (loadFromFile (key))
            {
                DBG ("WebImageCache: Loaded " << key << " from file");
            }
            else
            {
                startDownload (*url, key);
            }
        }

        collectFinishedDownloads();
    }
}

void WebImageCache::finished (juce::URL::DownloadTask*, bool success)
{
    if (! success)
    {
        DBG ("WebImageCache: Download failed");
    }

    notify();
}

} // namespace zarvo
