// The plug-in table component over lists of studio and library scale: what a status badge
// click, a search keystroke and "Select All" cost with everything the component does on top of
// the model (the cells of the rows on screen, the badges' counts and widths, the layout).
// Bounds as for the model: 16 ms at 10,000 plug-ins and 100 ms at 100,000; "Select All" of
// 100,000 within 50 ms.

#include "PluginCollection.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/table/PluginListComponent.h"

#include <benchmark/benchmark.h>

using namespace zarvo;
using zarvo::bench::CollectionMaker;

namespace
{
/** A data folder of its own under the temporary folder, a list of the given size, and the
    table on it, 1400 × 900 with the tick column shown. */
struct Fixture
{
    explicit Fixture (int size)
    {
        dataFolder.createDirectory();
        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (dataFolder));
        stored = std::make_unique<StoredInformation> (properties, dataFolder);

        CollectionMaker maker (size);

        addToList (stored->getPluginList(), maker, size);

        component = std::make_unique<PluginListComponent> (*stored);
        component->setSize (1400, 900);
        component->setSelectColumnVisible (true);
    }

    ~Fixture()
    {
        component.reset();
        stored.reset();
        properties.closeFiles();
        dataFolder.deleteRecursively();
    }

    /** What the model's change message makes the component do, without waiting for it. */
    void deliverModelChange()
    {
        component->changeListenerCallback (&component->getTableModel());
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File dataFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zarvo-bench-", "");
    juce::ApplicationProperties properties;
    std::unique_ptr<StoredInformation> stored;
    std::unique_ptr<PluginListComponent> component;
};

void sizes (benchmark::internal::Benchmark* b)
{
    b->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
}
} // namespace

/** A click on a status badge, plain or with Shift, and the badges brought up to date. */
static void ComponentBadgeClick (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));
    const ProductEntry::Status order[] = { ProductEntry::Status::upToDate, ProductEntry::Status::notFound,
                                           ProductEntry::Status::notFound, ProductEntry::Status::upToDate };
    size_t next = 0;

    for (auto _ : state)
    {
        auto* badge = fixture.component->getStatusBadge (order[next]);
        next = (next + 1) % std::size (order);
        badge->setToggleState (! badge->getToggleState(), juce::sendNotificationSync);
        fixture.deliverModelChange();
        benchmark::DoNotOptimize (fixture.component->getTableModel().getNumRows());
    }
}
BENCHMARK (ComponentBadgeClick)->Apply (sizes);

/** One keystroke in the search box, and the badges brought up to date. */
static void ComponentSearchKeystroke (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));
    const char* const typed[] = { "s", "sy", "syn", "synt", "synth", "synt", "syn", "sy", "s", "", "v", "ve", "ver", "ve", "v", "" };
    size_t next = 0;

    for (auto _ : state)
    {
        fixture.component->setSearchText (typed[next]);
        next = (next + 1) % std::size (typed);
        fixture.deliverModelChange();
        benchmark::DoNotOptimize (fixture.component->getTableModel().getNumRows());
    }
}
BENCHMARK (ComponentSearchKeystroke)->Apply (sizes);

/** "Select All" then "Select None", each with the tick boxes on screen brought up to date. */
static void ComponentSelectAllAndNone (benchmark::State& state)
{
    Fixture fixture ((int) state.range (0));

    for (auto _ : state)
    {
        fixture.component->checkAll();
        benchmark::DoNotOptimize (fixture.component->isAnyChecked());
        fixture.component->uncheckAll();
        fixture.deliverModelChange();
    }
}
BENCHMARK (ComponentSelectAllAndNone)->Apply (sizes);

BENCHMARK_MAIN();
