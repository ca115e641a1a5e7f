#pragma once

#include "zarvo/data/FileScanResult.h"
#include "zarvo/data/OutsideText.h"
#include "zarvo/data/PluginFormat.h"
#include "zarvo/system/ChildProcessRunner.h"
#include "zarvo/scanner/ScannedPluginInfo.h"

#include <optional>

namespace zarvo
{

/** Reads what the scanner program answered: the document from its first "<?xml" on,
    one plug-in per child element of its root. */
class ScannerChildAnswer final
{
public:
    ScannerChildAnswer() = delete;

    /** The output from the first "<?xml" on; empty when there is none. Whatever a
        plug-in printed in front of the document is left out. */
    static juce::String findDocument (const juce::String& output);

    /** The most an answer document may hold: far more than a file with thousands of
        plug-ins writes, and only two levels of elements. */
    static constexpr OutsideText::Limits documentLimits { 8 * 1024 * 1024, 8 };

    /** The document's root element, or why there is none; the document is read as outside
        XML, never by JUCE's parser. */
    static OutsideText::Xml parseDocument (const juce::String& document);

    /** The failed result of an answer whose document could not be read, with its message
        and log line. */
    static FileScanResult unreadableDocument (const juce::File& file, const juce::String& document,
                                              const OutsideText::Xml& parsed, juce::Time start, const juce::String& logPrefix);

    /** The most characters a text of a plug-in's element (name, descriptive name, version,
        manufacturer, category) may hold: far more than any real plug-in writes. */
    static constexpr int maximumFieldLength = 512;

    /** One plug-in element of the answer; the file is the one that was scanned, not the
        element's own "file" attribute. A text longer than maximumFieldLength is cut to it,
        with a log line under logPrefix. */
    static ScannedPluginInfo readPlugin (const juce::XmlElement& element, const juce::String& scannedFile,
                                         const juce::String& logPrefix);

    /** The prefix of the log lines of the format's scanner, e.g. "VSTScanner: ". */
    static juce::String getLogPrefix (PluginFormat::Type format);

    /** What a non-zero exit code says beyond its number: for a child ended by a signal
        (the runner reports 128 + its number) e.g. "killed by signal 11 (SIGSEGV)";
        otherwise nothing. */
    static juce::String describeExitCode (int32_t exitCode);

    /** The failed result of a run that did not answer (the runner failed, or the child
        ended with a non-zero exit code), with its log line under the scanner's prefix and
        the end of the child's standard error; nothing for a run that ended with exit code 0.
        start is when the run began. */
    static std::optional<FileScanResult> judgeFailedRun (const juce::File& file, const ChildProcessRunner::Result& run,
                                                         juce::Time start, const juce::String& logPrefix);

    /** Turns one finished run of the format's command ("vst" or "clap") into the file's
        result, with the format scanner's log lines. A run that ended well but printed no
        document, or one naming a plug-in of another format than the one asked for, is a
        failure that says so. start is when the run began. */
    static FileScanResult judgeRun (PluginFormat::Type format, const juce::File& file,
                                    const ChildProcessRunner::Result& run, juce::Time start);
};

} // namespace zarvo
