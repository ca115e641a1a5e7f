#include "zarvo/scanner/ScanQueue.h"

#include "zarvo/scanner/ClapScanner.h"
#include "zarvo/scanner/KontaktScanner.h"
#include "zarvo/scanner/VSTScanner.h"

namespace zarvo
{

ScanQueue::ScanQueue (SearchPathCallback searchPathCallback,
                      ProgressCallbackFactory progressFactory,
                      ScansFinishedCallback finishedCallback,
                      ScannerFactory factory)
    : juce::Thread ("ScanQueue"),
      searchPathForFormat (std::move (searchPathCallback)),
      progressCallbackForFormat (std::move (progressFactory)),
      scansFinishedCallback (std::move (finishedCallback)),
      scannerFactory (std::move (factory))
{

    startThread();
}

ScanQueue::~ScanQueue()
{
    cancelAll();
    signalThreadShouldExit();
    notify();

    // A cancelled scanner returns within a few hundred milliseconds; wait well past
    // that rather than let the thread be killed in the middle of a scan, which would
    // leave its lock held and its scanner programs unsupervised.
    stopThread (10000);
}

bool ScanQueue::queueScan (PluginFormat::Type format, juce::StringArray files)
{
    {
        const std::scoped_lock sl (lock);

        if (! addJob (format, std::move (files)))
            return false;
    }

    notify();
    return true;
}

void ScanQueue::queueAllScans()
{
    // All formats join the queue together: one queued after another could find the first
    // already finished, and its result would go out as a batch of its own.
    {
        const std::scoped_lock sl (lock);

        for (auto format : PluginFormat::getScannableTypes())
            addJob (format, {});
    }

    notify();
}

bool ScanQueue::addJob (PluginFormat::Type format, juce::StringArray files)
{
    const auto name = PluginFormat::toString (format);

    if (currentScan.load() == static_cast<int32_t> (format))
    {
        DBG ("ScanQueue: Scan already in progress for " << name);
        return false;
    }

    for (const auto& job : jobs)
    {
        if (job.format == format)
        {
            DBG ("ScanQueue: Scan already queued for " << name);
            return false;
        }
    }

    DBG ("ScanQueue: Queued scan for " << name);
    jobs.push_back ({ format, std::move (files), cancelGeneration });
    return true;
}

std::optional<PluginFormat::Type> ScanQueue::getCurrentScan() const
{
    const auto value = currentScan.load();

    if (value == idle)
        return std::nullopt;

    return static_cast<PluginFormat::Type> (value);
}

void ScanQueue::cancelAll()
{
    const std::scoped_lock sl (lock);

    jobs.clear();
    batch.clear();
    ++cancelGeneration;

    if (currentScanner != nullptr)
        currentScanner->cancel();
}

void ScanQueue::setScanTimeoutMs (int32_t milliseconds)
{
    scanTimeoutMs.store (milliseconds);
}

std::unique_ptr<Scanner> ScanQueue::makeDefaultScanner (PluginFormat::Type format,
                                                        const juce::FileSearchPath& searchPath,
                                                        ProgressCallback progress)
{
    switch (format)
    {
        case PluginFormat::Type::VST3:       return std::make_unique<VSTScanner> (searchPath, std::move (progress));
        case PluginFormat::Type::CLAP:       return std::make_unique<ClapScanner> (searchPath, std::move (progress));
        case PluginFormat::Type::Kontakt:    return std::make_unique<KontaktScanner> (searchPath, std::move (progress));
        case PluginFormat::Type::AAX:
        case PluginFormat::Type::AudioUnit:
        default:                             break;
    }

    return {};
}

std::unique_ptr<Scanner> ScanQueue::createScanner (PluginFormat::Type format)
{
    auto searchPath = searchPathForFormat != nullptr ? searchPathForFormat (format) : juce::FileSearchPath();
    auto progress = progressCallbackForFormat != nullptr ? postedToMessageThread (progressCallbackForFormat (format))
                                                         : ProgressCallback();

    auto scanner = scannerFactory != nullptr ? scannerFactory (format, searchPath, std::move (progress))
                                             : std::unique_ptr<Scanner>();

    if (scanner == nullptr)
    {
        jassertfalse;
        DBG ("Null scanner");
        return {};
    }

    scanner->setTimeout (scanTimeoutMs.load());
    return scanner;
}

std::optional<ScanQueue::Job> ScanQueue::popNextJob()
{
    const std::scoped_lock sl (lock);

    if (jobs.empty())
        return std::nullopt;

    auto job = std::move (jobs.front());
    jobs.pop_front();

    // Running from the moment it leaves the queue: in between, a second request for the
    // same format would find it neither queued nor running, and scan it twice.
    currentScan.store (static_cast<int32_t> (job.format));
    return job;
}

bool ScanQueue::isQueueEmpty()
{
    const std::scoped_lock sl (lock);
    return jobs.empty();
}

ProgressCallback ScanQueue::postedToMessageThread (ProgressCallback callback) const
{
    if (callback == nullptr)
        return {};

    // Progress reaches the view the way the batch does: on the message thread, and
    // never once the queue is gone.
    return [weakQueue = selfReference, shared = std::make_shared<ProgressCallback> (std::move (callback))]
           (const juce::String& item, double fraction)
    {
        juce::MessageManager::callAsync ([weakQueue, shared, item, fraction]
        {
            if (weakQueue != nullptr)
                (*shared) (item, fraction);
        });
    };
}

void ScanQueue::postBatch (std::vector<ScanResult> results)
{
    juce::MessageManager::callAsync ([weakQueue = selfReference,
                                      delivered = std::move (results)]
    {
        // The queue lives and dies on the message thread, so this test cannot race
        // with its destruction.
        if (auto* queue = weakQueue.get())
            if (queue->scansFinishedCallback != nullptr)
                queue->scansFinishedCallback (std::span<const ScanResult> (delivered));
    });
}

void ScanQueue::run()
{
    while (! threadShouldExit())
    {
        auto job = popNextJob();

        if (! job.has_value())
        {
            wait (100);
            continue;
        }

        std::vector<juce::File> files;
        files.reserve (static_cast<size_t> (job->files.size()));

        for (const auto& path : job->files)
            files.emplace_back (path);

        auto scanner = createScanner (job->format);

        if (scanner == nullptr)
        {
            currentScan.store (idle);
            continue;
        }

        Scanner* running = nullptr;

        {
            const std::scoped_lock sl (lock);
            currentScanner = std::move (scanner);
            running = currentScanner.get();

            if (job->generation != cancelGeneration)
                running->cancel();
        }

        currentScan.store (static_cast<int32_t> (job->format));

        // Only this thread replaces currentScanner, so the pointer stays valid here
        // while cancelAll reaches the same scanner under the lock.
        auto result = running->scan (std::span<const juce::File> (files));

        currentScan.store (idle);

        {
            const std::scoped_lock sl (lock);
            currentScanner.reset();
        }

        if (result.status == static_cast<int32_t> (ScanResult::Status::cancelled))
            continue;

        const auto nothingWaiting = isQueueEmpty();

        const std::scoped_lock sl (lock);
        batch.push_back (std::move (result));

        if (nothingWaiting)
        {
            postBatch (std::move (batch));
            batch.clear();
        }
    }
}

} // namespace zarvo
