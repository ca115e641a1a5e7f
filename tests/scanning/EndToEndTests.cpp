// Whole scans through the scan queue and the real scanner program, on a tree of
// real plug-ins with crashing and hanging ones among them.

#include "zarvo/scanner/KontaktScanner.h"
#include "zarvo/scanner/ScanQueue.h"
#include "zarvo/scanner/VSTScanner.h"

#include "ScanTestHelpers.h"
#include "support/KontaktFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

using namespace zarvo;
using Type = PluginFormat::Type;
using Status = FileScanResult::Status;

namespace
{

/** The unique id of a class id given as its four 32-bit words: h = h * 31 + w, wrapping. */
int32_t uniqueIdOfClass (std::initializer_list<uint32_t> words)
{
    // Starts at zero and folds in each word in order, so the order of the words changes the
    // result. The multiply and add wrap modulo 2^32 in unsigned arithmetic, and the cast then
    // reads the bits as signed. For words {1, 2}: 0*31+1 = 1, then 1*31+2 = 33.
    uint32_t hash = 0;

    for (auto word : words)
        hash = hash * 31u + word;

    return (int32_t) hash;
}

// Packs the four characters big-endian, with the first character in the top byte. Each character
// goes through uint8_t so that a char above 0x7F is not sign-extended. For example, "ABCD" gives
// 0x41424344. The array size of five takes a four-letter literal with its terminator, and the
// terminator is never read.
constexpr uint32_t fourCharCode (const char (&code)[5])
{
    return ((uint32_t) (uint8_t) code[0] << 24) | ((uint32_t) (uint8_t) code[1] << 16)
         | ((uint32_t) (uint8_t) code[2] << 8) | (uint32_t) (uint8_t) code[3];
}

/** JUCE's VST3 wrapper makes its processor's class id from two fixed words and the
    maker and plug-in codes. */
int32_t juceVst3UniqueId (const char (&manufacturerCode)[5], const char (&pluginCode)[5])
{
    // The word order here fixes the hash, so swapping the maker code and the plug-in code gives a
    // different id.
    return uniqueIdOfClass ({ 0xABCDEF01u, 0x9182FAEBu, fourCharCode (manufacturerCode), fourCharCode (pluginCode) });
}

struct ExpectedPlugin
{
    juce::String name, manufacturer, category, version;
    bool isInstrument;
    int32_t uniqueId;
};

// Uses EXPECT rather than ASSERT, so one wrong field still lets the others be reported. The trace
// puts the plug-in's name on every failure, and the last check ties each description to the full
// path of the scanned file.
void expectDescription (const juce::PluginDescription& d, const juce::File& file,
                        const juce::String& format, const ExpectedPlugin& expected)
{
    SCOPED_TRACE (expected.name.toStdString());
    EXPECT_EQ (d.name, expected.name);
    EXPECT_EQ (d.manufacturerName, expected.manufacturer);
    EXPECT_EQ (d.category, expected.category);
    EXPECT_EQ (d.version, expected.version);
    EXPECT_EQ (d.isInstrument, expected.isInstrument);
    EXPECT_EQ (d.uniqueId, expected.uniqueId);
    EXPECT_EQ (d.pluginFormatName, format);
    EXPECT_EQ (d.fileOrIdentifier, file.getFullPathName());
}

/** The file scanned and gave exactly the expected plug-ins, in order. */
void expectPlugins (const FileScanResult* result, const juce::String& format, std::initializer_list<ExpectedPlugin> expected)
{
    // A failed ASSERT returns only from this helper, not from the calling test, so the test goes
    // on with its remaining checks.
    ASSERT_NE (result, nullptr);
    SCOPED_TRACE (result->getFile().getFullPathName().toStdString());
    ASSERT_EQ (result->getStatus(), (int32_t) Status::scanned) << result->getMessage();

    const auto descriptions = result->getDescriptions();
    // This is only a lower bound. Descriptions past the expected ones are allowed, which lets a
    // module with more descriptors be checked on its first few.
    ASSERT_GE (descriptions.size(), expected.size());

    size_t i = 0;

    // Compares by position, so the expected list must be in the order the scan reported.
    for (const auto& plugin : expected)
        expectDescription (descriptions[i++], result->getFile(), format, plugin);
}

// A file with an error status must carry no descriptions at all.
void expectError (const FileScanResult* result, Status status)
{
    ASSERT_NE (result, nullptr);
    SCOPED_TRACE (result->getFile().getFullPathName().toStdString());
    EXPECT_EQ (result->getStatus(), (int32_t) status) << result->getMessage();
    EXPECT_TRUE (result->getDescriptions().empty());
}

// The same fold as uniqueIdOfClass, run over the string's characters. For "AB": 65, then 65*31+66
// = 2081. The Kontakt check expects a library's id to be this hash of its UPID.
int32_t stringHash (const juce::String& text)
{
    uint32_t hash = 0;

    for (auto c : text)
        hash = hash * 31u + (uint32_t) c;

    return (int32_t) hash;
}

/** A Kontakt library file, as far as the reader looks at one. */
juce::MemoryBlock kontaktLibrary (const juce::String& name, const juce::String& company, const juce::String& upid)
{
    // Builds a ProductHints element holding one Product, with the three values spliced in as
    // given. The version bytes come from the fixture helper.
    const auto xml = "<ProductHints><Product><Name>" + name + "</Name><Company>" + company
                   + "</Company><UPID>" + upid + "</UPID></Product></ProductHints>";
    return zarvo::test::makeKontaktLibrary (xml, zarvo::test::kontaktVersionBytes ("9", "9", "9"));
}

// The expected ids are derived from the maker and plug-in codes through juceVst3UniqueId, so these
// codes must match the ones the fixture bundles were built with.
const ExpectedPlugin juceSynth { "Zarvo Fixture Synth", "Fixture Audio Works", "Instrument|Synth", "1.4.2",
                                 true, juceVst3UniqueId ("Fxaw", "Zfs1") };
const ExpectedPlugin juceDelay { "Zarvo Fixture Delay", "Echo Bench Labs", "Effect|Delay", "2.0.7",
                                 false, juceVst3UniqueId ("Ebla", "Zfd2") };

// The CLAP fixture module with several descriptors: its first two.
const ExpectedPlugin clapSynth { "Zarvo Clap Synth", "Clap Fixture Works", "Instrument", "1.2.3", true, 658136048 };
const ExpectedPlugin clapDelay { "Zarvo Clap Delay", "Clap Fixture Works", "Effect", "0.9.1", false, -923398291 };

juce::File getVst3Fixture (const juce::String& name)
{
    // Callers pass the bare name; the ".vst3" extension and the build-time fixture folder are
    // added here.
    return juce::File (ZARVO_TEST_VST3_FIXTURES_DIR).getChildFile (name + ".vst3");
}

juce::File getClapFixture (const juce::String& name)
{
    return juce::File (ZARVO_TEST_CLAP_FIXTURES_DIR).getChildFile (name + ".clap");
}

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body. A missing scanner program or bundle
        // therefore shows up here rather than as a string of scan mismatches.
        ASSERT_TRUE (test::getScannerProgram().existsAsFile());
        ASSERT_TRUE (test::getJuceSynthBundle().isDirectory());
        ASSERT_TRUE (test::getJuceDelayBundle().isDirectory());
    }

    void TearDown() override
    {
        // The queue is destroyed before the process checks below, so they run only after
        // everything the queue owned is gone.
        queue.reset();

        // Whatever happened, no scanner program may be left running on these files.
        EXPECT_TRUE (test::waitUntilNoProcessMentions (root.getFolder().getFullPathName()));
        // Besides processes naming the folder, no child process of this test may remain at all,
        // whatever its command line.
        EXPECT_TRUE (test::findChildrenOf (::getpid()).empty());
    }

    void addVst3 (const juce::File& source, const juce::String& relativePath)
    {
        // The relative path is streamed into the failure message so a failed copy names its
        // target.
        ASSERT_TRUE (test::copyPluginTo (source, root / relativePath)) << relativePath;
    }

    /** The queue makes the standard scanners, which run the scanner program beside this
        test program; only the Kontakt records come from the test's own folder. */
    void makeQueue (int32_t timeoutMs)
    {
        // The callbacks do four jobs. The search path is read from searchPaths, and because
        // std::map's operator[] inserts an empty path, a format never set gets an empty search
        // path. No progress callback is made. Each delivered batch is copied out of the span,
        // which owns nothing, into batches. The last callback builds the scanners.
        queue = std::make_unique<ScanQueue> (
            [this] (Type format) { return searchPaths[format]; },
            [] (Type) { return ProgressCallback(); },
            [this] (std::span<const ScanResult> results) { batches.emplace_back (results.begin(), results.end()); },
            [this] (Type format, const juce::FileSearchPath& path, ProgressCallback progress) -> std::unique_ptr<Scanner>
            {
                // Only Kontakt gets its own scanner, whose product records folder lies under the
                // temporary root. Every other format uses the queue's default scanner.
                if (format == Type::Kontakt)
                    return std::make_unique<KontaktScanner> (path, std::move (progress), root / "kontakt/installed_products");

                return ScanQueue::makeDefaultScanner (format, path, std::move (progress));
            });
        // The hanging fixtures are expected to end as timedOut once this limit has passed.
        queue->setScanTimeoutMs (timeoutMs);
    }

    void writeKontaktRecord (const juce::String& name, const juce::String& contentDir, const juce::String& version)
    {
        // The DynamicObject is reference-counted once it is wrapped in the var below, so the raw
        // new is released with that var.
        auto* object = new juce::DynamicObject();
        // ContentDir is written as an absolute path under root. ContentVersion is the version the
        // scan is expected to report: "2.5.0" for Grand in the first test.
        object->setProperty ("ContentDir", (root / contentDir).getFullPathName());
        object->setProperty ("ContentVersion", version);

        // One JSON record per product name, in the folder that makeQueue hands to the
        // KontaktScanner.
        const auto record = root / ("kontakt/installed_products/" + name + ".json");
        ASSERT_TRUE (record.getParentDirectory().createDirectory());
        ASSERT_TRUE (record.replaceWithText (juce::JSON::toString (juce::var (object))));
    }

    void writeFile (const juce::String& relativePath, const juce::MemoryBlock& content)
    {
        const auto file = root / relativePath;
        // createDirectory also creates any missing parent folders, so a deep relative path works.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    }

    const FileScanResult* findResult (const ScanResult& result, const juce::String& relativePath) const
    {
        // Matches by full path string, so relativePath must be spelled exactly as the file was
        // created. A miss returns nullptr, which the expect helpers fail on.
        const auto path = (root / relativePath).getFullPathName();

        // The pointer points into result.fileResults and is valid only while that result lives and
        // is unchanged.
        for (const auto& fileResult : result.fileResults)
            if (fileResult.getFile().getFullPathName() == path)
                return &fileResult;

        return nullptr;
    }

    // Declared first, so it is built before and destroyed after every other member. The message
    // loop that the run-messages helpers drive depends on it.
    juce::ScopedJuceInitialiser_GUI juce;
    test::TemporaryFolder root;
    std::map<Type, juce::FileSearchPath> searchPaths;
    // Each callback call adds one inner vector, holding that batch's results in the order the
    // queue gave them.
    std::vector<std::vector<ScanResult>> batches;
    std::unique_ptr<ScanQueue> queue;
};

} // namespace

