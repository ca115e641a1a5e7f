// The plug-in table model over lists of studio and library scale: what one keystroke in the
// search box, a click on a column header or on a status badge, and the tick queries cost.
// Bounds: a keystroke, a sort change and a badge click within 16 ms at 10,000 plug-ins and
// 100 ms at 100,000; tick queries independent of the list's size; checking all of 100,000
// within 50 ms.

#include "zarvo/ui/PluginTableModel.h"

#include <benchmark/benchmark.h>

using namespace zarvo;

namespace
{
/** Names, makers and categories drawn like a real collection: a few hundred makers in mixed
    case, product names built from common words with numbers and editions, the categories
    that plug-ins report, three formats, every status, some hidden and excluded entries. */
class CollectionMaker
{
public:
    explicit CollectionMaker (int seed) : random (seed) {}

    PluginInformation make (int n)
    {
        static const char* const knownMakers[] = { "FabFilter", "u-he", "Native Instruments", "iZotope", "Arturia",
                                                   "Valhalla DSP", "Soundtoys", "Spitfire Audio", "XLN Audio", "Waves",
                                                   "Plugin Alliance", "Eventide", "Output", "Toontrack", "Apple",
                                                   "oeksound", "Tokyo Dawn Labs", "Cableguys", "Surge Synth Team", "Vital Audio" };
        static const char* const syllables[] = { "ka", "lo", "mi", "ra", "ton", "vex", "sul", "dri", "an", "qua", "zor", "bel",
                                                 "fen", "gri", "hal", "jun", "nor", "pel", "sta", "ux" };
        static const char* const words[] = { "Pro", "Vintage", "Analog", "Tape", "Crystal", "Dark", "Shimmer", "Echo", "Space",
                                             "Mono", "Stereo", "Deep", "Warm", "Glass", "Dust", "Grand", "Micro", "Ultra" };
        static const char* const kinds[] = { "Verb", "Comp", "EQ", "Delay", "Synth", "Strings", "Piano", "Drums", "Saturator",
                                             "Limiter", "Chorus", "Phaser", "Bass", "Choir", "Pads", "Gate", "Filter", "Keys" };
        static const char* const editions[] = { "", "", "", " 2", " 3", " MkII", " X", " Lite", " Pro", " Studio" };
        static const char* const categories[] = { "Fx|Reverb", "Fx|Delay", "Fx|EQ", "Fx|Dynamics", "Fx|Distortion",
                                                  "Fx|Modulation", "Fx|Filter", "Fx|Spatial", "Fx|Analyzer", "Fx|Pitch Shift",
                                                  "Instrument|Synth", "Instrument|Sampler", "Instrument|Drum", "Instrument|Piano",
                                                  "Instrument", "Fx", "Synth", "Effect", "", "Generator" };

        juce::String maker;
        const auto makerNumber = random.nextInt (400);

        if (makerNumber < (int) std::size (knownMakers))
        {
            maker = knownMakers[makerNumber];
        }
        else
        {
            juce::Random makerRandom (makerNumber);
            maker = juce::String (syllables[makerRandom.nextInt (20)]) + syllables[makerRandom.nextInt (20)];
            maker = makerRandom.nextBool() ? maker.substring (0, 1).toUpperCase() + maker.substring (1) + " Audio"
                                           : maker.toUpperCase();
        }

        juce::PluginDescription d;
        const auto formatDraw = random.nextInt (100);
        d.pluginFormatName = formatDraw < 60 ? "VST3" : formatDraw < 85 ? "CLAP" : "Kontakt";
        d.uniqueId = static_cast<int> (static_cast<uint32_t> (n) * 2654435761u);
        d.name = juce::String (random.nextBool() ? words[random.nextInt (18)] + juce::String (" ") : juce::String())
                 + kinds[random.nextInt (18)] + editions[random.nextInt (10)];

        if (random.nextInt (4) == 0)
            d.name = maker.upToFirstOccurrenceOf (" ", false, false) + " " + d.name;

        d.manufacturerName = maker;
        d.category = categories[random.nextInt (20)];
        d.version = juce::String (random.nextInt (12)) + "." + juce::String (random.nextInt (20)) + "." + juce::String (random.nextInt (40));
        d.fileOrIdentifier = "/home/user/.vst3/" + d.name + juce::String (n) + ".vst3";

        PluginInformation plugin (d);
        ProductEntry entry;
        entry.uid = d.uniqueId;
        entry.status = static_cast<ProductEntry::Status> (random.nextInt (6));
        entry.pdbVersion = random.nextInt (3) == 0 ? juce::String() : juce::String (random.nextInt (12)) + "." + juce::String (random.nextInt (20));
        entry.brand = maker;
        plugin.updateProductEntry (entry);
        plugin.setHidden (random.nextInt (100) < 3);
        plugin.setExcludedFromSync (random.nextInt (100) < 5);

        if (entry.status != ProductEntry::Status::unsynced)
            plugin.setLastSyncedTime (juce::Time (1700000000000 + random.nextInt (1000000) * 60000ll));

        return plugin;
    }

private:
    juce::Random random;
};

class BenchOwner final : public PluginTableModel::Owner
{
public:
    BenchOwner()
    {
        for (int id = PluginTableModel::selectColumn; id <= PluginTableModel::lastSyncedColumn; ++id)
            table.getHeader().addColumn (juce::String (id), id, 100);

        table.setMultipleSelectionEnabled (true);
        table.setRowHeight (60);
        table.setSize (1200, 800);
    }

