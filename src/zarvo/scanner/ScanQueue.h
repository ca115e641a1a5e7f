#pragma once

#include "zarvo/scanner/Scanner.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zarvo
{

/** Runs format scans off the message thread, one at a time, first in, first out.

    The owner queues formats; the queue thread makes a fresh scanner per format,
    runs it, and gathers completed results into a batch that goes to the message
    thread in one call once nothing more is waiting. Cancelling drops everything
    waiting or gathered and stops the running scanner.

    Views receive everything on the message thread: the progress callbacks that the
    factory makes are called there, posted by the queue (a scanner calls its progress
    callback on scan threads), and neither progress nor a batch arrives once the queue
    has been destroyed.
*/
class ScanQueue final : public juce::Thread
{
public:
    using SearchPathCallback = std::function<juce::FileSearchPath (PluginFormat::Type)>;
    using ProgressCallbackFactory = std::function<ProgressCallback (PluginFormat::Type)>;
    using ScansFinishedCallback = std::function<void (std::span<const ScanResult>)>;

    /** Makes the scanner of a format from its search path and progress callback; an
        empty pointer for a format that cannot be scanned. */
    using ScannerFactory = std::function<std::unique_ptr<Scanner> (PluginFormat::Type,
                                                                   const juce::FileSearchPath&,
                                                                   ProgressCallback)>;

    /** Starts the queue thread. The factory decides which scanner serves a format;
        by default the VST3, CLAP and Kontakt scanners with their standard settings. */
    ScanQueue (SearchPathCallback searchPathForFormat,
               ProgressCallbackFactory progressCallbackForFormat,
               ScansFinishedCallback scansFinishedCallback,
               ScannerFactory scannerFactory = makeDefaultScanner);

    ~ScanQueue() override;

    /** Queues a format scan (an empty list lets the scanner find its own files).
        Refused when that format is already running or waiting. */
    bool queueScan (PluginFormat::Type format, juce::StringArray files);

    /** Queues every scannable format in the standard order, without files. */
    void queueAllScans();

    /** The format being scanned right now, if any. Lock-free: meant for polling. */
    std::optional<PluginFormat::Type> getCurrentScan() const;

    /** Drops waiting scans and undelivered results and cancels the running scanner.
        Does not wait for the scanner to stop. */
    void cancelAll();

    /** The per-file time-out of scanners created from now on. */
    void setScanTimeoutMs (int32_t milliseconds);

    static std::unique_ptr<Scanner> makeDefaultScanner (PluginFormat::Type format,
                                                        const juce::FileSearchPath& searchPath,
                                                        ProgressCallback progress);

private:
    struct Job
    {
        PluginFormat::Type format;
        juce::StringArray files;
        uint64_t generation = 0;
    };

    void run() override;

    /** Called with the lock held; false when the format is running or waiting. */
    bool addJob (PluginFormat::Type format, juce::StringArray files);

    std::unique_ptr<Scanner> createScanner (PluginFormat::Type format);
    std::optional<Job> popNextJob();
    bool isQueueEmpty();
    void postBatch (std::vector<ScanResult> results);
    ProgressCallback postedToMessageThread (ProgressCallback callback) const;

    static constexpr int32_t idle = -1;

    SearchPathCallback searchPathForFormat;
    ProgressCallbackFactory progressCallbackForFormat;
    ScansFinishedCallback scansFinishedCallback;
    ScannerFactory scannerFactory;

    std::mutex lock;
    std::deque<Job> jobs;
    std::atomic<int32_t> currentScan { idle };
    std::vector<ScanResult> batch;
    std::unique_ptr<Scanner> currentScanner;
    std::atomic<int32_t> scanTimeoutMs { 5000 };

    // Counts cancelAll calls, so that a job popped just before a cancel is cancelled
    // as soon as its scanner exists instead of running to the end.
    uint64_t cancelGeneration = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScanQueue)

    // Made on the message thread with the queue, so that scan threads only ever copy it.
    const juce::WeakReference<ScanQueue> selfReference { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanQueue)
};

} // namespace zarvo