TEST_F (EndToEndTest, EveryFormatCompletesWithGoodPluginsFoundAndBadFilesAsErrors)
{
    addVst3 (test::getJuceSynthBundle(), "vst3/instruments/Zarvo Fixture Synth.vst3");
    addVst3 (test::getJuceDelayBundle(), "vst3/effects/Zarvo Fixture Delay.vst3");
    addVst3 (getVst3Fixture ("ZarvoCrash"), "vst3/broken/ZarvoCrash.vst3");
    addVst3 (getVst3Fixture ("ZarvoHang"), "vst3/broken/ZarvoHang.vst3");
    addVst3 (getVst3Fixture ("ZarvoEntryFails"), "vst3/broken/ZarvoEntryFails.vst3");
    // Five bundles lie under one search folder, in nested subfolders, so the scan has to descend
    // to find them.
    searchPaths[Type::VST3].add (root / "vst3");

    addVst3 (getClapFixture ("multi"), "clap/multi.clap");
    addVst3 (getClapFixture ("crashinit"), "clap/bad/crashinit.clap");
    addVst3 (getClapFixture ("hang"), "clap/bad/hang.clap");
    // A file with the module extension that is not a module at all. It is expected to fail rather
    // than be skipped.
    ASSERT_TRUE ((root / "clap/bad/readme.clap").replaceWithText ("not a module"));
    searchPaths[Type::CLAP].add (root / "clap");

    writeFile ("libraries/Grand/Grand.nicnt", kontaktLibrary ("Grand", "Keys Inc", "NI-LIB-0042"));
    // 31 is the length of the text, so the block holds exactly those bytes, without a terminator.
    writeFile ("libraries/Broken/Broken.nicnt", juce::MemoryBlock ("this is no Kontakt library file", 31));
    writeKontaktRecord ("Grand", "libraries/Grand", "2.5.0");
    writeKontaktRecord ("Broken", "libraries/Broken", "1.0.0");

    // 2500 ms is the per-scan limit that the hanging fixtures must run past.
    makeQueue (2500);
    queue->queueAllScans();

    // Pumps messages until the first batch arrives. The extra 200 ms then lets a second batch show
    // up, if one would, before the count is checked.
    ASSERT_TRUE (test::runMessagesUntil ([this] { return ! batches.empty(); }));
    test::runMessagesFor (200);
    ASSERT_EQ (batches.size(), 1u);
    // All three formats are expected back together in one batch, in the order CLAP, Kontakt, VST3,
    // even though Kontakt has no search path set.
    ASSERT_EQ (batches[0].size(), 3u);

    for (const auto& result : batches[0])
        EXPECT_EQ (result.status, (int32_t) ScanResult::Status::completed);

    const auto& clap = batches[0][0];
    const auto& kontakt = batches[0][1];
    const auto& vst3 = batches[0][2];
    EXPECT_EQ (clap.format, Type::CLAP);
    EXPECT_EQ (kontakt.format, Type::Kontakt);
    EXPECT_EQ (vst3.format, Type::VST3);

    // Every file in the tree gets exactly one result, good or bad.
    EXPECT_EQ (vst3.fileResults.size(), 5u);
    expectPlugins (findResult (vst3, "vst3/instruments/Zarvo Fixture Synth.vst3"), "VST3", { juceSynth });
    expectPlugins (findResult (vst3, "vst3/effects/Zarvo Fixture Delay.vst3"), "VST3", { juceDelay });
    // ZarvoCrash and ZarvoEntryFails are both expected as failed; only ZarvoHang is expected as
    // timedOut.
    expectError (findResult (vst3, "vst3/broken/ZarvoCrash.vst3"), Status::failed);
    expectError (findResult (vst3, "vst3/broken/ZarvoHang.vst3"), Status::timedOut);
    expectError (findResult (vst3, "vst3/broken/ZarvoEntryFails.vst3"), Status::failed);

    EXPECT_EQ (clap.fileResults.size(), 4u);
    expectPlugins (findResult (clap, "clap/multi.clap"), "CLAP", { clapSynth, clapDelay });
    expectError (findResult (clap, "clap/bad/crashinit.clap"), Status::failed);
    expectError (findResult (clap, "clap/bad/hang.clap"), Status::timedOut);
    expectError (findResult (clap, "clap/bad/readme.clap"), Status::failed);

    EXPECT_EQ (kontakt.fileResults.size(), 2u);
    // The version comes from the record's ContentVersion rather than from the library file, and
    // the id is stringHash of the UPID written into the file.
    const ExpectedPlugin grand { "Grand", "Keys Inc", "Instrument", "2.5.0", true, stringHash ("NI-LIB-0042") };
    expectPlugins (findResult (kontakt, "libraries/Grand/Grand.nicnt"), "Kontakt", { grand });
    expectError (findResult (kontakt, "libraries/Broken/Broken.nicnt"), Status::failed);
}