    juce::Component& getComponent() override            { return table; }
    juce::TableListBox& getTable() override             { return table; }
    juce::PopupMenu createRowMenu (int) override        { return {}; }
    void rowDoubleClicked (int) override                {}

    juce::TableListBox table;
};

/** A list of the given size with a model and the table showing it. */
struct Fixture
{
    explicit Fixture (int size)
    {
        CollectionMaker maker (size);

        for (int i = 0; i < size; ++i)
            list.addOrUpdate (maker.make (i + 1));

        model = std::make_unique<PluginTableModel> (owner, &list, nullptr);
        owner.table.setModel (model.get());
    }

    ~Fixture()
    {
        owner.table.setModel (nullptr);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginList list;
    BenchOwner owner;
    std::unique_ptr<PluginTableModel> model;
};

void sizes (benchmark::internal::Benchmark* b)
{
    b->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
}
} // namespace

/** One keystroke in the search box: refilter and sort, the table brought up to date. */
static void SearchKeystroke (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));
    const char* const typed[] = { "s", "sy", "syn", "synt", "synth", "synt", "syn", "sy", "s", "", "v", "ve", "ver", "ve", "v", "" };
    size_t next = 0;

    for (auto _ : state)
    {
        fixture.model->setSearchText (typed[next]);
        next = (next + 1) % std::size (typed);
        benchmark::DoNotOptimize (fixture.model->getNumRows());
    }
}
BENCHMARK (SearchKeystroke)->Apply (sizes);

/** A click on a column header: every sortable column in turn, both directions. */
static void SortColumnChange (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));
    int column = PluginTableModel::nameColumn;
    bool forwards = false;

    for (auto _ : state)
    {
        column = column == PluginTableModel::lastSyncedColumn ? PluginTableModel::nameColumn : column + 1;
        forwards = column == PluginTableModel::nameColumn ? ! forwards : forwards;
        fixture.model->sortOrderChanged (column, forwards);
        benchmark::DoNotOptimize (fixture.model->getNumRows());
    }
}
BENCHMARK (SortColumnChange)->Apply (sizes);

/** A click on a status badge: the selection is dropped and the status filter set. */
static void BadgeClick (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));
    const std::vector<ProductEntry::Status> filters[] = { { ProductEntry::Status::upToDate },
                                                           { ProductEntry::Status::upToDate, ProductEntry::Status::pdbNewer },
                                                           { ProductEntry::Status::notFound },
                                                           {} };
    size_t next = 0;

    for (auto _ : state)
    {
        fixture.owner.table.deselectAllRows();
        fixture.model->setStatusFilter (filters[next]);
        next = (next + 1) % std::size (filters);
        benchmark::DoNotOptimize (fixture.model->getNumRows());
    }
}
BENCHMARK (BadgeClick)->Apply (sizes);

/** A change of the list: what the first refilter after it costs (texts and sort keys made again). */
static void RefilterAfterListChange (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));
    const auto key = PluginKey::of (fixture.list.getPluginAt (0).getDescription());
    bool hidden = false;

    for (auto _ : state)
    {
        hidden = ! hidden;
        fixture.list.setHidden (key, hidden);
        fixture.model->setShowOnlyHidden (false);
        benchmark::DoNotOptimize (fixture.model->getNumRows());
    }
}
BENCHMARK (RefilterAfterListChange)->Apply (sizes);

/** "Is any plug-in ticked" and "is this row ticked", as the developer bar and a check box ask. */
static void TickQueries (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));
    fixture.model->checkAll();
    const auto numRows = fixture.model->getNumRows();
    int row = 0;

    for (auto _ : state)
    {
        row = (row + 7919) % numRows;
        benchmark::DoNotOptimize (fixture.model->isAnyChecked());
        benchmark::DoNotOptimize (fixture.model->isRowChecked (row));
    }

    state.SetLabel ("per query pair");
}
BENCHMARK (TickQueries)->Arg (10000)->Arg (100000)->Unit (benchmark::kNanosecond);

/** "Select All" of the developer bar. */
static void CheckAll (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.model->uncheckAll();
        state.ResumeTiming();

        fixture.model->checkAll();
        benchmark::DoNotOptimize (fixture.model->isAnyChecked());
    }
}
BENCHMARK (CheckAll)->Apply (sizes);

BENCHMARK_MAIN();
