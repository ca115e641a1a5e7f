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

    /** As above, with the step that scans one file in a child process; tests and
        tools use it to run a scanner program that does not lie beside the running one. */
    ClapScanner (const juce::FileSearchPath& searchPath, ProgressCallback callback, FileScanner fileScanner);

    ~ClapScanner() override = default;

    ScanResult scan (std::span<const juce::File> filesToScan) override;

    /** The per-file step for a scanner program at the given path. */
    static FileScanner makeFileScanner (const juce::String& scannerProgram);

private:
    bool findClapFiles();

    std::vector<FileScanResult> results;
    std::vector<juce::File> files;
    juce::FileSearchPath searchPath;
    FileScanner fileScanner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapScanner)
};

} // namespace zarvo
