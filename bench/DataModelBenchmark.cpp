// The data model's list operations at studio scale: every one of them has to stay linear.

#include "zarvo/data/PluginList.h"
#include "zarvo/data/ScanReport.h"
#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"

#include <benchmark/benchmark.h>

using namespace zarvo;

namespace
{
/** Plug-in ids are hash values spread over all 32 bits; the n-th plug-in gets one of those. */
int32_t idOf (int n)
{
    // Multiplying by an odd constant is one-to-one modulo 2^32, so distinct n give distinct ids
    // and neighbouring n land far apart. For example, idOf (1) is 2654435761, which the signed
    // cast turns into -1640531535.
    return static_cast<int32_t> (static_cast<uint32_t> (n) * 2654435761u);
}

// Every field follows from uid alone, so the same uid always describes the same plug-in; the
// version is the only thing a caller varies.
juce::PluginDescription makeDescription (int uid, const juce::String& version)
{
    juce::PluginDescription d;
    d.uniqueId = idOf (uid);
    d.pluginFormatName = "VST3";
    d.version = version;
    d.name = "Plugin " + juce::String (uid);
    d.descriptiveName = d.name;
    // uid % 97 yields 97 makers shared among all the plug-ins, so maker names repeat as in a real
    // collection.
    d.manufacturerName = "Maker " + juce::String (uid % 97);
    d.category = "Fx";
    d.fileOrIdentifier = "/home/user/.vst3/Plugin" + juce::String (uid) + ".vst3";
    return d;
}

// Fills the list in two steps: the plug-ins arrive through one batch of added-plug-in changes,
// then each gets one product entry, so every plug-in starts synced at version 1.0 with status
// upToDate.
void fillList (PluginList& list, int size)
{
    std::vector<ScanReport::Change> changes;
    changes.reserve ((size_t) size);

    for (int i = 0; i < size; ++i)
        changes.emplace_back (ScanReport::AddedPlugin { makeDescription (i + 1, "1.0") });

    list.applyChanges (changes);

    // Entry i carries idOf (i + 1), the same id that makeDescription (i + 1, ...) gave the i-th
    // plug-in above, so each entry meets its plug-in.
    std::vector<ProductEntry> entries ((size_t) size);
    for (int i = 0; i < size; ++i)
    {
        entries[(size_t) i].uid = idOf (i + 1);
        entries[(size_t) i].brand = "Maker";
        entries[(size_t) i].pdbVersion = "1.0";
        entries[(size_t) i].status = ProductEntry::Status::upToDate;
    }
    list.applyProductEntries (entries);
}

/** A full rescan: most plug-ins unchanged, 2% updated, 2% gone, 2% new, 1% of files failed. */
std::vector<ScanResult> makeRescan (int size)
{
    ScanResult result;
    result.format = PluginFormat::Type::VST3;
    result.time = juce::Time::getCurrentTime();
    result.fileResults.reserve ((size_t) size);

    for (int i = 0; i < size; ++i)
    {
        const int uid = i + 1;
        // uid % 50 == 1 marks one plug-in in 50 as updated; at size 1000 these are uids 1, 51,
        // ..., 951, which makes 20.
        const auto description = makeDescription (uid, uid % 50 == 1 ? "1.1" : "1.0");
        const juce::File file (description.fileOrIdentifier);

        // Uids 2, 52, ..., 952 are left out of the batch, so at size 1000 twenty plug-ins are
        // gone.
        if (uid % 50 == 2)
            continue;                                           // gone

        // Uids with uid % 100 == 3 leave 3 modulo 50, so they never overlap the updated or gone
        // cases; at size 1000, uids 3, 103, ..., 903 give 10 failed files.
        if (uid % 100 == 3)
            result.fileResults.push_back (FileScanResult::failed (file, {}, juce::RelativeTime(), "crashed"));
        else
            result.fileResults.push_back (FileScanResult::scanned (file, {}, juce::RelativeTime(), "<?xml?>", { description }));
    }

    // The size / 50 new plug-ins take uids from size + 1 onward, which fillList never used. At
    // size 1000 that is 20, so the batch holds 980 + 20 = 1000 file results.
    for (int i = 0; i < size / 50; ++i)
    {
        const auto description = makeDescription (size + i + 1, "1.0");
        result.fileResults.push_back (FileScanResult::scanned (juce::File (description.fileOrIdentifier), {}, juce::RelativeTime(), "", { description }));
    }

    // The whole rescan is one VST3 ScanResult, returned as a one-element batch.
    return { result };
}

// Each benchmark below runs at 1,000, 10,000 and 100,000 plug-ins and reports in milliseconds.
void sizes (benchmark::internal::Benchmark* b)
{
    b->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
}
} // namespace

