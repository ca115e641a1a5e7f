#include "zarvo/scanner/VSTScannerThreadPoolJob.h"

#include "zarvo/scanner/RunDeadline.h"
#include "zarvo/scanner/VSTScanner.h"

namespace zarvo
{

VSTScannerThreadPoolJob::VSTScannerThreadPoolJob (VSTScanner& owner, juce::File fileToScan, int32_t timeoutMilliseconds)
    : juce::ThreadPoolJob (fileToScan.getFullPathName()),
      scanner (owner),
      file (std::move (fileToScan)),
      timeoutMs (timeoutMilliseconds)
{
}

juce::ThreadPoolJob::JobStatus VSTScannerThreadPoolJob::runJob()
{
    if (shouldExit() || scanner.isCancelled())
        return jobHasFinished;

    // JUCE names every pool thread "Pool"; name it after its work for debuggers and ps.
    juce::Thread::setCurrentThreadName ("VSTScanner");

    scanner.reportFileProgress (file.getFileName());

    RunDeadline deadline (timeoutMs);

    auto shouldCancel = [this, &deadline]
    {
        return shouldExit() || scanner.isCancelled() || deadline.hasPassed();
    };

    auto result = scanner.scanFileInChild (file, shouldCancel);

    // A cancelled scan keeps nothing, so its half-finished runs are not judged at all.
    if (shouldExit() || scanner.isCancelled())
        return jobHasFinished;

    if (deadline.hasTimedOut())
    {
        juce::Logger::writeToLog ("VSTScanner: Timeout scanning file: " + file.getFullPathName());
        scanner.onJobFinished (FileScanResult::timedOut (file, result.getTime(), result.getDuration()));
    }
    else
    {
        scanner.onJobFinished (std::move (result));
    }

    return jobHasFinished;
}

} // namespace zarvo
