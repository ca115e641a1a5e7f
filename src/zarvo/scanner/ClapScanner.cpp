/*
 * Finds .clap files on a search path, or takes the given ones, and scans each in a child run of
 * the scanner program, collecting one FileScanResult per file. The two-argument constructor uses
 * the scanner program found by ZarvoPluginScannerProxy; the other takes any per-file step.
 * Cancellation is checked between files, and an empty result from scanFileWithDeadline also
 * cancels.
 */
#include "zarvo/scanner/ClapScanner.h"

#include "zarvo/scanner/PluginFileFinder.h"
#include "zarvo/scanner/ZarvoPluginScannerProxy.h"

namespace zarvo
{

ClapScanner::ClapScanner (const juce::FileSearchPath& path, ProgressCallback callback)
    : ClapScanner (path, std::move (callback), makeFileScanner (ZarvoPluginScannerProxy::getExecutable()))
{
}

ClapScanner::ClapScanner (const juce::FileSearchPath& path, ProgressCallback callback, FileScanner scanner)
    : Scanner (std::move (callback)),
      searchPath (path),
      fileScanner (std::move (scanner))
{
}

ClapScanner::FileScanner ClapScanner::makeFileScanner (const juce::String& scannerProgram)
{
    // The program path is captured by value, so the step stays usable after the caller's string is
    // gone.
    return [scannerProgram] (const juce::File& file, std::function<bool()> shouldCancel)
    {
        return scanFileInChildProcess (scannerProgram, PluginFormat::Type::CLAP, file, std::move (shouldCancel));
    };
}

ScanResult ClapScanner::scan (std::span<const juce::File> filesToScan)
{
    // An empty list means searching the path; a cancel during the search cancels the scan.
    if (filesToScan.empty())
    {
        if (! findClapFiles())
            return makeCancelledResult();
    }
    else
    {
        files.assign (filesToScan.begin(), filesToScan.end());
    }

    const auto numFiles = files.size();

    for (size_t i = 0; i < numFiles; ++i)
    {
        if (isCancelled())
            return makeCancelledResult();

        // Progress is the share finished before this file, e.g. 0, 1/3 and 2/3 for three files.
        reportProgress (files[i].getFileName(), (double) i / (double) numFiles);

        // A cancel that came while this file ran has killed its run; the scan is
        // cancelled, not completed with a failure of that file.
        auto result = scanFileWithDeadline (PluginFormat::Type::CLAP, files[i], fileScanner, {});

        if (! result.has_value())
            return makeCancelledResult();

        results.push_back (std::move (*result));
    }

    return makeCompletedResult (PluginFormat::Type::CLAP, results);
}

bool ClapScanner::findClapFiles()
{
    files.clear();

    PluginFileFinder finder ([] (const juce::File& file, bool isFolder)
    {
        return ! isFolder && file.getFileName().endsWithIgnoreCase (".clap");
    });

    finder.onUnreadableFolder = [this] (const juce::File& folder, const juce::String& reason)
    {
        juce::Logger::writeToLog ("ClapScanner: Cannot read " + folder.getFullPathName() + ": " + reason);
        // An unreadable folder becomes a result of its own, so the scan reports it even though it
        // yields no files.
        results.push_back (FileScanResult::unreadableFolder (folder, juce::Time::getCurrentTime(), reason));
    };

    // A false answer from find is taken as cancellation.
    return finder.find (searchPath, [this] { return isCancelled(); }, files);
}

} // namespace zarvo