/** A settings file in a temporary folder, as the program keeps the list. */
struct TemporarySettings
{
    TemporarySettings()
    {
        // createTempFile only names a file that does not exist yet; the folder is made here, and
        // the options place the settings file inside it.
        folder.createDirectory();
        auto options = StoredInformation::getPropertiesFileOptions (folder);
        options.millisecondsBeforeSaving = -1;     // measure the text, not the disk
        file = std::make_unique<juce::PropertiesFile> (options);
        // Settings is made from the file, and the destructor below releases the two in the reverse
        // order.
        settings = std::make_unique<Settings> (*file);
    }

    ~TemporarySettings()
    {
        // Settings goes before the file it was made from, and the folder is deleted only after
        // both are gone.
        settings.reset();
        file.reset();
        folder.deleteRecursively();
    }

    // Member initialisers run before the constructor body, so the folder already has its name when
    // the body creates it.
    juce::File folder = juce::File::createTempFile ("zarvo-bench");
    std::unique_ptr<juce::PropertiesFile> file;
    std::unique_ptr<Settings> settings;
};

static void WriteListXml (benchmark::State& state)
{
    TemporarySettings stored;
    PluginList list;
    fillList (list, (int) state.range (0));

    for (auto _ : state)
    {
        // A change in one entry makes every write a new text, as after a real change.
        list.setHidden (idOf (1), ! list.getPluginAt (0).isHidden());
        // Each iteration times both serialising the list and handing the text to Settings; the
        // delayed save is turned off above, so no save is scheduled.
        stored.settings->setPluginListXmlText (list.toXmlText());
    }
}
BENCHMARK (WriteListXml)->Apply (sizes);

