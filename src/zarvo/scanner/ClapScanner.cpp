#include "zarvo/scanner/ClapScanner.h"

#include "zarvo/scanner/PluginFileFinder.h"
#include "zarvo/scanner/RunDeadline.h"
#include "zarvo/scanner/ScannerChildAnswer.h"
#include "zarvo/scanner/ZarvoPluginScannerProxy.h"

namespace zarvo
{

namespace
{
    const juce::String logPrefix ("ClapScanner: ");

    /** Turns one finished run of the "clap" command into the file's result. */
    FileScanResult judgeRun (const juce::File& file, const ChildProcessRunner::Result& run, juce::Time start)
    {
        if (auto failed = ScannerChildAnswer::judgeFailedRun (file, run, start, logPrefix))
            return std::move (*failed);

        const auto path = file.getFullPathName();
        const auto document = ScannerChildAnswer::findDocument (run.output);
        const auto parsed = ScannerChildAnswer::parseDocument (document);

        if (parsed.failed())
            return ScannerChildAnswer::unreadableDocument (file, document, parsed, start, logPrefix);

        const auto& root = parsed.element;

        DBG ("CLAPScanner XML output:");
        DBG (document);

        std::vector<juce::PluginDescription> descriptions;

        for (const auto* element : root->getChildIterator())
        {
            auto description = ScannerChildAnswer::readPlugin (*element, path).toPluginDescription();
            description.pluginFormatName = PluginFormat::toString (PluginFormat::Type::CLAP);
            descriptions.push_back (std::move (description));
        }

        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::scanned (file, end, end - start, document, std::move (descriptions));
    }
} // namespace

ClapScanner::ClapScanner (const juce::FileSearchPath& path, ProgressCallback callback)
    : Scanner (std::move (callback)),
      searchPath (path)
{
}

ScanResult ClapScanner::scan (std::span<const juce::File> filesToScan)
{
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

        reportProgress (files[i].getFileName(), (double) i / (double) numFiles);
        runChildProcess (files[i]);

        // A cancel that came while this file ran has killed its run; the scan is
        // cancelled, not completed with a failure of that file.
        if (isCancelled())
            return makeCancelledResult();
    }

    return makeCompletedResult (PluginFormat::Type::CLAP, results);
}

bool ClapScanner::findClapFiles()
{
    files.clear();

    const PluginFileFinder finder ([] (const juce::File& file, bool isFolder)
    {
        return ! isFolder && file.getFileName().endsWithIgnoreCase (".clap");
    });

    return finder.find (searchPath, [this] { return isCancelled(); }, files);
}

void ClapScanner::runChildProcess (const juce::File& file)
{
    const auto path = file.getFullPathName();
    juce::Logger::writeToLog (logPrefix + "Scanning file: " + path);

    const auto start = juce::Time::getCurrentTime();

    RunDeadline deadline (getTimeout());
    const auto shouldCancel = [this, &deadline] { return isCancelled() || deadline.hasPassed(); };

    const juce::String arguments[] = { "clap", path };
    const auto run = ZarvoPluginScannerProxy::run (arguments, shouldCancel);

    // A cancelled run was killed: what it left says nothing about the file.
    if (isCancelled())
        return;

    if (deadline.hasTimedOut())
    {
        juce::Logger::writeToLog (logPrefix + "Timeout scanning file: " + path);
        const auto end = juce::Time::getCurrentTime();
        results.push_back (FileScanResult::timedOut (file, end, end - start));
        return;
    }

    results.push_back (judgeRun (file, run, start));
}

} // namespace zarvo
