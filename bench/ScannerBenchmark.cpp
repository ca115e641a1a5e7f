// How fast the VST3 scanner gets through many bundles with one scanner program per
// file on its thread pool, against the same bundles scanned one after another inside
// this process by JUCE's own VST3 host; and what one scanner program run costs.
//
// The bundles are copies of a plug-in made by JUCE's plug-in wrapper. A second set
// mixes ten hanging modules among them to count false time-outs of quick files.
//
// Counters: perFile_ms is wall time divided by the number of files; the child
// figures are the wall time of one scanner program run.

#include "zarvo/scanner/ChildProcessRunner.h"
#include "zarvo/scanner/VSTScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

namespace
{

constexpr int numBundles = 200;
constexpr int numHanging = 10;

const juce::String scannerProgram { ZARVO_BENCH_SCANNER_PROGRAM };
const juce::File synthBundle { juce::String (ZARVO_BENCH_JUCE_SYNTH_BUNDLE) };
const juce::File hangingModule { juce::String (ZARVO_BENCH_HANGING_MODULE) };

/** Copies a bundle under another name; its module carries the bundle's name. */
void copyBundle (const juce::File& source, const juce::File& destination)
{
    destination.getParentDirectory().createDirectory();

    if (! source.isDirectory())
    {
        source.copyFileTo (destination);
        return;
    }

    source.copyDirectoryTo (destination);

    for (const auto& entry : juce::RangedDirectoryIterator (destination.getChildFile ("Contents"), false, "*-linux",
                                                            juce::File::findDirectories))
        entry.getFile().getChildFile (source.getFileNameWithoutExtension() + ".so")
             .moveFileTo (entry.getFile().getChildFile (destination.getFileNameWithoutExtension() + ".so"));
}

/** Copies of the fixture bundle in a temporary folder, made once for the whole run. */
class BundleCopies final
{
public:
    static BundleCopies& get()
    {
        static BundleCopies copies;
        return copies;
    }

    std::vector<juce::File> bundles;
    std::vector<juce::File> withHanging;

    ~BundleCopies()
    {
        folder.deleteRecursively();
    }

private:
    BundleCopies()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zarvo-scanner-benchmark-", {}, false);
        folder.createDirectory();

        for (int i = 0; i < numBundles; ++i)
        {
            auto copy = folder.getChildFile ("good").getChildFile ("Synth" + juce::String (i).paddedLeft ('0', 3) + ".vst3");
            copyBundle (synthBundle, copy);
            bundles.push_back (copy);
        }

        withHanging.assign (bundles.begin(), bundles.begin() + (numBundles - numHanging));

        if (hangingModule.exists())
        {
            for (int i = 0; i < numHanging; ++i)
            {
                auto copy = folder.getChildFile ("hang").getChildFile ("Hang" + juce::String (i) + ".vst3");
                copyBundle (hangingModule, copy);
                withHanging.push_back (copy);
            }
        }
    }

    juce::File folder;
};

bool fixturesPresent (benchmark::State& state)
{
    if (juce::File (scannerProgram).existsAsFile() && synthBundle.isDirectory())
        return true;

    state.SkipWithError ("the scanner program or the fixture bundle has not been built");
    return false;
}

double runScannerProgram (std::span<const juce::String> arguments)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = zarvo::ChildProcessRunner::run (scannerProgram, arguments, [] { return false; },
                                                        zarvo::ChildProcessRunner::discardStandardError);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    if (result.status != zarvo::ChildProcessRunner::Result::ran || result.exitCode != 0)
        return -1.0;

    return elapsed;
}

void ScannerProgramVersion (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const juce::String arguments[] = { "--version" };

    for (auto _ : state)
        benchmark::DoNotOptimize (runScannerProgram (arguments));
}

void ScannerProgramOneBundle (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const juce::String arguments[] = { "vst", BundleCopies::get().bundles.front().getFullPathName() };

    for (auto _ : state)
        benchmark::DoNotOptimize (runScannerProgram (arguments));
}

void VSTScannerChildProcesses (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const auto& files = BundleCopies::get().bundles;
    int failures = 0, threads = 0;

    for (auto _ : state)
    {
        zarvo::VSTScanner scanner ({}, {}, zarvo::VSTScanner::makeFileScanner (scannerProgram));
        scanner.setTimeout (30000);
        threads = scanner.getNumThreads();

        const auto result = scanner.scan (files);

        for (const auto& fileResult : result.fileResults)
            failures += fileResult.getStatus() != 0 || fileResult.getDescriptions().size() != 1 ? 1 : 0;
    }

    state.counters["files"] = (double) files.size();
    state.counters["threads"] = threads;
    state.counters["notScanned"] = failures;
    state.counters["perFile_ms"] = benchmark::Counter ((double) files.size() * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void InProcessJuceLoop (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto& files = BundleCopies::get().bundles;
    int found = 0;

    for (auto _ : state)
    {
        juce::VST3PluginFormat format;

        for (const auto& file : files)
        {
            juce::OwnedArray<juce::PluginDescription> descriptions;
            format.findAllTypesForFile (descriptions, file.getFullPathName());
            found += descriptions.size();
        }
    }

    state.counters["files"] = (double) files.size();
    state.counters["found"] = found;
    state.counters["perFile_ms"] = benchmark::Counter ((double) files.size() * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void VSTScannerWithHangingModules (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    if (! hangingModule.exists())
    {
        state.SkipWithError ("the hanging module fixture has not been built");
        return;
    }

    const auto& files = BundleCopies::get().withHanging;
    int falseTimeOuts = 0, hangsCaught = 0;

    for (auto _ : state)
    {
        zarvo::VSTScanner scanner ({}, {}, zarvo::VSTScanner::makeFileScanner (scannerProgram));
        scanner.setTimeout ((int32_t) state.range (0));

        const auto result = scanner.scan (files);

        for (const auto& fileResult : result.fileResults)
        {
            const auto isHanging = fileResult.getFile().getFileName().startsWith ("Hang");
            const auto timedOut = fileResult.getStatus() == (int32_t) zarvo::FileScanResult::Status::timedOut;
            falseTimeOuts += timedOut && ! isHanging ? 1 : 0;
            hangsCaught += timedOut && isHanging ? 1 : 0;
        }
    }

    state.counters["files"] = (double) files.size();
    state.counters["falseTimeOuts"] = falseTimeOuts;
    state.counters["hangsCaught"] = hangsCaught;
}

} // namespace

// Wall time is what a user waits for; the pool's threads do their work in children.
BENCHMARK (ScannerProgramVersion)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);
BENCHMARK (ScannerProgramOneBundle)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);
BENCHMARK (VSTScannerChildProcesses)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (InProcessJuceLoop)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (VSTScannerWithHangingModules)->Arg (5000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

BENCHMARK_MAIN();
