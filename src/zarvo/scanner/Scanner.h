#pragma once

#include "zarvo/data/ScanResult.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zarvo
{

/** Receives the file name about to be scanned and the share of files already finished (0..1).

    It is called on the scanning threads: a scanner that scans files in parallel (the VST3
    scanner's pool) calls it from any of its pool threads, in no fixed order, but never from
    two at once. Views do not take it directly: the scan queue's callback forwards it to the
    message thread, the one way progress reaches them.
*/
using ProgressCallback = std::function<void (const juce::String&, double)>;

/** The base of the format scanners: one scan of a list of files into one ScanResult.

    The scan queue creates one scanner per format scan, sets its time-out, runs
    scan() on its own thread and may cancel it from the message thread.
*/
class Scanner
{
public:
    /** Scans one file in a run of the scanner program, given a predicate that answers
        true once the run must stop (time-out or cancel). */
    using FileScanner = std::function<FileScanResult (const juce::File& file, std::function<bool()> shouldCancel)>;

    explicit Scanner (ProgressCallback callback);
    virtual ~Scanner() = default;

    /** Scans the given files in order; an empty list makes the scanner find its own files. */
    virtual ScanResult scan (std::span<const juce::File> files) = 0;

    virtual bool isCancelled() const;
    virtual void cancel();
    /** Hands the progress to the callback; calls from several threads are taken one at a time. */
    virtual void reportProgress (const juce::String& item, double fraction);
    virtual int32_t getTimeout() const;
    virtual void setTimeout (int32_t milliseconds);

protected:
    /** A scan that was cancelled: no file results, no format. */
    static ScanResult makeCancelledResult();

    /** A scan of the format that went through all its files. */
    static ScanResult makeCompletedResult (PluginFormat::Type format, std::vector<FileScanResult> fileResults);

    /** Runs one file of the format through the step under this scanner's time-out. The
        run stops once the scan is cancelled, `alsoStop` answers true or the deadline
        passes. Nothing when the scan was cancelled or `alsoStop` answered true: the run
        was killed, so what it left says nothing about the file. A file whose deadline
        passed is timed out, with its log line. */
    std::optional<FileScanResult> scanFileWithDeadline (PluginFormat::Type format, const juce::File& file,
                                                        const FileScanner& step, const std::function<bool()>& alsoStop);

private:
    ProgressCallback progressCallback;
    std::mutex progressLock;
    std::atomic<bool> cancelled { false };
    int32_t timeoutMs = 5000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scanner)
};

} // namespace zarvo
