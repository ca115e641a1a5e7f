#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

class VSTScanner;

/** Scans one VST3 file for its VST3 scanner on a pool thread.

    The time-out is a deadline that the run's own should-cancel predicate checks,
    so it fires however busy any other thread is, and nothing refers to the job
    once runJob has returned.
*/
class VSTScannerThreadPoolJob final : public juce::ThreadPoolJob
{
public:
    VSTScannerThreadPoolJob (VSTScanner& owner, juce::File fileToScan);

    JobStatus runJob() override;

private:
    VSTScanner& scanner;
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSTScannerThreadPoolJob)
};

} // namespace zarvo
