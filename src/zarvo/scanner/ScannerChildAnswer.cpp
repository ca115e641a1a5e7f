#include "zarvo/scanner/ScannerChildAnswer.h"

namespace zarvo
{

juce::String ScannerChildAnswer::findDocument (const juce::String& output)
{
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
    // A refusal names its reason; a document JUCE could not parse keeps the plain message.
    const auto heading = "Failed to parse output" + (parsed.refused ? " (" + parsed.error + ")" : juce::String()) + ":\n";
    const auto quoted = OutsideText::head (document);

    juce::Logger::writeToLog (logPrefix + "Failed to parse XML output for " + file.getFullPathName() + ":\n" + quoted);
    const auto end = juce::Time::getCurrentTime();
    return FileScanResult::failed (file, end, end - start, heading + quoted);
}

ScannedPluginInfo ScannerChildAnswer::readPlugin (const juce::XmlElement& element, const juce::String& scannedFile)
{
    ScannedPluginInfo info;
    info.file = scannedFile;
    info.name = element.getStringAttribute ("name");
    info.description = element.hasAttribute ("descriptiveName") ? element.getStringAttribute ("descriptiveName")
                                                                  : info.name;
    info.uniqueId = (int32_t) element.getStringAttribute ("uniqueId").getHexValue32();
    info.version = element.getStringAttribute ("version");
    info.manufacturer = element.getStringAttribute ("manufacturer");
    info.isInstrument = element.getBoolAttribute ("isInstrument", false);
    info.category = element.getStringAttribute ("category");
    return info;
}

std::optional<FileScanResult> ScannerChildAnswer::judgeFailedRun (const juce::File& file, const ChildProcessRunner::Result& run,
                                                                  juce::Time start, const juce::String& logPrefix)
{
    const auto path = file.getFullPathName();

    if (run.status != ChildProcessRunner::Result::ran)
    {
        juce::Logger::writeToLog (logPrefix + "Failed to scan " + path + ": " + OutsideText::head (run.error));
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, end, end - start,
                                       "Scan error:\n" + OutsideText::head (run.error) + "\nOutput:\n" + OutsideText::head (run.output));
    }

    if (run.exitCode != 0)
    {
        juce::Logger::writeToLog (logPrefix + "Failed to scan " + path + ": " + OutsideText::head (run.output));
        const auto end = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, end, end - start,
                                       "Scan failed with exit code " + juce::String (run.exitCode) + ":\n" + OutsideText::head (run.output));
    }

    return std::nullopt;
}

FileScanResult ScannerChildAnswer::judgeVstRun (const juce::File& file, const ChildProcessRunner::Result& run, juce::Time start)
{
    if (auto failed = judgeFailedRun (file, run, start, "VSTScanner: "))
        return std::move (*failed);

    const auto path = file.getFullPathName();
    const auto document = findDocument (run.output);
    const auto parsed = parseDocument (document);

    if (parsed.failed())
        return unreadableDocument (file, document, parsed, start, "VSTScanner: ");

    const auto& root = parsed.element;

    std::vector<juce::PluginDescription> descriptions;

    for (const auto* element : root->getChildIterator())
    {
        const auto info = readPlugin (*element, path);
        juce::Logger::writeToLog ("VSTScanner: Found plugin in " + path + ": " + OutsideText::head (info.name, 200) + " "
                                  + OutsideText::head (info.version, 200));
        descriptions.push_back (info.toPluginDescription());
    }

    const auto end = juce::Time::getCurrentTime();
    return FileScanResult::scanned (file, end, end - start, document, std::move (descriptions));
}

} // namespace zarvo
