/*
 * Holds the state every format scanner shares: a cancel flag that the message thread sets and scan
 * threads poll, a per-file time-out, and a progress callback guarded by a mutex. Subclasses run
 * each file through scanFileWithDeadline and build their answer with makeCancelledResult or
 * makeCompletedResult.
 */
#include "zarvo/scanner/Scanner.h"

#include "zarvo/scanner/RunDeadline.h"
#include "zarvo/scanner/ScannerChildAnswer.h"

namespace zarvo
{

Scanner::Scanner (ProgressCallback callback)
    : progressCallback (std::move (callback))
{
}

bool Scanner::isCancelled() const           { return cancelled.load(); }
void Scanner::cancel()                      { cancelled.store (true); }
int32_t Scanner::getTimeout() const         { return timeoutMs; }
void Scanner::setTimeout (int32_t ms)       { timeoutMs = ms; }

ScanResult Scanner::makeCancelledResult()
{
    ScanResult result;
    result.status = static_cast<int32_t> (ScanResult::Status::cancelled);
    return result;
}

ScanResult Scanner::makeCompletedResult (PluginFormat::Type format, std::vector<FileScanResult> fileResults)
{
    ScanResult result;
    result.status = static_cast<int32_t> (ScanResult::Status::completed);
    // Only a completed result gets a time and a format; makeCancelledResult sets neither.
    result.time = juce::Time::getCurrentTime();
    result.format = format;
    result.fileResults = std::move (fileResults);
    return result;
}

std::optional<FileScanResult> Scanner::scanFileWithDeadline (PluginFormat::Type format, const juce::File& file,
                                                             const FileScanner& step, const std::function<bool()>& alsoStop)
{
    const auto start = juce::Time::getCurrentTime();
    // The deadline is built from getTimeout when each file starts, so a setTimeout call during a
    // scan takes effect from the next file on.
    RunDeadline deadline (getTimeout());

    auto result = step (file, [this, &deadline, &alsoStop]
    {
        return isCancelled() || (alsoStop && alsoStop()) || deadline.hasPassed();
    });

    // Cancel is checked before the time-out, so a run that was stopped by cancel gives nothing
    // even if its deadline had also passed.
    if (isCancelled() || (alsoStop && alsoStop()))
        return std::nullopt;

    if (deadline.hasTimedOut())
    {
        juce::Logger::writeToLog (ScannerChildAnswer::getLogPrefix (format) + "Timeout scanning file: " + file.getFullPathName());
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::timedOut (file, end, end - start);
    }

    return result;
}

void Scanner::reportProgress (const juce::String& item, double fraction)
{
    if (progressCallback)
    {
        const std::scoped_lock sl (progressLock);
        progressCallback (item, fraction);
    }
}

} // namespace zarvo
