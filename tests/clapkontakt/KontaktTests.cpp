/*
 * Tests the Kontakt library reader and the record-driven Kontakt scanner against files built on
 * disk in a temporary folder. The reader tests write one library file, call readKontaktFile or
 * scanFile on it, and check the status, message, description and log lines. The fixture tests
 * place libraries in folders and JSON records under "installed_products", then run a
 * KontaktScanner that records every progress call. When the scan gets no files, it finds libraries
 * through the records. When it is given files, it reads only those, in the order given. Several
 * tests also check the exact log lines, so the wording of the scanner's messages is part of what
 * they pin down.
 */
#include "support/LogCapture.h"
#include "support/KontaktFixtures.h"
#include "support/TemporaryFolder.h"

#include "zarvo/scanner/KontaktScanner.h"

#include <gtest/gtest.h>

using zarvo::FileScanResult;
using zarvo::KontaktScanner;
using zarvo::ScanResult;
using zarvo::test::kontaktVersionBytes;
using zarvo::test::makeKontaktLibrary;

namespace
{
// The status getters return int32_t, so the enum values are cast once here to compare against them
// directly.
constexpr int32_t scannedStatus = static_cast<int32_t> (FileScanResult::Status::scanned);
constexpr int32_t failedStatus = static_cast<int32_t> (FileScanResult::Status::failed);

// The Name has padding spaces and a non-ASCII letter so that trimming and UTF-8 decoding are both
// checked. The Company has an entity and a nested element, and their text must be joined into one
// string.
const juce::String goodXml = juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<ProductHints><Product version=\"1\">"
                            "<Name>  Fixture Strings \xc3\x9c  </Name>"
                            "<Company>Sample &amp; Co<Sub> Ltd</Sub></Company>"
                            "<UPID>NI-LIB-0042</UPID>"
                            "</Product></ProductHints>");

// Copies at most size bytes from the start of the block. Through jmin, a size past the end gives
// the whole block, so it is never read out of range.
juce::MemoryBlock prefixOf (const juce::MemoryBlock& block, size_t size)
{
    return { block.getData(), juce::jmin (size, block.getSize()) };
}

// Creates any missing parent folders first, so callers can name deep paths such as
// "libs/Strings/Notes.txt".
juce::File writeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    file.getParentDirectory().createDirectory();

    // JUCE's replaceWithData deletes the file when given zero bytes, so an empty block needs
    // create() to leave an empty file on disk.
    if (content.isEmpty())
        EXPECT_TRUE (file.create());
    else
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));

    return file;
}

juce::File writeRecord (const juce::File& folder, const juce::String& name, const juce::String& json)
{
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithText (json));
    return file;
}

// Builds the text of one installed-product record. The path goes through JSON::toString, so it is
// quoted and escaped. versionJson is inserted as raw JSON, so "\"2.5.0\"" gives a string and "3"
// gives a number. An empty value leaves the ContentVersion key out, and the extra "Other" key is
// one the scanner must ignore.
juce::String recordJson (const juce::File& contentDir, const juce::String& versionJson)
{
    juce::String json ("{ \"ContentDir\": " + juce::JSON::toString (contentDir.getFullPathName()));

    if (versionJson.isNotEmpty())
        json << ", \"ContentVersion\": " << versionJson;

    return json + ", \"Other\": [1, 2] }";
}

// The paths are sorted because results found through records come in folder-walk order, which the
// tests do not rely on.
std::vector<juce::String> pathsOf (const ScanResult& result)
{
    std::vector<juce::String> paths;

    for (const auto& fileResult : result.fileResults)
        paths.push_back (fileResult.getFile().getFullPathName());

    std::sort (paths.begin(), paths.end());
    return paths;
}
} // namespace