TEST_F (EndToEndTest, QuickPluginsBesideHangingOnesAllScan)
{
    // More files than pool threads, hanging modules among them: each run's output and
    // deadline are its own, so no quick file is reported as timed out.
    for (int i = 0; i < 12; ++i)
        addVst3 (test::getJuceDelayBundle(), "vst3/Delay" + juce::String (i) + ".vst3");

    for (int i = 0; i < 3; ++i)
        addVst3 (getVst3Fixture ("ZarvoHang"), "vst3/Hang" + juce::String (i) + ".vst3");

    searchPaths[Type::VST3].add (root / "vst3");
    makeQueue (3000);
    // An empty file list still yields results for all 15 files, so this scans the whole search
    // path.
    queue->queueScan (Type::VST3, {});

    ASSERT_TRUE (test::runMessagesUntil ([this] { return ! batches.empty(); }));
    // Only VST3 was queued, so the first result of the first batch is the whole scan.
    const auto& vst3 = batches[0][0];
    ASSERT_EQ (vst3.fileResults.size(), 15u);

    for (const auto& result : vst3.fileResults)
    {
        // Classifies each result by its copy's file name. The 12 Delay copies must be scanned and
        // the 3 Hang copies must time out.
        const auto hanging = result.getFile().getFileName().startsWith ("Hang");
        EXPECT_EQ (result.getStatus(), (int32_t) (hanging ? Status::timedOut : Status::scanned))
            << result.getFile().getFileName() << ": " << result.getMessage();
    }
}

