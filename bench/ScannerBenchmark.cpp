// How fast the VST3 scanner gets through many bundles with one scanner program per
// file on its thread pool, against the same bundles scanned inside this process by
// JUCE's own VST3 host and by the scanner program's own probe; what one scanner
// program run costs; how the scan fares from a parent that holds much memory, with
// either containment of the children, when cancelled, and among hanging modules.
//
// The bundles are copies of a plug-in made by JUCE's plug-in wrapper. A second set
// mixes ten hanging modules among them to count false time-outs of quick files.
//
// Counters: perFile_ms is wall time divided by the number of files; the child
// figures are the wall time of one scanner program run; faultsPerRun is the page
// faults of one run's processes (what a start costs on a machine where each fault
// is dear); load1 is the system's one-minute load average when the benchmark ended. Only figures are printed:
// the scanner's log lines go nowhere.

#include "zarvo/system/ChildProcessRunner.h"
#include "zarvo/scanner/VST3Probe.h"
#include "zarvo/scanner/VSTScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <sys/resource.h>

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

void recordLoad (benchmark::State& state)
{
    double load[1] = {};

    if (::getloadavg (load, 1) == 1)
        state.counters["load1"] = load[0];
}

/** Page faults of every child process reaped so far, and of theirs. */
long childPageFaults()
{
    rusage usage {};
    ::getrusage (RUSAGE_CHILDREN, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/** The page faults of the runs between its construction and record(), per iteration. */
class PageFaultsPerRun final
{
public:
    void record (benchmark::State& state) const
    {
        if (state.iterations() > 0)
            state.counters["faultsPerRun"] = (double) (childPageFaults() - atStart) / (double) state.iterations();
    }

private:
    long atStart = childPageFaults();
};

using Containment = zarvo::ChildProcessRunner::Containment;

const char* nameOf (Containment containment)
{
    return containment == Containment::pidNamespace ? "pidNamespace" : "subreaper";
}

/** Runs with the containment of the benchmark's argument, and records which one it got. */
class ContainmentForRun final
{
public:
    ContainmentForRun (benchmark::State& state, int64_t argument)
    {
        zarvo::ChildProcessRunner::setContainment (argument == 0 ? Containment::pidNamespace : Containment::subreaper);
        state.SetLabel (nameOf (zarvo::ChildProcessRunner::getContainment()));
    }

    ~ContainmentForRun()
    {
        zarvo::ChildProcessRunner::setContainment (Containment::pidNamespace);
    }
};

/** Memory this process holds, every page touched, as the window program holding a large list would. */
class HeldMemory final
{
public:
    explicit HeldMemory (size_t megabytes) : size (megabytes * 1024 * 1024)
    {
        if (size > 0)
        {
            block.reset (new char[size]);
            std::memset (block.get(), 1, size);
            benchmark::DoNotOptimize (block.get());
        }
    }

private:
    size_t size;
    std::unique_ptr<char[]> block;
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

/** The floor of one run: the smallest program there is, through the same runner. */
void ProcessStartFloor (benchmark::State& state)
{
    const ContainmentForRun containment (state, state.range (0));
    const PageFaultsPerRun faults;

    for (auto _ : state)
    {
        const auto result = zarvo::ChildProcessRunner::run ("/bin/true", {}, [] { return false; },
                                                            zarvo::ChildProcessRunner::discardStandardError);
        benchmark::DoNotOptimize (result.exitCode);
    }

    faults.record (state);
    recordLoad (state);
}

/** The floor of a whole scan with one process per file: as many runs of the smallest
    program as there are bundles, spread over as many threads as the scanner's pool has. */
void ProcessStartFloorPool (benchmark::State& state)
{
    const ContainmentForRun containment (state, state.range (0));
    const auto numThreads = zarvo::VSTScanner ({}, {}, {}).getNumThreads();

    for (auto _ : state)
    {
        std::atomic<int> next { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < numThreads; ++t)
        {
            threads.emplace_back ([&]
            {
                while (next++ < numBundles)
                    zarvo::ChildProcessRunner::run ("/bin/true", {}, [] { return false; },
                                                    zarvo::ChildProcessRunner::discardStandardError);
            });
        }

        for (auto& thread : threads)
            thread.join();
    }

    state.counters["files"] = numBundles;
    state.counters["threads"] = numThreads;
    state.counters["perFile_ms"] = benchmark::Counter ((double) numBundles * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    recordLoad (state);
}

void ScannerProgramVersion (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const juce::String arguments[] = { "--version" };

    const ContainmentForRun containment (state, state.range (0));
    const PageFaultsPerRun faults;

    for (auto _ : state)
        benchmark::DoNotOptimize (runScannerProgram (arguments));

    faults.record (state);
    recordLoad (state);
}

void ScannerProgramOneBundle (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const ContainmentForRun containment (state, state.range (0));
    const juce::String arguments[] = { "vst", BundleCopies::get().bundles.front().getFullPathName() };
    const PageFaultsPerRun faults;

    for (auto _ : state)
        benchmark::DoNotOptimize (runScannerProgram (arguments));

    faults.record (state);
    recordLoad (state);
}

void VSTScannerChildProcesses (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const ContainmentForRun containment (state, state.range (0));
    const HeldMemory held ((size_t) state.range (1));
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
    state.counters["parentMB"] = (double) state.range (1);
    state.counters["notScanned"] = failures;
    state.counters["perFile_ms"] = benchmark::Counter ((double) files.size() * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    recordLoad (state);
}

/** The scanner program's own probe over the same files inside this process, one after
    another (argument 1) or spread over as many threads as the scanner's pool has. */
void InProcessProbeLoop (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto& files = BundleCopies::get().bundles;
    const auto numThreads = state.range (0) > 0 ? (int) state.range (0)
                                                : zarvo::VSTScanner ({}, {}, {}).getNumThreads();
    std::atomic<int> found { 0 };

    for (auto _ : state)
    {
        std::atomic<size_t> next { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < numThreads; ++t)
        {
            threads.emplace_back ([&]
            {
                for (auto i = next++; i < files.size(); i = next++)
                    found += (int) zarvo::probeVST3FileInProcess (files[i].getFullPathName()).descriptions.size();
            });
        }

        for (auto& thread : threads)
            thread.join();
    }

    state.counters["files"] = (double) files.size();
    state.counters["threads"] = numThreads;
    state.counters["found"] = found.load();
    state.counters["perFile_ms"] = benchmark::Counter ((double) files.size() * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    recordLoad (state);
}

/** How long a scan takes to return after cancel, while every pool thread waits on a
    hanging module: the slowest of the iterations, and their median. */
void VSTScannerCancel (benchmark::State& state)
{
    if (! fixturesPresent (state))
        return;

    if (! hangingModule.exists())
    {
        state.SkipWithError ("the hanging module fixture has not been built");
        return;
    }

    const ContainmentForRun containment (state, state.range (0));
    const auto& all = BundleCopies::get().withHanging;
    const std::vector<juce::File> hanging (all.end() - numHanging, all.end());
    std::vector<double> times;

    for (auto _ : state)
    {
        zarvo::VSTScanner scanner ({}, {}, zarvo::VSTScanner::makeFileScanner (scannerProgram));
        scanner.setTimeout (60000);

        std::atomic<double> cancelledAt { 0.0 };
        std::thread canceller ([&]
        {
            juce::Thread::sleep (300);
            cancelledAt = juce::Time::getMillisecondCounterHiRes();
            scanner.cancel();
        });

        scanner.scan (hanging);
        const auto returned = juce::Time::getMillisecondCounterHiRes();
        canceller.join();

        times.push_back (returned - cancelledAt.load());
    }

    std::sort (times.begin(), times.end());
    state.counters["cancelToReturn_ms"] = times.empty() ? 0.0 : times.back();
    state.counters["cancelToReturnMedian_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    recordLoad (state);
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
    recordLoad (state);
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

    const ContainmentForRun containment (state, state.range (1));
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
    recordLoad (state);
}

/** Drops every log line, so that the output holds only figures. */
class SilentLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

} // namespace

// Wall time is what a user waits for; the pool's threads do their work in children.
// Arguments: containment (0 PID namespace, 1 subreaper), then megabytes the parent holds.
BENCHMARK (ProcessStartFloor)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (50);
BENCHMARK (ProcessStartFloorPool)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (ScannerProgramVersion)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (50);
BENCHMARK (ScannerProgramOneBundle)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (50);
BENCHMARK (VSTScannerChildProcesses)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 500 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (InProcessProbeLoop)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (InProcessJuceLoop)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (VSTScannerCancel)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (VSTScannerWithHangingModules)->Args ({ 5000, 0 })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

int main (int argc, char** argv)
{
    SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
