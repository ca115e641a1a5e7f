#pragma once

#include "zarvo/data/OutsideText.h"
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

    /** The same for a library's bytes read from a stream; the file is the one they came from. */
    static FileScanResult readKontaktStream (juce::InputStream& stream, const juce::File& file);

    /** What an installation record says: its texts are empty when missing, error names why
        the record could not be read at all. */
    struct InstallationRecord
    {
        juce::String contentDir;
        juce::String contentVersion;
        juce::String error;
    };

    /** Reads the JSON text of an installation record. */
    static InstallationRecord readInstallationRecord (const juce::String& text);

    /** A record is a small JSON object; a library's XML a few kilobytes. */
    static constexpr OutsideText::Limits recordLimits { 1024 * 1024, 32 };
    static constexpr OutsideText::Limits libraryXmlLimits { 1024 * 1024, 32 };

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
