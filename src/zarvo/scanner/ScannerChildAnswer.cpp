#include "zarvo/scanner/ScannerChildAnswer.h"

namespace zarvo
{

juce::String ScannerChildAnswer::findDocument (const juce::String& output)
{
    const auto start = output.indexOf ("<?xml");
    return start >= 0 ? output.substring (start) : juce::String();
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

FileScanResult ScannerChildAnswer::judgeVstRun (const juce::File& file, const ChildProcessRunner::Result& run, juce::Time start)
{
    const auto path = file.getFullPathName();

    const auto finish = [&] (auto&& makeResult)
    {
        const auto end = juce::Time::getCurrentTime();
        return makeResult (end, end - start);
    };

    if (run.status != ChildProcessRunner::Result::ran)
    {
        juce::Logger::writeToLog ("VSTScanner: Failed to scan " + path + ": " + run.error);
        return finish ([&] (juce::Time end, juce::RelativeTime duration)
        {
            return FileScanResult::failed (file, end, duration, "Scan error:\n" + run.error + "\nOutput:\n" + run.output);
        });
    }

    if (run.exitCode != 0)
    {
        juce::Logger::writeToLog ("VSTScanner: Failed to scan " + path + ": " + run.output);
        return finish ([&] (juce::Time end, juce::RelativeTime duration)
        {
            return FileScanResult::failed (file, end, duration,
                                           "Scan failed with exit code " + juce::String (run.exitCode) + ":\n" + run.output);
        });
    }

    const auto document = findDocument (run.output);
    const auto root = juce::parseXML (document);

    if (root == nullptr)
    {
        juce::Logger::writeToLog ("VSTScanner: Failed to parse XML output for " + path + ":\n" + document);
        return finish ([&] (juce::Time end, juce::RelativeTime duration)
        {
            return FileScanResult::failed (file, end, duration, "Failed to parse output:\n" + document);
        });
    }

    std::vector<juce::PluginDescription> descriptions;

    for (const auto* element : root->getChildIterator())
    {
        const auto info = readPlugin (*element, path);
        juce::Logger::writeToLog ("VSTScanner: Found plugin in " + path + ": " + info.name + " " + info.version);
        descriptions.push_back (info.toPluginDescription());
    }

    return finish ([&] (juce::Time end, juce::RelativeTime duration)
    {
        return FileScanResult::scanned (file, end, duration, document, std::move (descriptions));
    });
}

} // namespace zarvo