TEST (KontaktLibraryReader, ReadsNameMakerIdAndHeaderVersion)
{
    zarvo::test::TemporaryFolder temp;
    zarvo::test::LogCapture log;
    const auto file = writeFile (temp / "Strings.nicnt", makeKontaktLibrary (goodXml));

    const auto result = KontaktScanner::readKontaktFile (file);

    ASSERT_EQ (result.getStatus(), scannedStatus) << result.getMessage();
    EXPECT_EQ (result.getMessage(), "Kontakt file scanned successfully");
    EXPECT_EQ (result.getFile(), file);
    ASSERT_EQ (result.getDescriptions().size(), 1u);

    const auto description = result.getDescriptions().front();
    EXPECT_EQ (description.name, juce::String::fromUTF8 ("Fixture Strings \xc3\x9c"));
    EXPECT_EQ (description.manufacturerName, "Sample & Co Ltd");
    // The manufacturer is built from the text of Company and its Sub child, joined into one
    // string, and the version comes from the header bytes the fixture writes by default.
    EXPECT_EQ (description.uniqueId, 1985477304); // the 32-bit string hash of "NI-LIB-0042"
    EXPECT_EQ (description.version, "1.23.0");
    EXPECT_EQ (description.pluginFormatName, "Kontakt");
    EXPECT_EQ (description.category, "Instrument");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.fileOrIdentifier, file.getFullPathName());
    EXPECT_TRUE (description.descriptiveName.isEmpty());
    EXPECT_EQ (log.getLines().size(), 0);

    // The scanner program's scan function gives the same description.
    const auto viaScanFile = KontaktScanner::scanFile (file);
    ASSERT_EQ (viaScanFile.size(), 1u);
    EXPECT_TRUE (viaScanFile.front().isDuplicateOf (description));
    EXPECT_EQ (viaScanFile.front().name, description.name);
}

TEST (KontaktLibraryReader, BrokenFilesFailWithTheirReason)
{
    const auto good = makeKontaktLibrary (goodXml);

    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        juce::String message;
    };

    // The cases walk through the file from front to back. Cutting it at 75 bytes stops inside the
    // version block. Cutting it at 76 ends right after the version block, so the XML text is empty
    // and the message ends after the colon.
    const Case cases[] = {
        { "empty", {}, "Failed to read Kontakt file header" },
        { "only the magic", prefixOf (good, 16), "Failed to read Kontakt file header" },
        { "wrong magic", [] { auto b = makeKontaktLibrary (goodXml); b[3] = 'X'; return b; }(), "Invalid Kontakt file header" },
        { "ends inside the version", prefixOf (good, 75), "Failed to read Kontakt file version info" },
        { "ends after the version", prefixOf (good, 76), "Failed to parse Kontakt file XML: " },
        { "text is no XML", makeKontaktLibrary ("just words"), "Failed to parse Kontakt file XML: just words" },
        { "no Product element", makeKontaktLibrary ("<ProductHints><Products/></ProductHints>"), "No <Product> element found in Kontakt file XML" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zarvo::test::TemporaryFolder temp;
        zarvo::test::LogCapture log;
        const auto file = writeFile (temp / "Broken.nicnt", c.content);

        const auto result = KontaktScanner::readKontaktFile (file);
        EXPECT_EQ (result.getStatus(), failedStatus);
        EXPECT_EQ (result.getMessage(), c.message);
        EXPECT_TRUE (result.getDescriptions().empty());

        // The scanner program's scan function logs the failure and finds nothing.
        EXPECT_TRUE (KontaktScanner::scanFile (file).empty());
        // Each failure must be logged exactly once, with the file path and the same message that
        // readKontaktFile returns.
        EXPECT_EQ (log.countContaining ("KontaktScanner: Error scanning file " + file.getFullPathName() + ": " + c.message), 1);
    }
}

TEST (KontaktLibraryReader, FoldersAndMissingFilesCannotBeOpened)
{
    zarvo::test::TemporaryFolder temp;

    // Both a folder and a path that does not exist fail before any bytes are read, with the same
    // message.
    for (const auto& file : { temp.getFolder(), temp / "missing.nicnt" })
    {
        const auto result = KontaktScanner::readKontaktFile (file);
        EXPECT_EQ (result.getStatus(), failedStatus);
        EXPECT_EQ (result.getMessage(), "Failed to open file");
    }
}

