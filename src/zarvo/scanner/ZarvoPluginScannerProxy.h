#pragma once

#include "zarvo/data/FileScanResult.h"
#include "zarvo/data/PluginFormat.h"
#include "zarvo/system/ChildProcessRunner.h"

#include <functional>
#include <span>

namespace zarvo
{

/** Starts the scanner program, which lies beside the running program. */
class ZarvoPluginScannerProxy final
{
public:
    ZarvoPluginScannerProxy() = delete;

    /** The scanner program's full path; not checked for existence. */
    static juce::String getExecutable();

    /** Runs the scanner program with the arguments; its standard error is not read.
        The child gets a temporary folder of its own, removed when the run ends, and starts
        in it as its working folder. */
    static ChildProcessRunner::Result run (std::span<const juce::String> arguments,
                                           std::function<bool()> shouldCancel);

    /** As above, for a scanner program at the given path instead of the one beside
        the running program. */
    static ChildProcessRunner::Result run (const juce::String& program, std::span<const juce::String> arguments,
                                           std::function<bool()> shouldCancel);

    /** How long getVersion waits for the program unless told otherwise. */
    static constexpr int defaultVersionTimeoutMs = 5000;

    /** The program's version text with its line end, "Error" when it cannot be run, or a
        sentence saying that it did not answer within timeoutMs (it is then stopped).
        Blocks until one of these. */
    static juce::String getVersion (int timeoutMs = defaultVersionTimeoutMs);

    /** As above, for a scanner program at the given path. */
    static juce::String getVersion (const juce::String& program, int timeoutMs);
};

/** Scans one file of the format (VST3 or CLAP) through a run of the scanner program at the
    given path, with the format scanner's log lines; never throws. The run stops once
    shouldCancel answers true, and is then a failure "Scan stopped" without log lines. A file
    that is not there (a link that leads nowhere or round in a loop) is not found, without a run. */
FileScanResult scanFileInChildProcess (const juce::String& program, PluginFormat::Type format, const juce::File& file,
                                       std::function<bool()> shouldCancel);

/** Scans one VST3 file through the scanner program; never throws. */
FileScanResult scanVstFileInChildProcess (const juce::File& file, std::function<bool()> shouldCancel);

/** As above, through the scanner program at the given path. */
FileScanResult scanVstFileInChildProcess (const juce::String& program, const juce::File& file,
                                          std::function<bool()> shouldCancel);

} // namespace zarvo
