// The window program with a stored list: the time from its start to a shown, drawn window,
// and its memory then, at 10,000 and 100,000 plug-ins. It runs build/bin/Plivenna in a
// private network namespace with a temporary home (as root, under an X display), like the
// program's end-to-end tests; without a display it skips itself.

#include "PluginCollection.h"

#include "PlivennaProcess.h"
#include "XSession.h"

#include "support/Display.h"
#include "support/PeakMemory.h"

#include "zarvo/data/PluginListText.h"
#include "zarvo/data/ProgramVersion.h"
#include "zarvo/data/StoredInformation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

using namespace zarvo;

namespace
{
double readLoadAverage()
{
    double load = 0;
    std::ifstream ("/proc/loadavg") >> load;
    return load;
}

void storeList (const test::PlivennaHome& home, int size)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (home.getDataFolder()));
    StoredInformation stored (properties, home.getDataFolder());

    bench::CollectionMaker maker (size);
    std::vector<PluginInformation> plugins;

    for (int n = 0; n < size; ++n)
        plugins.push_back (maker.make (n));

    stored.getSettings().setPluginListXmlText (PluginListText::write (plugins));
    stored.saveIfNeeded();

    // In the layout that the program's own starts and saves keep, which a start then reads
    // without writing it again.
    Settings::checkFile (stored.getSettings().getSettingsFile());
}

void startToDrawnWindow (benchmark::State& state)
{
    test::XSession x;

    if (! x.isOpen())
    {
        state.SkipWithError ("needs an X display");
        return;
    }

    const auto size = (int) state.range (0);
    const auto title = "Plivenna " + ProgramVersion::withBuildNumber();
    double residentMegabytes = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        test::PlivennaHome home;
        storeList (home, size);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        test::PlivennaProcess process (home, test::PlivennaProcess::WebService::none);

        const auto window = x.waitForDrawnWindow (title, test::waitMs);

        if (window == 0)
        {
            state.SkipWithError ("the window did not appear");
            return;
        }

        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (elapsed);

        state.PauseTiming();
        residentMegabytes = (double) test::readStatusKilobytes (home.findProgramPid ("Plivenna").toStdString(), "VmRSS").value_or (0) / 1024.0;

        x.requestClose (window);
        process.waitForExit (test::waitMs);
        state.ResumeTiming();
    }

    state.counters["residentMB"] = residentMegabytes;
    state.counters["load"] = readLoadAverage();
}
} // namespace

/** The part of the start that reads the stored settings and builds the plug-in list from
    them, out of the program: what the start costs before the window is made. */
void readStoredSettings (benchmark::State& state)
{
    test::PlivennaHome home;
    storeList (home, (int) state.range (0));

    for (auto _ : state)
    {
        juce::ApplicationProperties properties;
        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (home.getDataFolder()));
        StoredInformation stored (properties, home.getDataFolder());
        benchmark::DoNotOptimize (stored.getPluginList().size());
    }

    state.counters["load"] = readLoadAverage();
}

BENCHMARK (readStoredSettings)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);

/** The settings file's save that follows every change by 5 s, at
    0: JUCE's own save, which parses each stored value again to write it as an element;
    1: the program's save (the one at quit; the delayed one runs it on a thread of its own),
    which writes the plug-in list's text as it is. */
void settingsSaveAfterAChange (benchmark::State& state)
{
    test::PlivennaHome home;
    storeList (home, (int) state.range (0));

    juce::ApplicationProperties properties;
    properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (home.getDataFolder()));
    StoredInformation stored (properties, home.getDataFolder());
    auto& settings = stored.getSettings();
    const bool own = state.range (1) != 0;
    int counter = 0;

    // JUCE's own properties file, with the same values, on a file of its own.
    test::PlivennaHome juceHome;
    juce::PropertiesFile juceFile (StoredInformation::getPropertiesFileOptions (juceHome.getDataFolder()));
    juceFile.getAllProperties() = stored.getProperties().getAllProperties();

    for (auto _ : state)
    {
        settings.setScanTimeoutMs (10000 + (counter % 2));
        juceFile.setValue ("scanTimeoutMs", 10000 + (counter++ % 2));
        benchmark::DoNotOptimize (own ? stored.saveIfNeeded() : juceFile.save());
    }

    state.counters["load"] = readLoadAverage();
}

BENCHMARK (settingsSaveAfterAChange)->ArgsProduct ({ { 10000, 100000 }, { 0, 1 } })->Unit (benchmark::kMillisecond);


BENCHMARK (startToDrawnWindow)->Arg (10000)->Arg (100000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    // Holds a connection to the display for the whole run: the server, alone with the
    // benchmark, would reset once one case's session has closed, and refuse the next one's.
    test::prepareXlib();

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
