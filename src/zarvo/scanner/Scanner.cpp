#include "zarvo/scanner/Scanner.h"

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
    result.time = juce::Time::getCurrentTime();
    result.format = format;
    result.fileResults = std::move (fileResults);
    return result;
}

void Scanner::reportProgress (const juce::String& item, double fraction)
{
    if (progressCallback)
        progressCallback (item, fraction);
}

} // namespace zarvo