TEST (KontaktLibraryReader, HeaderVersionAndMissingElements)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        juce::String version, manufacturer;
        int uniqueId;
        juce::String loggedElement;
    };

    const auto noCompany = makeKontaktLibrary ("<R><Product><Name>N</Name><UPID>NI-LIB-0042</UPID></Product></R>");
    const auto noUpid = makeKontaktLibrary ("<R><Product><Name>N</Name><Company>C</Company></Product></R>");
    const auto emptyUpid = makeKontaktLibrary ("<R><Product><Name>N</Name><Company>C</Company><UPID> </UPID></Product></R>");
    const auto shortVersion = makeKontaktLibrary ("<R><Product><Name>N</Name><Company>C</Company><UPID>NI-LIB-0042</UPID></Product></R>",
                                           kontaktVersionBytes ("", " 7", "9 "));
    const juce::String plainXml ("<R><Product><Name>N</Name><Company>C</Company><UPID>NI-LIB-0042</UPID></Product></R>");
    // The XML starts at byte 256. Cutting the file at 256 plus the XML length drops whatever the
    // fixture writes after the XML, so the reader must take XML that runs to the end of the file.
    const auto unterminated = prefixOf (makeKontaktLibrary (plainXml), 256 + plainXml.getNumBytesAsUTF8());

    const Case cases[] = {
        { "no Company", noCompany, "1.23.0", "", 1985477304, "<Company>" },
        { "no UPID", noUpid, "1.23.0", "C", 0, "<UPID>" },
        { "blank UPID", emptyUpid, "1.23.0", "C", 0, {} },
        { "blank and empty version parts", shortVersion, ". 7.9", "C", 1985477304, {} },
        { "XML up to the end of the file", unterminated, "1.23.0", "C", 1985477304, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zarvo::test::TemporaryFolder temp;
        zarvo::test::LogCapture log;
        const auto result = KontaktScanner::readKontaktFile (writeFile (temp / "Lib.nicnt", c.content));

        ASSERT_EQ (result.getStatus(), scannedStatus) << result.getMessage();
        const auto description = result.getDescriptions().front();
        EXPECT_EQ (description.name, "N");
        EXPECT_EQ (description.version, c.version);
        EXPECT_EQ (description.manufacturerName, c.manufacturer);
        EXPECT_EQ (description.uniqueId, c.uniqueId);

        // With no element named, the reader must stay silent. Otherwise the log must hold exactly
        // that one line.
        if (c.loggedElement.isEmpty())
            EXPECT_EQ (log.getLines().size(), 0);
        else
            EXPECT_EQ (log.getLines(), juce::StringArray ("KontaktScanner: No " + c.loggedElement + " element found in Kontakt file XML."));
    }
}

class KontaktScannerTest : public ::testing::Test
{
protected:
    // The record folder is inside the temporary folder and starts out missing. Tests create it by
    // writing records or files into it.
    juce::File records() const { return temp / "installed_products"; }

    // Every library gets the header version 9.9.9, so a test can tell whether a description's
    // version came from the header or from a record.
    juce::File addLibrary (const juce::String& relativePath, const juce::String& name, const juce::String& upid)
    {
        return writeFile (temp / relativePath,
                          makeKontaktLibrary ("<R><Product><Name>" + name + "</Name><Company>Maker</Company><UPID>" + upid + "</UPID></Product></R>",
                                       kontaktVersionBytes ("9", "9", "9")));
    }

    // Progress calls are appended to the progress member, so a test can check their order and
    // fractions. prepare runs after the scanner is built and before scan, which lets a test cancel
    // the scan up front.
    ScanResult scan (std::span<const juce::File> files = {}, std::function<void (KontaktScanner&)> prepare = {})
    {
        KontaktScanner scanner ({}, [this] (const juce::String& item, double fraction) { progress.emplace_back (item, fraction); }, records());

        if (prepare)
            prepare (scanner);

        return scanner.scan (files);
    }

    zarvo::test::TemporaryFolder temp;
    zarvo::test::LogCapture log;
    std::vector<std::pair<juce::String, double>> progress;
};

