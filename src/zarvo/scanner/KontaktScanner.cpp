/*
 * Finds Kontakt library files through installation records and reads each file's header and
 * embedded XML into a plug-in description. scan either gathers files with findInstalledProducts or
 * uses the files it is given. findInstalledProducts reads each JSON record in the record folder
 * for a content folder and version, then lists that folder's .nicnt files. readKontaktFile opens a
 * file, and readKontaktStream checks the magic, reads the header version and parses the XML's
 * Product element. A version taken from a record replaces the header version on a successful
 * result.
 */
#include "zarvo/scanner/KontaktScanner.h"

#include "zarvo/data/BoundedStreamReader.h"

#include <optional>

namespace zarvo
{

namespace
{
    const juce::String logPrefix ("KontaktScanner: ");

    // The 16 bytes every library file starts with: /\ NI FC MTD  /\ (two blanks before the last slash).
    constexpr char libraryMagic[] = { '/', '\\', ' ', 'N', 'I', ' ', 'F', 'C', ' ', 'M', 'T', 'D', ' ', ' ', '/', '\\' };
    static_assert (sizeof (libraryMagic) == 16);

    // 17 bytes are read, but only the first 16 are compared with the magic.
    constexpr int headerSize = 17;
    // These are fixed positions: the version components start at byte 66, and the zero-terminated
    // XML starts at byte 256.
    constexpr juce::int64 versionOffset = 66;
    constexpr int versionSize = 10;
    constexpr juce::int64 xmlOffset = 256;

    void log (const juce::String& text)
    {
        juce::Logger::writeToLog (logPrefix + text);
    }

    /** One component of the header's version: up to two 8-bit characters, ending early at a zero byte. */
    juce::String versionComponent (const uint8_t* bytes)
    {
        juce::String text;

        // Each byte is taken as one character code, e.g. '1','2' gives "12" and '5',0 gives "5".
        for (int i = 0; i < 2 && bytes[i] != 0; ++i)
            text += juce::String::charToString (static_cast<juce::juce_wchar> (bytes[i]));

        return text;
    }

    /** A record's value as text: missing gives empty, a text itself, anything else its JSON form. */
    juce::String recordText (const juce::var& record, const char* key)
    {
        const auto value = record.getProperty (key, {});

        if (value.isVoid() || value.isUndefined())
            return {};

        if (value.isString())
            return value.toString();

        // A number 7 gives "7", and an object or array gives its JSON text on one line.
        return juce::JSON::toString (value, true);
    }
} // namespace

KontaktScanner::KontaktScanner (const juce::FileSearchPath& path, ProgressCallback callback, juce::File records)
    : Scanner (std::move (callback)),
      searchPath (path),
      recordFolder (std::move (records))
{
}

juce::File KontaktScanner::getDefaultRecordFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory)
        .getChildFile ("Native Instruments")
        .getChildFile ("installed_products");
}

ScanResult KontaktScanner::scan (std::span<const juce::File> filesToScan)
{
    // An empty list means searching through the records; a cancel during the search cancels the
    // scan.
    if (filesToScan.empty())
    {
        if (! findInstalledProducts())
            return makeCancelledResult();
    }
    else
    {
        files.assign (filesToScan.begin(), filesToScan.end());
    }

    for (size_t i = 0; i < files.size(); ++i)
    {
        if (isCancelled())
            return makeCancelledResult();

        const auto& file = files[i];
        log ("Scanning file: " + file.getFullPathName());
        reportProgress (file.getFileName(), (double) i / (double) files.size());

        auto fileResult = readKontaktFile (file);

        // A file given to us directly has no record; it keeps the version its own header states.
        const auto version = versions.find (file.getFullPathName());

        // Only a scanned result is rebuilt, with copied descriptions carrying the record's version
        // and the same file, time, duration and message. A failed result is kept unchanged.
        if (version != versions.end() && fileResult.getStatus() == static_cast<int32_t> (FileScanResult::Status::scanned))
        {
            auto descriptions = fileResult.getDescriptions();

            for (auto& description : descriptions)
                description.version = version->second;

            fileResult = FileScanResult::scanned (fileResult.getFile(), fileResult.getTime(), fileResult.getDuration(),
                                                  fileResult.getMessage(), std::move (descriptions));
        }

        results.push_back (std::move (fileResult));
    }

    return makeCompletedResult (PluginFormat::Type::Kontakt, results);
}

