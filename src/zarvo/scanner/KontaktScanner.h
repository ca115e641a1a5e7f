#pragma once

#include "zarvo/scanner/Scanner.h"

#include <map>
#include <vector>

namespace zarvo
{

/** Finds the installed Kontakt libraries through Native Instruments' installation
    records and reads each library's ".nicnt" file in process.

    A record is a "*.json" file in the record folder; its "ContentDir" names the
    library's folder and its "ContentVersion" the installed version, which every
    description of that library carries.
*/
class KontaktScanner final : public Scanner
{
public:
    /** The search path is accepted like every scanner's but not used: libraries are
        only found through the records in the given folder.
    */
    KontaktScanner (const juce::FileSearchPath& searchPath, ProgressCallback callback,
                    juce::File recordFolder = getDefaultRecordFolder());
    ~KontaktScanner() override = default;

    ScanResult scan (std::span<const juce::File> filesToScan) override;

    /** Where Native Instruments' software keeps its installation records. */
    static juce::File getDefaultRecordFolder();

    /** Reads one ".nicnt" library file into a result holding one description, or a failed result. */
    static FileScanResult readKontaktFile (const juce::File& file);

    /** The descriptions of one library file; an unreadable file is logged and gives none. */
    static std::vector<juce::PluginDescription> scanFile (const juce::File& file);

private:
    bool findInstalledProducts();
    static juce::String getChildText (const juce::XmlElement& product, const juce::String& name);

    std::vector<FileScanResult> results;
    std::vector<juce::File> files;
    std::map<juce::String, juce::String> versions;
    juce::FileSearchPath searchPath;
    juce::File recordFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KontaktScanner)
};

} // namespace zarvo