TEST_F (EndToEndTest, CancelMidScanReturnsPromptlyAndLeavesNoScannerProgram)
{
    for (int i = 0; i < 6; ++i)
        addVst3 (getVst3Fixture ("ZarvoHang"), "vst3/Hang" + juce::String (i) + ".vst3");

    addVst3 (test::getJuceSynthBundle(), "vst3/Synth.vst3");
    searchPaths[Type::VST3].add (root / "vst3");

    // A 60-second limit keeps the hanging modules running when cancelAll is called, so the stop
    // has to come from cancelling rather than from timeouts.
    makeQueue (60000);
    queue->queueScan (Type::VST3, {});

    const auto rootPath = root.getFolder().getFullPathName();
    // Waits until a process mentioning the temporary folder exists, so that the cancel meets a
    // scan in progress.
    ASSERT_TRUE (test::runMessagesUntil ([&] { return ! test::findProcessesMentioning (rootPath).empty(); }));
    ASSERT_EQ (queue->getCurrentScan(), Type::VST3);

    const auto cancelledAt = juce::Time::getMillisecondCounterHiRes();
    queue->cancelAll();

    // getCurrentScan becomes empty once the queue has stopped; the time from the cancel to that
    // point is measured.
    ASSERT_TRUE (test::runMessagesUntil ([this] { return ! queue->getCurrentScan().has_value(); }));
    const auto stoppedAfter = juce::Time::getMillisecondCounterHiRes() - cancelledAt;

    // About a second on an idle machine; the bound leaves room for a loaded one.
    EXPECT_LT (stoppedAfter, 5000.0);
    // Stored as a test property in gtest's output, so cancel times can be compared between runs.
    RecordProperty ("cancelMilliseconds", (int) stoppedAfter);

    // Checked straight after the stop, with no wait; TearDown checks again with waiting.
    EXPECT_TRUE (test::findProcessesMentioning (rootPath).empty());

    test::runMessagesFor (300);
    // A cancelled scan delivers no batch, even after more messages have been processed.
    EXPECT_TRUE (batches.empty());
}