// Returns false only on cancel; records that are unreadable or incomplete are logged and skipped.
// Neither folder is searched below its top level.
bool KontaktScanner::findInstalledProducts()
{
    log ("Scanning for installed Kontakt products in: " + recordFolder.getFullPathName());

    for (const auto& entry : juce::RangedDirectoryIterator (recordFolder, false, "*.json", juce::File::findFiles))
    {
        if (isCancelled())
            return false;

        const auto recordFile = entry.getFile();
        const auto recordPath = recordFile.getFullPathName();
        log ("Found installed product JSON file: " + recordPath);

        // The record is read up to recordLimits.maxBytes. A read failure becomes a record carrying
        // that error, so both kinds of failure meet the same check below.
        const auto text = OutsideText::readFile (recordFile, recordLimits.maxBytes);
        const auto record = text.failed() ? InstallationRecord { {}, {}, text.error } : readInstallationRecord (text.text);

        if (record.error.isNotEmpty())
        {
            log ("Failed to parse JSON file: " + recordPath + " - " + OutsideText::head (record.error, 200));
            continue;
        }

        const auto& contentDir = record.contentDir;

        if (contentDir.isEmpty())
        {
            log ("No ContentDir found in JSON file: " + recordPath);
            continue;
        }

        const auto& contentVersion = record.contentVersion;

        if (contentVersion.isEmpty())
        {
            log ("No ContentVersion found in JSON file: " + recordPath);
            continue;
        }

        log ("Found ContentDir: " + OutsideText::head (contentDir, 1000).quoted() + " with ContentVersion: "
             + OutsideText::head (contentVersion, 200));

        // getChildFile keeps an absolute path as it is and never lets a relative one
        // be taken against whatever the current folder happens to be.
        const auto contentFolder = recordFolder.getChildFile (contentDir);

        for (const auto& library : juce::RangedDirectoryIterator (contentFolder, false, "*.nicnt", juce::File::findFiles))
        {
            if (isCancelled())
                return false;

            const auto libraryFile = library.getFile();
            log ("Found Kontakt library file: " + libraryFile.getFullPathName());
            files.push_back (libraryFile);
            // Entries are keyed by full path, so a library named by two records keeps the version
            // of the record read last.
            versions[libraryFile.getFullPathName()] = contentVersion;
        }
    }

    return true;
}

KontaktScanner::InstallationRecord KontaktScanner::readInstallationRecord (const juce::String& text)
{
    // Both fields go through recordText, so a missing field reads as empty and the caller skips
    // the record.
    const auto parsed = OutsideText::parseJson (text, recordLimits);

    if (parsed.failed())
        return { {}, {}, parsed.error };

    return { recordText (parsed.value, "ContentDir"), recordText (parsed.value, "ContentVersion"), {} };
}

FileScanResult KontaktScanner::readKontaktFile (const juce::File& file)
{
    // A folder opens as a stream on this system but reads nothing; it is no library file.
    juce::FileInputStream stream (file);

    // existsAsFile turns away folders and missing paths before any read.
    if (! file.existsAsFile() || stream.failedToOpen())
    {
        const auto now = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, now, juce::RelativeTime(), "Failed to open file");
    }

    return readKontaktStream (stream, file);
}

