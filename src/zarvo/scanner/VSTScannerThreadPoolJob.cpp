#include "zarvo/scanner/VSTScannerThreadPoolJob.h"

#include "zarvo/scanner/VSTScanner.h"

namespace zarvo
{

VSTScannerThreadPoolJob::VSTScannerThreadPoolJob (VSTScanner& owner, juce::File fileToScan)
    : juce::ThreadPoolJob (fileToScan.getFullPathName()),
      scanner (owner),
      file (std::move (fileToScan))
{
}

juce::ThreadPoolJob::JobStatus VSTScannerThreadPoolJob::runJob()
{
    if (shouldExit() || scanner.isCancelled())
        return jobHasFinished;

    // JUCE names every pool thread "Pool"; name it after its work for debuggers and ps.
    juce::Thread::setCurrentThreadName ("VSTScanner");

    scanner.reportFileProgress (file.getFileName());

    // A cancelled scan keeps nothing, so its half-finished runs are not judged at all.
    if (auto result = scanner.scanFileInChild (file, [this] { return shouldExit(); }))
        scanner.onJobFinished (std::move (*result));

    return jobHasFinished;
}

} // namespace zarvo
