#pragma once

#include "zarvo/scanner/Scanner.h"

#include <vector>

namespace zarvo
{

/** Scans CLAP modules one after another, each in a run of the scanner program, so
    that a module that crashes or hangs only ends its own run. A run that outlasts
    the scanner's time-out is stopped and its file reported as timed out.
*/
class ClapScanner final : public Scanner
{
public:
    ClapScanner (const juce::FileSearchPath& searchPath, ProgressCallback callback);
    ~ClapScanner() override = default;

    ScanResult scan (std::span<const juce::File> filesToScan) override;

private:
    bool findClapFiles();
    void runChildProcess (const juce::File& file);

    std::vector<FileScanResult> results;
    std::vector<juce::File> files;
    juce::FileSearchPath searchPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapScanner)
};

} // namespace zarvo