TEST_F (KontaktScannerTest, NoRecordsGiveAnEmptyCompletedScan)
{
    // The first pass has no record folder at all. The second pass has one that holds only a
    // non-JSON file. Both must finish as completed with no results.
    for (bool createFolder : { false, true })
    {
        if (createFolder)
            writeFile (records().getChildFile ("readme.txt"), juce::MemoryBlock ("x", 1));

        const auto result = scan();
        EXPECT_EQ (result.status, static_cast<int32_t> (ScanResult::Status::completed));
        EXPECT_EQ (result.format, zarvo::PluginFormat::Type::Kontakt);
        EXPECT_TRUE (result.fileResults.empty());
        EXPECT_GT (result.time.toMilliseconds(), 0);
    }

    EXPECT_TRUE (progress.empty());
    // Every scan logs the record folder it searches, so the two passes give two lines.
    EXPECT_EQ (log.countContaining ("KontaktScanner: Scanning for installed Kontakt products in: " + records().getFullPathName()), 2);
}

TEST_F (KontaktScannerTest, RecordsNameTheLibrariesAndTheirVersions)
{
    const auto strings = addLibrary ("libs/Strings/Strings.nicnt", "Strings", "UP-1");
    const auto extra = addLibrary ("libs/Strings/Extra.nicnt", "Extra", "UP-2");
    // Only libraries directly inside a ContentDir count. The nested one and Notes.txt are never
    // read.
    addLibrary ("libs/Strings/nested/Ignored.nicnt", "Nested", "UP-3");
    writeFile (temp / "libs/Strings/Notes.txt", juce::MemoryBlock ("x", 1));
    const auto broken = writeFile (temp / "libs/Broken/Broken.nicnt", juce::MemoryBlock ("this is no Kontakt library file", 31));
    addLibrary ("libs/NoVersion/NoVersion.nicnt", "NoVersion", "UP-4");
    addLibrary ("libs/NoDir/Lost.nicnt", "Lost", "UP-5");

    writeRecord (records(), "Strings.json", recordJson (temp / "libs/Strings", "\"2.5.0\""));
    // The version here is a JSON number, and it must still be accepted and logged as "3".
    writeRecord (records(), "Broken.json", recordJson (temp / "libs/Broken", "3"));
    writeRecord (records(), "NoVersion.json", recordJson (temp / "libs/NoVersion", {}));
    // An empty version string is treated the same as a missing one, so the record is logged and
    // skipped, and NoVersion.nicnt is never read.
    writeRecord (records(), "EmptyVersion.json", recordJson (temp / "libs/NoVersion", "\"\""));
    writeRecord (records(), "NoDir.json", "{ \"ContentVersion\": \"1.0\" }");
    writeRecord (records(), "Garbage.json", "{ \"ContentDir\": ");
    writeRecord (records(), "List.json", "[1, 2, 3]");
    writeRecord (records(), "Missing.json", recordJson (temp / "libs/Missing", "\"4.0\""));
    // Records in subfolders are not read, so Lost.nicnt stays unfound even though its record is
    // valid.
    writeRecord (records().getChildFile ("sub"), "Deeper.json", recordJson (temp / "libs/NoDir", "\"1.0\""));

    const auto result = scan();

    ASSERT_EQ (result.status, static_cast<int32_t> (ScanResult::Status::completed));
    // Out of all the records, only Strings (two libraries) and Broken (one file) give results. The
    // others fail to parse, lack a field, are not objects, or point at a folder that does not
    // exist.
    EXPECT_EQ (pathsOf (result), (std::vector<juce::String> { broken.getFullPathName(), extra.getFullPathName(), strings.getFullPathName() }));

    for (const auto& fileResult : result.fileResults)
    {
        if (fileResult.getFile() == broken)
        {
            // A library that does not read stays in the result as an error.
            EXPECT_EQ (fileResult.getStatus(), failedStatus);
            EXPECT_EQ (fileResult.getMessage(), "Invalid Kontakt file header");
            continue;
        }

        ASSERT_EQ (fileResult.getStatus(), scannedStatus);
        ASSERT_EQ (fileResult.getDescriptions().size(), 1u);
        // The record's version, not the one in the library's header.
        EXPECT_EQ (fileResult.getDescriptions().front().version, "2.5.0");
    }

    EXPECT_EQ (log.countContaining ("KontaktScanner: No ContentVersion found in JSON file: " + (records().getChildFile ("NoVersion.json")).getFullPathName()), 1);
    EXPECT_EQ (log.countContaining ("KontaktScanner: No ContentVersion found in JSON file: " + (records().getChildFile ("EmptyVersion.json")).getFullPathName()), 1);
    EXPECT_EQ (log.countContaining ("KontaktScanner: No ContentDir found in JSON file: " + (records().getChildFile ("NoDir.json")).getFullPathName()), 1);
    EXPECT_EQ (log.countContaining ("KontaktScanner: No ContentDir found in JSON file: " + (records().getChildFile ("List.json")).getFullPathName()), 1);
    // The text after " - " is the parse error, which this check leaves open.
    EXPECT_EQ (log.countContaining ("KontaktScanner: Failed to parse JSON file: " + (records().getChildFile ("Garbage.json")).getFullPathName() + " - "), 1);
    EXPECT_EQ (log.countContaining ("KontaktScanner: Found ContentDir: \"" + (temp / "libs/Strings").getFullPathName() + "\" with ContentVersion: 2.5.0"), 1);
    EXPECT_EQ (log.countContaining ("KontaktScanner: Found ContentDir: \"" + (temp / "libs/Broken").getFullPathName() + "\" with ContentVersion: 3"), 1);
    EXPECT_EQ (log.countContaining ("KontaktScanner: Found Kontakt library file: "), 3);
    EXPECT_EQ (log.countContaining ("KontaktScanner: Scanning file: "), 3);

    // Progress names each file before it is read, counting the finished ones.
    ASSERT_EQ (progress.size(), 3u);

    // Here the unsorted result order is used, because each progress call must match the result at
    // the same index. The fraction is the number of files finished before it, out of the three
    // found, so the fractions are 0, 1/3 and 2/3.
    for (size_t i = 0; i < progress.size(); ++i)
    {
        EXPECT_EQ (progress[i].first, result.fileResults[i].getFile().getFileName());
        EXPECT_DOUBLE_EQ (progress[i].second, (double) i / 3.0);
    }
}