FileScanResult KontaktScanner::readKontaktStream (juce::InputStream& stream, const juce::File& file)
{
    const auto start = juce::Time::getCurrentTime();

    const auto fail = [&] (const juce::String& message)
    {
        const auto now = juce::Time::getCurrentTime();
        return FileScanResult::failed (file, now, now - start, message);
    };

    uint8_t header[headerSize] {};

    // A stream shorter than 17 bytes fails here.
    if (stream.read (header, headerSize) < headerSize)
        return fail ("Failed to read Kontakt file header");

    if (std::memcmp (header, libraryMagic, sizeof (libraryMagic)) != 0)
        return fail ("Invalid Kontakt file header");

    uint8_t versionBytes[versionSize] {};

    // A failed seek, or fewer than 10 bytes at the version offset, fails the file.
    if (! stream.setPosition (versionOffset) || stream.read (versionBytes, versionSize) < versionSize)
        return fail ("Failed to read Kontakt file version info");

    // The components sit at bytes 0, 4 and 8 of the 10, e.g. '5',0 | '1','2' | '3',0 gives
    // "5.12.3".
    const auto headerVersion = (versionComponent (versionBytes) + "."
                                + versionComponent (versionBytes + 4) + "."
                                + versionComponent (versionBytes + 8)).trim();

    juce::String xmlText;

    // When this seek fails, the XML text stays empty and goes to the parser as it is.
    if (stream.setPosition (xmlOffset))
    {
        // The text runs up to the first zero byte or the end; malformed UTF-8 is replaced.
        const auto text = BoundedStreamReader::readUpToZero (stream, libraryXmlLimits.maxBytes);

        // Text over libraryXmlLimits.maxBytes fails the file instead of being cut short.
        if (text.tooLarge)
            return fail ("Failed to parse Kontakt file XML (larger than "
                         + juce::String ((juce::int64) libraryXmlLimits.maxBytes) + " bytes)");

        xmlText = OutsideText::fromUtf8Replacing (text.bytes.data(), text.bytes.size());
    }

    // When the parser refused the text, the reason joins the message; the start of the text is
    // appended in every case.
    const auto parsed = OutsideText::parseXml (xmlText, libraryXmlLimits);

    if (parsed.failed())
        return fail ("Failed to parse Kontakt file XML" + (parsed.refused ? " (" + parsed.error + ")" : juce::String())
                     + ": " + OutsideText::head (xmlText));

    const auto& document = parsed.element;

    // Only a direct child of the root element named Product is used.
    const auto* product = document->getChildByName ("Product");

    if (product == nullptr)
        return fail ("No <Product> element found in Kontakt file XML");

    juce::PluginDescription description;
    description.fileOrIdentifier = file.getFullPathName();
    description.pluginFormatName = PluginFormat::toString (PluginFormat::Type::Kontakt);
    // Every library counts as an instrument.
    description.isInstrument = true;
    description.category = "Instrument";
    description.version = headerVersion;
    description.name = getChildText (*product, "Name");
    description.manufacturerName = getChildText (*product, "Company");
    // The unique id is the 32-bit hash of the UPID text.
    description.uniqueId = getChildText (*product, "UPID").hashCode();

    const auto now = juce::Time::getCurrentTime();
    return FileScanResult::scanned (file, now, now - start, "Kontakt file scanned successfully", { description });
}

// A missing child is logged and gives empty text; a present one gives all its nested text,
// trimmed.
juce::String KontaktScanner::getChildText (const juce::XmlElement& product, const juce::String& name)
{
    if (const auto* child = product.getChildByName (name))
        return child->getAllSubText().trim();

    log ("No <" + name + "> element found in Kontakt file XML.");
    return {};
}

std::vector<juce::PluginDescription> KontaktScanner::scanFile (const juce::File& file)
{
    auto result = readKontaktFile (file);

    // A failure is logged and gives an empty list; only a success returns descriptions.
    if (result.getStatus() == static_cast<int32_t> (FileScanResult::Status::failed))
    {
        log ("Error scanning file " + file.getFullPathName() + ": " + result.getMessage());
        return {};
    }

    return result.getDescriptions();
}

} // namespace zarvo
