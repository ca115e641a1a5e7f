#include "zarvo/scanner/VSTScannerThreadPoolJob.h"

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

    // A time-out of zero or less still gives the child a moment, as the shortest
    // timer period would.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + (double) juce::jmax (1, (int) timeoutMs);

    auto shouldCancel = [this, deadline]
    {
        if (shouldExit() || scanner.isCancelled() || timedOut.load())
            return true;

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
        {
            timedOut.store (true);
            return true;
        }

        return false;
    };

    auto result = scanner.scanFileInChild (file, shouldCancel);

    // A cancelled scan keeps nothing, so its half-finished runs are not judged at all.
    if (shouldExit() || scanner.isCancelled())
        return jobHasFinished;

    if (timedOut.load())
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