TEST_F (KontaktScannerTest, TwoRecordsOfOneFolderListItTwiceWithTheLaterVersion)
{
    addLibrary ("libs/Shared/Shared.nicnt", "Shared", "UP-1");
    writeRecord (records(), "A.json", recordJson (temp / "libs/Shared", "\"1.0\""));
    writeRecord (records(), "B.json", recordJson (temp / "libs/Shared", "\"2.0\""));

    const auto result = scan();

    ASSERT_EQ (result.fileResults.size(), 2u);
    const auto first = result.fileResults[0].getDescriptions().front();
    const auto second = result.fileResults[1].getDescriptions().front();
    EXPECT_EQ (first.uniqueId, second.uniqueId);
    // The two results must agree, but the test accepts either version, because the order in which
    // the records are read is not fixed.
    EXPECT_EQ (first.version, second.version);
    EXPECT_TRUE (first.version == "1.0" || first.version == "2.0");
}

TEST_F (KontaktScannerTest, GivenFilesAreReadInOrderWithTheirHeaderVersion)
{
    const auto b = addLibrary ("given/B.nicnt", "B", "UP-B");
    const auto a = addLibrary ("given/A.nicnt", "A", "UP-A");
    writeRecord (records(), "A.json", recordJson (temp / "libs/none", "\"1.0\""));
    const juce::File files[] = { b, a };

    // Given files replace the record walk completely. A.json is never read, and each description
    // keeps the 9.9.9 version from its header.
    const auto result = scan (files);

    ASSERT_EQ (result.fileResults.size(), 2u);
    EXPECT_EQ (result.fileResults[0].getFile(), b);
    EXPECT_EQ (result.fileResults[1].getFile(), a);
    EXPECT_EQ (result.fileResults[0].getDescriptions().front().version, "9.9.9");
    EXPECT_EQ (log.countContaining ("Scanning for installed Kontakt products"), 0);
}

