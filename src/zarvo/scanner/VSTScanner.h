#pragma once

#include "zarvo/scanner/Scanner.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace zarvo
{

/** The VST3 scanner: each plug-in file is scanned by the scanner program in a job
    of its own thread pool, under a per-file time-out, with one retry for a file
    whose scan failed.

    On this platform a plug-in file is a ".vst3" bundle folder or a plain module
    file ending in ".vst3"; the folder walk collects those without entering them.
*/
class VSTScanner final : public Scanner
{
public:
    VSTScanner (const juce::FileSearchPath& searchPath, ProgressCallback callback);

    /** As above, with the step that scans one file in a child process; tests and
        tools use it to run a scanner program that does not lie beside the running one. */
    VSTScanner (const juce::FileSearchPath& searchPath, ProgressCallback callback, FileScanner fileScanner);

    ~VSTScanner() override;

    ScanResult scan (std::span<const juce::File> filesToScan) override;

    /** Also wakes scan() at once, so that it stops its runs without waiting for one to end. */
    void cancel() override;

    /** Reports the file about to be scanned with the share of files already finished. */
    void reportFileProgress (const juce::String& fileName);

    /** Takes the result of one job: keeps it, or starts the retry of a first failure. */
    void onJobFinished (FileScanResult result);

    /** Runs one file through the scanner program under the time-out; nothing when the scan
        was cancelled or `alsoStop` answered true meanwhile. */
    std::optional<FileScanResult> scanFileInChild (const juce::File& file, const std::function<bool()>& alsoStop);

    /** The number of pool threads for a machine with this many physical cores. */
    static int getThreadPoolSize (int numPhysicalCores) noexcept;

    /** The per-file step for a scanner program at the given path instead of the one
        beside the running program. */
    static FileScanner makeFileScanner (const juce::String& scannerProgram);

    int getNumThreads() const noexcept     { return numThreads; }

private:
    bool findVSTFiles();
    void addJob (const juce::File& file);
    std::vector<FileScanResult> inFileOrder (std::vector<FileScanResult> unordered) const;

    juce::FileSearchPath searchPath;
    FileScanner fileScanner;
    int numThreads;
    std::atomic<uint64_t> numFilesDone { 0 };
    std::mutex resultsLock;
    std::vector<FileScanResult> results;
    std::vector<juce::File> files;
    int maxTries = 2;
    std::unordered_map<juce::String, int> tries;

    // Woken by every finished job, so that the scan notices the end of its last job
    // without waiting for the next poll.
    juce::WaitableEvent jobFinished;

    // Declared last so that it goes first: its destruction waits for any job still
    // running, and jobs use everything above.
    juce::ThreadPool threadPool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSTScanner)
};

} // namespace zarvo