static void BuildListElements (benchmark::State& state)
{
    PluginList list;
    fillList (list, (int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (list.toXml().get());
}
BENCHMARK (BuildListElements)->Apply (sizes);

static void WriteListText (benchmark::State& state)
{
    PluginList list;
    fillList (list, (int) state.range (0));
    // The tree is built once outside the loop, so the loop times only writing it out as text.
    const auto xml = list.toXml();

    for (auto _ : state)
    {
        // 64 << 20 bytes (64 MiB) are reserved up front so that the buffer's growth stays out of
        // the timing.
        juce::MemoryOutputStream out (64 << 20);
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        benchmark::DoNotOptimize (out.getDataSize());
    }
}
BENCHMARK (WriteListText)->Apply (sizes);

static void ReadListXml (benchmark::State& state)
{
    TemporarySettings stored;
    PluginList source;
    fillList (source, (int) state.range (0));
    // The text is stored once; each iteration reads it back into a new, empty list.
    stored.settings->setPluginListXmlText (source.toXmlText());

    for (auto _ : state)
    {
        PluginList list;
        list.fromXmlText (stored.settings->getPluginListXmlText());
        benchmark::DoNotOptimize (list.size());
    }
}
BENCHMARK (ReadListXml)->Apply (sizes);

/** The same text read through JUCE's element tree, the route for text in any other shape. */
static void ReadListElementTree (benchmark::State& state)
{
    PluginList source;
    fillList (source, (int) state.range (0));
    // The text comes straight from toXmlText with no Settings in between, so the timing covers
    // only parsing and fromXml.
    const auto text = source.toXmlText();

    for (auto _ : state)
    {
        PluginList list;
        auto xml = juce::parseXML (text);
        list.fromXml (*xml);
        benchmark::DoNotOptimize (list.size());
    }
}
BENCHMARK (ReadListElementTree)->Apply (sizes);

/** JUCE's own save of the settings file: it parses every value that looks like XML and
    writes the file indented, so the list costs a full element tree here. */
static void SaveSettingsFile (benchmark::State& state)
{
    TemporarySettings stored;
    PluginList list;
    fillList (list, (int) state.range (0));

    for (auto _ : state)
    {
        // The toggle and the new text are made with timing paused, so only the save is measured
        // and each save has a changed value to write.
        state.PauseTiming();
        list.setHidden (idOf (1), ! list.getPluginAt (0).isHidden());
        stored.settings->setPluginListXmlText (list.toXmlText());
        state.ResumeTiming();

        benchmark::DoNotOptimize (stored.file->save());
    }
}
BENCHMARK (SaveSettingsFile)->Apply (sizes);

/** A start of the program: JUCE loads the settings file, then the list is read from it. */
static void LoadSettingsFile (benchmark::State& state)
{
    TemporarySettings stored;
    PluginList source;
    fillList (source, (int) state.range (0));
    stored.settings->setPluginListXmlText (source.toXmlText());
    // Saving writes the file to disk, so each PropertiesFile made in the loop has something to
    // load.
    stored.file->save();

    // The same options point every PropertiesFile made in the loop at the file just saved.
    auto options = StoredInformation::getPropertiesFileOptions (stored.folder);
    options.millisecondsBeforeSaving = -1;

    for (auto _ : state)
    {
        // Constructing the PropertiesFile loads the file, so the loop times loading, making
        // Settings and reading the list together.
        juce::PropertiesFile file (options);
        Settings settings (file);
        PluginList list;
        list.fromXmlText (settings.getPluginListXmlText());
        benchmark::DoNotOptimize (list.size());
    }
}
BENCHMARK (LoadSettingsFile)->Apply (sizes);

static void BuildRescanReport (benchmark::State& state)
{
    PluginList list;
    fillList (list, (int) state.range (0));
    // The list and the batch are both made once outside the loop; only building the report is
    // timed.
    const auto batch = makeRescan ((int) state.range (0));

    for (auto _ : state)
    {
        const ScanReport report (list, batch);
        benchmark::DoNotOptimize (report.getNumAdded());
    }
}
BENCHMARK (BuildRescanReport)->Apply (sizes);

static void ApplyRescanReport (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    const auto batch = makeRescan (size);

    for (auto _ : state)
    {
        // applyChanges alters the list, so every iteration starts from a freshly filled list and a
        // new report, both made with timing paused.
        state.PauseTiming();
        auto list = std::make_unique<PluginList>();
        fillList (*list, size);
        const ScanReport report (*list, batch);
        state.ResumeTiming();

        list->applyChanges (report.changesRef());
        benchmark::DoNotOptimize (list->size());

        // Destroying up to 100,000 entries is also kept out of the timing.
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (ApplyRescanReport)->Apply (sizes);

static void ApplySyncAnswer (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    PluginList list;
    fillList (list, size);

    // Round 0 reports 1.1 with status pdbNewer for every plug-in, and round 1 reports 1.0 with
    // upToDate, which matches what fillList left. The first iteration applies round 0, so it
    // changes every entry as well.
    std::vector<ProductEntry> answers[2];
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < size; ++i)
        {
            ProductEntry entry;
            entry.uid = idOf (i + 1);
            entry.brand = "Maker";
            entry.pdbVersion = round == 0 ? "1.1" : "1.0";
            entry.status = round == 0 ? ProductEntry::Status::pdbNewer : ProductEntry::Status::upToDate;
            answers[round].push_back (entry);
        }
    }

    int round = 0;
    for (auto _ : state)
    {
        // Alternating answers make every entry change every time.
        const auto changed = list.applyProductEntries (answers[round]);
        round = 1 - round;
        benchmark::DoNotOptimize (changed.size());
    }
}
BENCHMARK (ApplySyncAnswer)->Apply (sizes);

BENCHMARK_MAIN();