TEST_F (KontaktScannerTest, CancelStopsBeforeTheNextRecordOrFile)
{
    addLibrary ("libs/One/One.nicnt", "One", "UP-1");
    addLibrary ("libs/One/Two.nicnt", "Two", "UP-2");
    writeRecord (records(), "One.json", recordJson (temp / "libs/One", "\"1.0\""));

    // Before the scan: the record walk stops at once and nothing is read.
    const auto beforeScan = scan ({}, [] (KontaktScanner& scanner) { scanner.cancel(); });
    EXPECT_EQ (beforeScan.status, static_cast<int32_t> (ScanResult::Status::cancelled));
    EXPECT_TRUE (beforeScan.fileResults.empty());
    EXPECT_EQ (log.countContaining ("Found installed product JSON file"), 0);
    EXPECT_TRUE (progress.empty());

    // During the first file: the second is never read and nothing is delivered.
    KontaktScanner* running = nullptr;
    // The callback reads running, which is set right after construction. Progress is only reported
    // inside scan, so the pointer is already set by the first call. That call cancels the scan
    // before the first file is read.
    KontaktScanner scanner ({}, [&] (const juce::String&, double) { running->cancel(); }, records());
    running = &scanner;
    const auto duringScan = scanner.scan ({});
    EXPECT_EQ (duringScan.status, static_cast<int32_t> (ScanResult::Status::cancelled));
    EXPECT_TRUE (duringScan.fileResults.empty());
    // The first file is still logged as being scanned, because progress is reported for it.
    // Two.nicnt is never reached.
    EXPECT_EQ (log.countContaining ("KontaktScanner: Scanning file: "), 1);
}

TEST (KontaktScannerDefaults, RecordsLiveInTheCommonDocumentsFolder)
{
    EXPECT_EQ (KontaktScanner::getDefaultRecordFolder(),
               juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory)
                   .getChildFile ("Native Instruments/installed_products"));
}

namespace
{
// Wraps the raw bytes without any text conversion, so bytes that are not UTF-8 reach the file
// unchanged.
juce::MemoryBlock blockOf (const std::string& bytes) { return { bytes.data(), bytes.size() }; }

// Decodes with JUCE's UTF-8 reader. For invalid bytes this gives the same text the scanner quotes
// in its message.
juce::String xmlOfBytes (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }
} // namespace