TEST_F (EndToEndTest, KilledScanningProcessLeavesNoScannerProgram)
{
    const auto temporaryFolder = root / "tmp";
    ASSERT_TRUE (temporaryFolder.createDirectory());
    // The helper gets the scanner program's path, "60000", a temporary folder, and then the three
    // bundle paths appended in the loop below.
    juce::StringArray command { ZARVO_TEST_SCAN_HELPER, test::getScannerProgram().getFullPathName(), "60000",
                                temporaryFolder.getFullPathName() };

    for (int i = 0; i < 3; ++i)
    {
        addVst3 (getVst3Fixture ("ZarvoHang"), "vst3/Hang" + juce::String (i) + ".vst3");
        command.add ((root / ("vst3/Hang" + juce::String (i) + ".vst3")).getFullPathName());
    }

    juce::ChildProcess helper;
    ASSERT_TRUE (helper.start (command, juce::ChildProcess::wantStdOut));

    const auto hangPath = (root / "vst3/Hang").getFullPathName();
    const auto scannersRunning = [&]
    {
        int scanners = 0;

        // Counts only processes whose executable, read through /proc/<pid>/exe, is named
        // ZarvoPluginScanner. The helper's own command line also contains these paths and must not
        // be counted.
        for (auto pid : test::findProcessesMentioning (hangPath))
            scanners += juce::File ("/proc/" + juce::String (pid) + "/exe").getLinkedTarget().getFileName() == "ZarvoPluginScanner" ? 1 : 0;

        return scanners;
    };

    // Allows up to 60 s for the helper to start a scanner program.
    ASSERT_TRUE (test::runMessagesUntil ([&] { return scannersRunning() > 0; }, 60000));

    // After the helper is killed, the scanner programs it started must end on their own within 10
    // s, with no one left to stop them.
    ASSERT_TRUE (helper.kill());
    helper.waitForProcessToFinish (10000);

    ASSERT_TRUE (test::runMessagesUntil ([&] { return scannersRunning() == 0; }, 10000));
}
