#include "zarvo/scanner/ZarvoPluginScannerProxy.h"

#include "zarvo/scanner/PrivateTemporaryFolder.h"
#include "zarvo/scanner/ScannerChildAnswer.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace zarvo
{

juce::String ZarvoPluginScannerProxy::getExecutable()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
               .getParentDirectory()
               .getChildFile ("ZarvoPluginScanner")
               .getFullPathName();
}

ChildProcessRunner::Result ZarvoPluginScannerProxy::run (std::span<const juce::String> arguments,
                                                         std::function<bool()> shouldCancel)
{
    return run (getExecutable(), arguments, std::move (shouldCancel));
}

ChildProcessRunner::Result ZarvoPluginScannerProxy::run (const juce::String& program, std::span<const juce::String> arguments,
                                                         std::function<bool()> shouldCancel)
{
    const PrivateTemporaryFolder temporaryFolder;

    // Never our own working folder: what a plug-in does with relative paths (or "..")
    // must not reach the user's files. Without a folder of its own, the root folder.
    const auto workingFolder = temporaryFolder.getFolder() != juce::File() ? temporaryFolder.getFolder()
                                                                          : juce::File ("/");

    return ChildProcessRunner::run (program, arguments, std::move (shouldCancel),
                                    ChildProcessRunner::collectStandardError,
                                    temporaryFolder.getEnvironment(), workingFolder);
}

juce::String ZarvoPluginScannerProxy::getVersion (int timeoutMs)
{
    return getVersion (getExecutable(), timeoutMs);
}

juce::String ZarvoPluginScannerProxy::getVersion (const juce::String& program, int timeoutMs)
{
    const juce::String arguments[] = { "--version" };
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, timeoutMs));
    auto timedOut = false;

    // Asked on the running thread only, which the run blocks.
    const auto result = run (program, arguments, [deadline, &timedOut]
    {
        if (juce::Time::getMillisecondCounter() < deadline)
            return false;

        timedOut = true;
        return true;
    });

    if (timedOut)
        return "no answer from the scanner program within " + juce::String (timeoutMs / 1000.0, 1) + " seconds";

    return result.status == ChildProcessRunner::Result::ran ? result.output : juce::String ("Error");
}

FileScanResult scanVstFileInChildProcess (const juce::File& file, std::function<bool()> shouldCancel)
{
    return scanVstFileInChildProcess (ZarvoPluginScannerProxy::getExecutable(), file, std::move (shouldCancel));
}

FileScanResult scanVstFileInChildProcess (const juce::String& program, const juce::File& file,
                                          std::function<bool()> shouldCancel)
{
    return scanFileInChildProcess (program, PluginFormat::Type::VST3, file, std::move (shouldCancel));
}

FileScanResult scanFileInChildProcess (const juce::String& program, PluginFormat::Type format, const juce::File& file,
                                       std::function<bool()> shouldCancel)
{
    jassert (format == PluginFormat::Type::VST3 || format == PluginFormat::Type::CLAP);

    juce::Logger::writeToLog (ScannerChildAnswer::getLogPrefix (format) + "Scanning file: " + file.getFullPathName());

    const auto start = juce::Time::getCurrentTime();

    // A link that leads nowhere, or round in a loop, names no file: nothing to run, and
    // nothing a second try would change.
    struct stat info {};
    const auto statError = ::stat (file.getFullPathName().toRawUTF8(), &info) != 0 ? errno : 0;

    if (statError == ENOENT || statError == ENOTDIR || statError == ELOOP)
    {
        const juce::String reason (std::strerror (statError));
        const auto message = "File not found: " + reason.substring (0, 1).toLowerCase() + reason.substring (1);
        juce::Logger::writeToLog (ScannerChildAnswer::getLogPrefix (format) + message + ": " + file.getFullPathName());
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::notFound (file, end, end - start, message);
    }

    const juce::String arguments[] = { format == PluginFormat::Type::CLAP ? "clap" : "vst", file.getFullPathName() };
    auto stopped = false;
    const auto result = ZarvoPluginScannerProxy::run (program, arguments, [&stopped, &shouldCancel]
    {
        stopped = stopped || shouldCancel();
        return stopped;
    });

    // A run that was told to stop was killed: what it left says nothing about the file,
    // so it is not judged (nor logged as a failure); the caller knows why it stopped.
    if (stopped)
    {
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, end, end - start, "Scan stopped");
    }

    return ScannerChildAnswer::judgeRun (format, file, result, start);
}

} // namespace zarvo