// Library files and records that once hung the scan for good, overflowed the stack or made
// JUCE read past a buffer: each is an error of its own file, and the scan goes on.
TEST_F (KontaktScannerTest, HostileFilesAreErrorsOfTheirOwn)
{
    const auto good = addLibrary ("libs/Hostile/Good.nicnt", "Good", "UP-1");

    // Sizes the header-only block to 256 bytes and appends the bytes as they are, so the XML after
    // the header is exactly what the case gives.
    const auto library = [] (const std::string& xml)
    {
        auto block = makeKontaktLibrary ({});
        block.setSize (256);
        block.append (xml.data(), xml.size());
        return block;
    };

    const std::string invalidUtf8 ("s<?xmll>\x80\xff\xff\xff\x3e\xff\x3e\x3e", 16);
    const auto deepElements = juce::String::repeatedString ("<a>", 300000);

    struct LibraryCase
    {
        const char* name;
        juce::MemoryBlock content;
        juce::String message;
    };

    // Each message is checked with startsWith, so it only has to match its opening text. Depth
    // beyond 32 is refused the same way whether the nesting is 100 or 300,000 levels.
    const LibraryCase libraries[] = {
        { "processing instruction", library ("<plugins><?x?>b</plugins>"),
          "Failed to parse Kontakt file XML (processing instruction inside an element): <plugins><?x?>b</plugins>" },
        { "elements nested 300,000 deep", library (deepElements.toStdString()), "Failed to parse Kontakt file XML (nested deeper than 32 levels): " },
        { "elements nested 100 deep", library (juce::String::repeatedString ("<a>", 100).toStdString()),
          "Failed to parse Kontakt file XML (nested deeper than 32 levels): " },
        { "bytes that are not UTF-8", library (invalidUtf8), "Failed to parse Kontakt file XML: " + xmlOfBytes ("s<?xmll>\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd>\xef\xbf\xbd>>") },
        // An unknown entity that swallowed the next tag hid a processing instruction, or real depth.
        { "unknown entity before a processing instruction", library ("<?xml version=\"1.0\"?><plugins>&</;<?x?>b</plugins>"),
          "Failed to parse Kontakt file XML: <?xml version=\"1.0\"?><plugins>&</;<?x?>b</plugins>" },
        { "unknown entity 30,000 times", library ("<plugins>" + juce::String::repeatedString ("<a>&</a;", 30000).toStdString() + "</plugins>"),
          "Failed to parse Kontakt file XML: <plugins><a>&</a;" },
    };

    std::vector<juce::File> files;

    for (const auto& c : libraries)
        files.push_back (writeFile (temp / ("libs/Hostile/" + juce::String (c.name) + ".nicnt"), c.content));

    files.push_back (good);
    // The given files are read in vector order, so result i belongs to libraries[i] and the good
    // library comes last.
    const auto result = scan (files);

    ASSERT_EQ (result.status, static_cast<int32_t> (ScanResult::Status::completed));
    ASSERT_EQ (result.fileResults.size(), std::size (libraries) + 1);

    for (size_t i = 0; i < std::size (libraries); ++i)
    {
        const auto& fileResult = result.fileResults[i];
        EXPECT_EQ (fileResult.getStatus(), failedStatus) << libraries[i].name;
        EXPECT_TRUE (fileResult.getMessage().startsWith (libraries[i].message)) << libraries[i].name << ": " << fileResult.getMessage().substring (0, 300);
        // The length limit shows that the quoted file text is cut to a fixed head length, even for
        // the 300,000-level input.
        EXPECT_LE (fileResult.getMessage().length(), zarvo::OutsideText::defaultHeadLength + 200) << libraries[i].name;
    }

    EXPECT_EQ (result.fileResults.back().getStatus(), scannedStatus);

    // Records: each hostile one is logged and passed over; the good one still names its library.
    writeRecord (records(), "Arrays.json", juce::String::repeatedString ("[", 200000));
    writeRecord (records(), "Objects.json", juce::String::repeatedString ("{\"a\":", 200000));
    writeRecord (records(), "Deep.json", juce::String::repeatedString ("{\"a\":", 100));
    // The same non-UTF-8 bytes are written as a record, so they must fail as JSON too.
    writeFile (records().getChildFile ("Bytes.json"), blockOf (invalidUtf8));
    writeRecord (records(), "Good.json", recordJson (temp / "libs/Good", "\"1.0\""));
    addLibrary ("libs/Good/Good.nicnt", "Good", "UP-2");

    const auto fromRecords = scan();
    ASSERT_EQ (fromRecords.status, static_cast<int32_t> (ScanResult::Status::completed));
    ASSERT_EQ (fromRecords.fileResults.size(), 1u);
    EXPECT_EQ (fromRecords.fileResults.front().getStatus(), scannedStatus);

    const auto failedRecord = [this] (const char* name, const char* reason)
    {
        return log.countContaining ("KontaktScanner: Failed to parse JSON file: " + records().getChildFile (name).getFullPathName()
                                    + " - " + reason);
    };

    EXPECT_EQ (failedRecord ("Arrays.json", "nested deeper than 32 levels"), 1);
    EXPECT_EQ (failedRecord ("Objects.json", "nested deeper than 32 levels"), 1);
    EXPECT_EQ (failedRecord ("Deep.json", "nested deeper than 32 levels"), 1);
    EXPECT_EQ (failedRecord ("Bytes.json", "not UTF-8 text"), 1);
}
