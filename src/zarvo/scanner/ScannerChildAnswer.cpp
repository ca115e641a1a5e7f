/*
 * Turns one run of the scanner program into a file's scan result. judgeRun first hands runs that
 * failed or exited non-zero to judgeFailedRun. It then finds and parses the XML answer, rejects an
 * answer that names another format, and reads each child element with readPlugin. Each failure
 * path writes a log line under the format's prefix and returns a failed result timed from the
 * given start.
 */
#include "zarvo/scanner/ScannerChildAnswer.h"

#include <csignal>
#include <cstring>

namespace zarvo
{

juce::String ScannerChildAnswer::findDocument (const juce::String& output)
{
    // For output "loading...\n<?xml ..." this keeps the text from "<?xml" on; output without it
    // gives empty text, which judgeRun reports as no answer.
    const auto start = output.indexOf ("<?xml");
    return start >= 0 ? output.substring (start) : juce::String();
}

OutsideText::Xml ScannerChildAnswer::parseDocument (const juce::String& document)
{
    return OutsideText::parseXml (document, documentLimits);
}

FileScanResult ScannerChildAnswer::unreadableDocument (const juce::File& file, const juce::String& document,
                                                       const OutsideText::Xml& parsed, juce::Time start, const juce::String& logPrefix)
{
    // A refusal names its reason; a malformed document keeps the plain message.
    const auto heading = "Failed to parse output" + (parsed.refused ? " (" + parsed.error + ")" : juce::String()) + ":\n";
    // The log and the message quote the same head of the document.
    const auto quoted = OutsideText::head (document);

    juce::Logger::writeToLog (logPrefix + "Failed to parse XML output for " + file.getFullPathName() + ":\n" + quoted);
    const auto end = juce::Time::getCurrentTime();
    return FileScanResult::failed (file, end, end - start, heading + quoted);
}

ScannedPluginInfo ScannerChildAnswer::readPlugin (const juce::XmlElement& element, const juce::String& scannedFile,
                                                  const juce::String& logPrefix)
{
    // A plug-in chooses these texts; the list, the table and the web service get no more
    // of them than a real plug-in needs.
    const auto text = [&] (const juce::String& attribute)
    {
        // Length counts characters, so a 600-character name becomes its first 512, with one log
        // line naming the attribute and both lengths.
        const auto value = element.getStringAttribute (attribute);

        if (value.length() <= maximumFieldLength)
            return value;

        juce::Logger::writeToLog (logPrefix + "Cut the " + attribute + " of a plug-in in " + scannedFile + " from "
                                  + juce::String (value.length()) + " to " + juce::String (maximumFieldLength) + " characters");
        return value.substring (0, maximumFieldLength);
    };

    ScannedPluginInfo info;
    info.file = scannedFile;
    info.name = text ("name");
    // A missing descriptiveName falls back to the name, already cut; one that is present but empty
    // stays empty.
    info.description = element.hasAttribute ("descriptiveName") ? text ("descriptiveName") : info.name;
    // Read as hexadecimal text into 32 bits and stored as signed, so "ffffffff" becomes -1; a
    // missing attribute reads as 0.
    info.uniqueId = (int32_t) element.getStringAttribute ("uniqueId").getHexValue32();
    info.version = text ("version");
    info.manufacturer = text ("manufacturer");
    info.isInstrument = element.getBoolAttribute ("isInstrument", false);
    info.category = text ("category");
    return info;
}

juce::String ScannerChildAnswer::getLogPrefix (PluginFormat::Type format)
{
    return format == PluginFormat::Type::CLAP ? "ClapScanner: " : "VSTScanner: ";
}

juce::String ScannerChildAnswer::describeExitCode (int32_t exitCode)
{
    // A child killed by signal n is reported as signalExitCodeBase + n, so exit code 139 with a
    // base of 128 gives signal 11. Codes at or below the base, or at NSIG and above, describe
    // nothing.
    const auto signal = exitCode - ChildProcessRunner::signalExitCodeBase;

    if (signal <= 0 || signal >= NSIG)
        return {};

    // sigabbrev_np is the glibc call that gives the abbreviation without "SIG", or null for a
    // number it has no name for.
    const auto* name = ::sigabbrev_np (signal);
    return "killed by signal " + juce::String (signal)
         + (name != nullptr ? " (SIG" + juce::String (name) + ")" : juce::String());
}

std::optional<FileScanResult> ScannerChildAnswer::judgeFailedRun (const juce::File& file, const ChildProcessRunner::Result& run,
                                                                  juce::Time start, const juce::String& logPrefix)
{
    const auto path = file.getFullPathName();

    // A run whose status is not ran is reported with the runner's error and whatever output it
    // caught; its exit code is not looked at.
    if (run.status != ChildProcessRunner::Result::ran)
    {
        juce::Logger::writeToLog (logPrefix + "Failed to scan " + path + ": " + OutsideText::head (run.error));
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, end, end - start,
                                       "Scan error:\n" + OutsideText::head (run.error) + "\nOutput:\n" + OutsideText::head (run.output));
    }

