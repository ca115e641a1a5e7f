// The plug-in table model over lists of studio and library scale: what one keystroke in the
// search box, a click on a column header or on a status badge, and the tick queries cost.
// Bounds: a keystroke, a sort change and a badge click within 16 ms at 10,000 plug-ins and
// 100 ms at 100,000; tick queries independent of the list's size; checking all of 100,000
// within 50 ms.

#include "PluginCollection.h"

#include "zarvo/ui/table/PluginTableModel.h"

#include <benchmark/benchmark.h>

using namespace zarvo;
using zarvo::bench::CollectionMaker;

namespace
{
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

        addToList (list, maker, size);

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
