#pragma once

#include "zarvo/data/ScanResult.h"

#include <atomic>
#include <functional>
#include <span>
#include <vector>

namespace zarvo
{

/** Receives the file name about to be scanned and the share of files already finished (0..1). */
using ProgressCallback = std::function<void (const juce::String&, double)>;

/** The base of the format scanners: one scan of a list of files into one ScanResult.

    The scan queue creates one scanner per format scan, sets its time-out, runs
    scan() on its own thread and may cancel it from the message thread.
*/
class Scanner
{
public:
    explicit Scanner (ProgressCallback callback);
    virtual ~Scanner() = default;

    /** Scans the given files in order; an empty list makes the scanner find its own files. */
    virtual ScanResult scan (std::span<const juce::File> files) = 0;

    virtual bool isCancelled() const;
    virtual void cancel();
    virtual void reportProgress (const juce::String& item, double fraction);
    virtual int32_t getTimeout() const;
    virtual void setTimeout (int32_t milliseconds);

protected:
    /** A scan that was cancelled: no file results, no format. */
    static ScanResult makeCancelledResult();

    /** A scan of the format that went through all its files. */
    static ScanResult makeCompletedResult (PluginFormat::Type format, std::vector<FileScanResult> fileResults);

private:
    ProgressCallback progressCallback;
    std::atomic<bool> cancelled { false };
    int32_t timeoutMs = 5000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scanner)
};

} // namespace zarvo