    if (run.exitCode != 0)
    {
        // A crash leaves no output of its own, so the signal is the whole story. The program
        // says why it refused its arguments on its standard error, whose end the run kept.
        const auto reason = describeExitCode (run.exitCode);
        auto output = OutsideText::head (run.output);

        // A newline is added only when the kept output is not empty and does not already end in
        // one.
        if (run.standardError.isNotEmpty())
            output << (output.isEmpty() || output.endsWithChar ('\n') ? "" : "\n")
                   << "Standard error:\n" << OutsideText::head (run.standardError);

        // For a crash the log reads e.g. "killed by signal 11 (SIGSEGV)" and then the output; any
        // other non-zero code logs the output alone.
        const auto told = reason.isEmpty() ? output : reason + "\n" + output;

        juce::Logger::writeToLog (logPrefix + "Failed to scan " + path + ": " + told);
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, end, end - start,
                                       "Scan failed with exit code " + juce::String (run.exitCode) + ":"
                                           + (reason.isEmpty() ? juce::String() : " " + reason) + "\n" + output);
    }

    return std::nullopt;
}

FileScanResult ScannerChildAnswer::judgeRun (PluginFormat::Type format, const juce::File& file,
                                             const ChildProcessRunner::Result& run, juce::Time start)
{
    const auto logPrefix = getLogPrefix (format);

    if (auto failed = judgeFailedRun (file, run, start, logPrefix))
        return std::move (*failed);

    // The VST3 scanner writes what it found to the log file; the CLAP scanner only to the debugger.
    const auto isVst3 = format == PluginFormat::Type::VST3;
    const auto path = file.getFullPathName();
    const auto document = findDocument (run.output);

    // A clean exit with no XML is a failure as well, so a program that printed nothing is not
    // taken for a file without plug-ins.
    if (document.isEmpty())
    {
        juce::Logger::writeToLog (logPrefix + "No answer from the scanner program for " + path);
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, end, end - start,
                                       "The scanner program ended without an answer\nOutput:\n" + OutsideText::head (run.output));
    }

    const auto parsed = parseDocument (document);

    // unreadableDocument names the reason in its heading when the parse was refused.
    if (parsed.failed())
        return unreadableDocument (file, document, parsed, start, logPrefix);

    const auto& root = parsed.element;

    if (! isVst3)
    {
        DBG ("CLAPScanner XML output:");
        DBG (document);
    }

    // A run answers for the format it was asked about; a plug-in it names as another one
    // (another program, or a module posing as one) is no plug-in of this file.
    for (const auto* element : root->getChildIterator())
    {
        // An element without a format attribute is taken as a plug-in of the format that was asked
        // about.
        if (! element->hasAttribute ("format"))
            continue;

        const auto named = element->getStringAttribute ("format");

        // Any other value fails the whole file at the first such element, before any plug-in is
        // read.
        if (PluginFormat::readName (named) == format)
            continue;

        const auto quoted = OutsideText::head (named, 100);
        juce::Logger::writeToLog (logPrefix + "The answer for " + path + " names a plug-in of another format: " + quoted);
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, end, end - start,
                                       "The answer names a plug-in of another format (" + quoted + ") where "
                                           + PluginFormat::toString (format) + " was asked for:\n" + OutsideText::head (document));
    }

    std::vector<juce::PluginDescription> descriptions;

    // Every child element counts as a plug-in, whatever its tag.
    for (const auto* element : root->getChildIterator())
    {
        const auto info = readPlugin (*element, path, logPrefix);

        if (isVst3)
            juce::Logger::writeToLog (logPrefix + "Found plugin in " + path + ": " + OutsideText::head (info.name, 200) + " "
                                      + OutsideText::head (info.version, 200));

        auto description = info.toPluginDescription();
        // toPluginDescription always sets VST3, so the format that was asked about replaces it
        // here.
        description.pluginFormatName = PluginFormat::toString (format);
        descriptions.push_back (std::move (description));
    }

    const auto end = juce::Time::getCurrentTime();
    // The scanned result keeps the whole document, not just its head.
    return FileScanResult::scanned (file, end, end - start, document, std::move (descriptions));
}

} // namespace zarvo
