/*
 * Runs a VST3 scan over a search path or a given file list, with one thread-pool job per plug-in
 * file and each file scanned by a separate scanner program. scan() collects the files, queues
 * their jobs and then waits on jobFinished, polling for cancellation and completion. Each job
 * calls scanFileInChild and hands its result to onJobFinished, which either queues one retry for a
 * first failure or stores the result under resultsLock and counts the file as done. The collected
 * results are returned in the order of the file list.
 */
#include "zarvo/scanner/VSTScanner.h"

#include "zarvo/scanner/PluginFileFinder.h"
#include "zarvo/scanner/VSTScannerThreadPoolJob.h"
#include "zarvo/scanner/ZarvoPluginScannerProxy.h"

#include <algorithm>

namespace zarvo
{

VSTScanner::VSTScanner (const juce::FileSearchPath& path, ProgressCallback callback)
    : VSTScanner (path, std::move (callback), makeFileScanner (ZarvoPluginScannerProxy::getExecutable()))
{
}

VSTScanner::VSTScanner (const juce::FileSearchPath& path, ProgressCallback callback, FileScanner scanner)
    : Scanner (std::move (callback)),
      searchPath (path),
      fileScanner (std::move (scanner)),
      numThreads (getThreadPoolSize (juce::SystemStats::getNumPhysicalCpus())),
      threadPool (numThreads)
{
    juce::Logger::writeToLog ("VSTScanner: Using " + juce::String (numThreads) + " threads for scanning");
}

VSTScanner::~VSTScanner()
{
    // Interrupts any queued and running jobs and waits up to 1000 ms for them, before members
    // those jobs use are destroyed.
    threadPool.removeAllJobs (true, 1000);
}

int VSTScanner::getThreadPoolSize (int numPhysicalCores) noexcept
{
    // One core is left free, within 1 to 8 threads: 4 cores give 3 threads, 1 core gives 1, 16
    // cores give 8.
    return juce::jlimit (1, 8, numPhysicalCores - 1);
}

ScanResult VSTScanner::scan (std::span<const juce::File> filesToScan)
{
    // An empty span means "walk the search path"; a false return from the walk is treated as a
    // cancelled scan.
    if (filesToScan.empty())
    {
        if (! findVSTFiles())
            return makeCancelledResult();
    }
    else
    {
        files.assign (filesToScan.begin(), filesToScan.end());
    }

    if (isCancelled())
        return makeCancelledResult();

    juce::Logger::writeToLog ("VSTScanner: Scanning " + juce::String ((int) files.size()) + " VST files for plugins");

    for (const auto& file : files)
        addJob (file);

    for (;;)
    {
        // The cancel flag is looked at before the end test, so a cancel that comes
        // while the last file runs ends as a cancelled scan, not as a completed one
        // holding that file's broken run.
        if (isCancelled())
        {
            if (! threadPool.removeAllJobs (true, 1000))
                juce::Logger::writeToLog ("VSTScanner: Failed to cancel all jobs");

            return makeCancelledResult();
        }

        // The pool-empty test also ends the scan when jobs have finished without counting every
        // file. Retries keep the pool from emptying early, since a retry is queued before its
        // failed job ends.
        if (numFilesDone.load() >= files.size() || threadPool.getNumJobs() == 0)
        {
            const std::scoped_lock sl (resultsLock);
            return makeCompletedResult (PluginFormat::Type::VST3, inFileOrder (results));
        }

        // The wait ends early when a job finishes or cancel() signals, and otherwise after 100 ms
        // so the cancel flag is checked again.
        jobFinished.wait (100);
    }
}

void VSTScanner::cancel()
{
    Scanner::cancel();
    jobFinished.signal();
}

void VSTScanner::addJob (const juce::File& file)
{
    threadPool.addJob (new VSTScannerThreadPoolJob (*this, file), true);
}

std::vector<FileScanResult> VSTScanner::inFileOrder (std::vector<FileScanResult> unordered) const
{
    // The pool finishes files in whatever order their runs take; the result does not.
    std::unordered_map<juce::String, size_t> positions;

    for (size_t i = 0; i < files.size(); ++i)
        positions.try_emplace (files[i].getFullPathName(), i);

    const auto positionOf = [&positions] (const FileScanResult& result)
    {
        const auto found = positions.find (result.getFile().getFullPathName());
        // Results whose file is not in the list, such as unreadable-folder entries, sort after
        // every listed file; stable_sort keeps their relative order.
        return found != positions.end() ? found->second : positions.size();
    };

    std::stable_sort (unordered.begin(), unordered.end(), [&] (const auto& a, const auto& b)
    {
        return positionOf (a) < positionOf (b);
    });

    return unordered;
}

void VSTScanner::reportFileProgress (const juce::String& fileName)
{
    // Guards against division by zero when there are no files. Example: 3 of 12 files done gives
    // 0.25.
    const auto total = files.empty() ? 1.0 : (double) files.size();
    reportProgress (fileName, (double) numFilesDone.load() / total);
}

void VSTScanner::onJobFinished (FileScanResult result)
{
    {
        const std::scoped_lock sl (resultsLock);
        const auto path = result.getFile().getFullPathName();

        if (result.getStatus() == static_cast<int32_t> (FileScanResult::Status::failed))
        {
            auto& retries = tries[path];

            // With maxTries at 2, a file is retried once: the first failure raises its count from
            // 0 to 1, and the second failure is kept as the result.
            if (retries < maxTries - 1)
            {
                ++retries;
                juce::Logger::writeToLog ("VSTScanner: Failed to scan file " + path + " on try "
                                          + juce::String (retries) + ". Retrying.");

                // Added before this job ends, so the pool is never empty in between.
                addJob (result.getFile());
                return;
            }

            juce::Logger::writeToLog ("VSTScanner: Failed to scan file " + path + " after "
                                      + juce::String (maxTries) + " tries. Giving up.");
        }

        results.push_back (std::move (result));
        ++numFilesDone;
    }

    jobFinished.signal();
}

std::optional<FileScanResult> VSTScanner::scanFileInChild (const juce::File& file, const std::function<bool()>& alsoStop)
{
    return scanFileWithDeadline (PluginFormat::Type::VST3, file, fileScanner, alsoStop);
}

bool VSTScanner::findVSTFiles()
{
    files.clear();

    // A bundle folder and a plain module file are both one plug-in file.
    PluginFileFinder finder ([] (const juce::File& file, bool) { return file.hasFileExtension (".vst3"); });

    finder.onFolder = [] (const juce::File& folder)
    {
        juce::Logger::writeToLog ("VSTScanner: Scanning for VST files in directory: " + folder.getFullPathName());
    };

    finder.onFile = [] (const juce::File& file)
    {
        juce::Logger::writeToLog ("VSTScanner: Added VST file to scan queue: " + file.getFullPathName());
    };

    // Unreadable folders go into results, so they reach the final result, but they do not count
    // toward numFilesDone.
    finder.onUnreadableFolder = [this] (const juce::File& folder, const juce::String& reason)
    {
        juce::Logger::writeToLog ("VSTScanner: Cannot read " + folder.getFullPathName() + ": " + reason);
        const std::scoped_lock sl (resultsLock);
        results.push_back (FileScanResult::unreadableFolder (folder, juce::Time::getCurrentTime(), reason));
    };

    return finder.find (searchPath, [this] { return isCancelled(); }, files);
}

VSTScanner::FileScanner VSTScanner::makeFileScanner (const juce::String& scannerProgram)
{
    // The program path is captured by value, so the scanner stays valid after the caller's string
    // is gone.
    return [scannerProgram] (const juce::File& file, std::function<bool()> shouldCancel)
    {
        return scanFileInChildProcess (scannerProgram, PluginFormat::Type::VST3, file, std::move (shouldCancel));
    };
}

} // namespace zarvo
