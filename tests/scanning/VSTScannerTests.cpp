/*
 * Tests the VST3 scanner with a fake per-file step in place of the scanner child process.
 * FakeChild maps full paths to a behaviour (scan, always fail, fail only on the first call, or
 * hang until cancelled) and counts calls per path under a mutex. Its make() returns the step that
 * the scanner calls, possibly from several pool threads at once. Tests cover pool sizing, the
 * folder walk over bundles and symbolic links, result order, retries, timeouts, cancellation and
 * progress reports, using empty files made in temporary folders.
 */
#include "zarvo/scanner/VSTScanner.h"

#include "ScanTestHelpers.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>

using namespace zarvo;

namespace
{

using Status = FileScanResult::Status;

/** A per-file step that answers from a table of behaviours, counting its calls. */
class FakeChild
{
public:
    // Paths with no entry scan successfully; hang returns only once shouldCancel answers true.
    enum class Behaviour { scan, fail, failOnce, hang };

    // Keyed by full path name, so any File naming the same path matches.
    void set (const juce::File& file, Behaviour behaviour)
    {
        const std::scoped_lock sl (mutex);
        behaviours[file.getFullPathName()] = behaviour;
    }

    // operator[] inserts a zero count for a path never called, and filesSeen then lists that path.
    int callsFor (const juce::File& file)
    {
        const std::scoped_lock sl (mutex);
        return calls[file.getFullPathName()];
    }

    // Every path in the call map, sorted case-sensitively so that tests can compare against a
    // sorted list.
    juce::StringArray filesSeen()
    {
        const std::scoped_lock sl (mutex);
        juce::StringArray seen;

        for (const auto& [path, count] : calls)
            seen.add (path);

        seen.sort (false);
        return seen;
    }

    // The step captures this, so the FakeChild must outlive every scanner made with it.
    VSTScanner::FileScanner make()
    {
        return [this] (const juce::File& file, std::function<bool()> shouldCancel)
        {
            // Taken before the lock, so the reported duration covers the whole call, hang
            // included.
            const auto start = juce::Time::getCurrentTime();
            Behaviour behaviour;
            int call;

            {
                const std::scoped_lock sl (mutex);
                const auto found = behaviours.find (file.getFullPathName());
                behaviour = found != behaviours.end() ? found->second : Behaviour::scan;
                // Call numbers start at 1 per path and are taken under the lock, so concurrent
                // calls for one path get distinct numbers.
                call = ++calls[file.getFullPathName()];
            }

            // Polls every 1 ms; only the scanner's timeout or cancellation can end this loop.
            if (behaviour == Behaviour::hang)
                while (! shouldCancel())
                    juce::Thread::sleep (1);

            const auto end = juce::Time::getCurrentTime();

            // failOnce fails only on call 1, so a single retry succeeds; fail fails every call.
            if (behaviour == Behaviour::fail || (behaviour == Behaviour::failOnce && call == 1))
                return FileScanResult::failed (file, end, end - start, "Scan failed with exit code 3:\n");

            juce::PluginDescription description;
            // The description is named after the file, for example "good" for good.vst3.
            description.name = file.getFileNameWithoutExtension();
            return FileScanResult::scanned (file, end, end - start, "<?xml", { description });
        };
    }

private:
    std::mutex mutex;
    std::map<juce::String, Behaviour> behaviours;
    std::map<juce::String, int> calls;
};

// Keyed by file name alone, so two results with the same name would collapse into one entry.
std::map<juce::String, int32_t> statusByName (const ScanResult& result)
{
    std::map<juce::String, int32_t> statuses;

    for (const auto& fileResult : result.fileResults)
        statuses[fileResult.getFile().getFileName()] = fileResult.getStatus();

    return statuses;
}

// The files are empty; the fake step never reads them, so their content does not matter.
std::vector<juce::File> makeFiles (const test::TemporaryFolder& folder, std::initializer_list<const char*> names)
{
    std::vector<juce::File> files;

    for (auto* name : names)
    {
        files.push_back (folder / name);
        files.back().create();
    }

    return files;
}

} // namespace

TEST (VSTScanner, PoolSizeFollowsPhysicalCores)
{
    // Worked pairs: one thread fewer than the cores, at least 1 and at most 8, so 0, 1 and 2 cores
    // give 1, 9 gives 8 and 16 stays at 8.
    const std::pair<int, int> table[] = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 4, 3 }, { 8, 7 }, { 9, 8 }, { 16, 8 } };

    for (const auto& [cores, threads] : table)
        EXPECT_EQ (VSTScanner::getThreadPoolSize (cores), threads) << cores << " cores";

    VSTScanner scanner ({}, {});
    // A scanner made without arguments sizes its pool from the machine's physical cores.
    EXPECT_EQ (scanner.getNumThreads(), VSTScanner::getThreadPoolSize (juce::SystemStats::getNumPhysicalCpus()));
}

TEST (VSTScanner, FolderWalkTakesBundlesAndModulesOnceAndSurvivesLinkCycles)
{
    test::TemporaryFolder root;
    const auto a = root / "a";
    const auto b = root / "b";

    // A bundle folder, with a module inside that must not be listed on its own.
    ASSERT_TRUE (a.getChildFile ("Synth.vst3/Contents/x86_64-linux/Synth.so").create());
    // Inner.vst3 sits inside a bundle and must not be listed, because the walk takes the bundle
    // whole.
    ASSERT_TRUE (a.getChildFile ("Synth.vst3/Contents/Resources/Inner.vst3").create());
    // The upper-case extension is still taken, while readme.txt is not.
    ASSERT_TRUE (a.getChildFile ("deeper/even deeper/Plain.VST3").create());
    ASSERT_TRUE (a.getChildFile ("deeper/readme.txt").create());
    ASSERT_TRUE (b.getChildFile ("Other.vst3").create());

    // A link back up the tree and a second path to the same folder.
    ASSERT_TRUE (a.createSymbolicLink (a.getChildFile ("deeper/loop"), true));
    ASSERT_TRUE (a.getChildFile ("deeper").createSymbolicLink (b.getChildFile ("alias"), true));

    FakeChild child;
    juce::FileSearchPath path;
    path.add (a);
    path.add (b);
    // A missing folder in the search path is skipped without failing the scan.
    path.add (root / "missing");

    VSTScanner scanner (path, {}, child.make());
    // With no files given, the scanner walks its search path.
    const auto result = scanner.scan ({});

    ASSERT_EQ (result.status, (int32_t) ScanResult::Status::completed);
    EXPECT_EQ (result.format, PluginFormat::Type::VST3);

    juce::StringArray expected { a.getChildFile ("Synth.vst3").getFullPathName(),
                                 a.getChildFile ("deeper/even deeper/Plain.VST3").getFullPathName(),
                                 b.getChildFile ("Other.vst3").getFullPathName() };
    expected.sort (false);
    EXPECT_EQ (child.filesSeen(), expected);
    // Exactly three results: nothing reached through a link is scanned a second time.
    EXPECT_EQ (result.fileResults.size(), 3u);
}

TEST (VSTScanner, FileReachedThroughLinksIsScannedOnceUnderTheSamePathEveryTime)
{
    test::TemporaryFolder root;
    const auto real = root / "real";
    const auto links = root / "links";

    ASSERT_TRUE (real.getChildFile ("Bundle.vst3/Contents/x86_64-linux/Bundle.so").create());
    ASSERT_TRUE (real.getChildFile ("Plain.vst3").create());
    ASSERT_TRUE (real.getChildFile ("Zed.vst3").create());
    ASSERT_TRUE (links.createDirectory());

    // A link to a bundle, a link to a plain module, and a linked folder holding both again.
    ASSERT_TRUE (real.getChildFile ("Bundle.vst3").createSymbolicLink (links.getChildFile ("Linked Bundle.vst3"), true));
    ASSERT_TRUE (real.getChildFile ("Plain.vst3").createSymbolicLink (links.getChildFile ("Another Plain.vst3"), true));
    ASSERT_TRUE (real.createSymbolicLink (links.getChildFile ("all"), true));

    juce::FileSearchPath path;
    path.add (links);
    path.add (real);

    // The first path the walk meets wins: breadth first, the search path in order, each
    // folder's entries by name; "all" is the folder "real" again and is not listed twice.
    const juce::StringArray expected { links.getChildFile ("Another Plain.vst3").getFullPathName(),
                                       links.getChildFile ("Linked Bundle.vst3").getFullPathName(),
                                       real.getChildFile ("Zed.vst3").getFullPathName() };

    // Five fresh runs check that which path wins does not vary from run to run.
    for (int run = 0; run < 5; ++run)
    {
        FakeChild child;
        VSTScanner scanner (path, {}, child.make());
        const auto result = scanner.scan ({});

        ASSERT_EQ (result.status, (int32_t) ScanResult::Status::completed);

        juce::StringArray scanned;

        for (const auto& fileResult : result.fileResults)
            scanned.add (fileResult.getFile().getFullPathName());

        EXPECT_EQ (scanned, expected) << "run " << run;
        // Three calls, so each target is scanned once even though it is reachable by two paths.
        EXPECT_EQ (child.filesSeen().size(), 3);
    }
}

TEST (VSTScanner, ResultsComeInTheOrderOfTheFilesWhateverFinishesFirst)
{
    test::TemporaryFolder folder;
    std::vector<juce::File> files;
    FakeChild child;

    for (int i = 0; i < 24; ++i)
    {
        files.push_back (folder / ("plugin" + juce::String (i) + ".vst3"));

        // The early files end last.
        if (i < 4)
            child.set (files.back(), FakeChild::Behaviour::hang);
    }

    VSTScanner scanner ({}, {}, child.make());
    scanner.setTimeout (300);
    const auto result = scanner.scan (files);

    ASSERT_EQ (result.fileResults.size(), files.size());

    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ (result.fileResults[i].getFile(), files[i]) << i;
}

TEST (VSTScanner, EmptySearchPathCompletesWithoutWork)
{
    FakeChild child;
    VSTScanner scanner ({}, {}, child.make());
    const auto result = scanner.scan ({});

    EXPECT_EQ (result.status, (int32_t) ScanResult::Status::completed);
    EXPECT_TRUE (result.fileResults.empty());
    EXPECT_TRUE (child.filesSeen().isEmpty());
}

TEST (VSTScanner, RetriesAFailureOnceAndNeverATimeOut)
{
    test::LogCapture log;
    test::TemporaryFolder folder;
    // not-a-plugin.txt is passed explicitly, and the test expects it to be scanned despite its
    // extension.
    const auto files = makeFiles (folder, { "good.vst3", "flaky.vst3", "broken.vst3", "stuck.vst3", "not-a-plugin.txt" });

    FakeChild child;
    child.set (files[1], FakeChild::Behaviour::failOnce);
    child.set (files[2], FakeChild::Behaviour::fail);
    child.set (files[3], FakeChild::Behaviour::hang);

    VSTScanner scanner ({}, {}, child.make());
    // 300 ms lets stuck.vst3 time out without slowing the test.
    scanner.setTimeout (300);
    const auto result = scanner.scan (files);

    ASSERT_EQ (result.status, (int32_t) ScanResult::Status::completed);
    const std::map<juce::String, int32_t> expected { { "good.vst3", (int32_t) Status::scanned },
                                                     { "flaky.vst3", (int32_t) Status::scanned },
                                                     { "broken.vst3", (int32_t) Status::failed },
                                                     { "stuck.vst3", (int32_t) Status::timedOut },
                                                     { "not-a-plugin.txt", (int32_t) Status::scanned } };
    EXPECT_EQ (statusByName (result), expected);
    EXPECT_EQ (result.fileResults.size(), 5u);

    // flaky and broken each take one retry, 2 calls in all; stuck is called once because a timeout
    // is never retried.
    EXPECT_EQ (child.callsFor (files[1]), 2);
    EXPECT_EQ (child.callsFor (files[2]), 2);
    EXPECT_EQ (child.callsFor (files[3]), 1);

    for (const auto& r : result.fileResults)
    {
        if (r.getFile() == files[3])
        {
            EXPECT_EQ (r.getMessage(), "Scan timed out");
        }
    }

    const auto brokenPath = files[2].getFullPathName();
    EXPECT_EQ (log.countContaining ("VSTScanner: Failed to scan file " + brokenPath + " on try 1. Retrying."), 1);
    EXPECT_EQ (log.countContaining ("VSTScanner: Failed to scan file " + brokenPath + " after 2 tries. Giving up."), 1);
    // flaky logs only its first-try line, since the retry succeeds.
    EXPECT_EQ (log.countContaining ("VSTScanner: Failed to scan file " + files[1].getFullPathName()), 1);
    EXPECT_EQ (log.countContaining ("VSTScanner: Timeout scanning file: " + files[3].getFullPathName()), 1);
}

TEST (VSTScanner, SlowNeighboursCauseNoFalseTimeOuts)
{
    // Far more files than threads, a few of them hanging: every quick file must
    // still scan, because each run's deadline starts with that run.
    test::TemporaryFolder folder;
    std::vector<juce::File> files;
    FakeChild child;

    // 40 files with every tenth hanging (0, 10, 20, 30): 4 time out and 36 scan, because each
    // run's 400 ms starts when that file starts.
    for (int i = 0; i < 40; ++i)
    {
        files.push_back (folder / ("plugin" + juce::String (i) + ".vst3"));

        if (i % 10 == 0)
            child.set (files.back(), FakeChild::Behaviour::hang);
    }

    VSTScanner scanner ({}, {}, child.make());
    scanner.setTimeout (400);
    const auto result = scanner.scan (files);

    int timedOut = 0, scanned = 0;

    for (const auto& r : result.fileResults)
    {
        timedOut += r.getStatus() == (int32_t) Status::timedOut ? 1 : 0;
        scanned += r.getStatus() == (int32_t) Status::scanned ? 1 : 0;
    }

    EXPECT_EQ (timedOut, 4);
    EXPECT_EQ (scanned, 36);
}

TEST (VSTScanner, TimeOutOfZeroStopsEveryFileAtOnce)
{
    test::TemporaryFolder folder;
    const auto files = makeFiles (folder, { "x.vst3" });
    FakeChild child;
    child.set (files[0], FakeChild::Behaviour::hang);

    VSTScanner scanner ({}, {}, child.make());
    // A timeout of 0 still gives the file one call and a timed-out result, not a skipped one.
    scanner.setTimeout (0);
    const auto result = scanner.scan (files);

    ASSERT_EQ (result.fileResults.size(), 1u);
    EXPECT_EQ (result.fileResults[0].getStatus(), (int32_t) Status::timedOut);
}

TEST (VSTScanner, CancelBeforeOrDuringTheLastFileGivesCancelled)
{
    test::TemporaryFolder folder;
    const auto files = makeFiles (folder, { "quick.vst3", "last.vst3" });

    {
        // Given files, or left to walk its search path: nothing is scanned either way.
        FakeChild child;
        juce::FileSearchPath path (folder.getFolder().getFullPathName());

        VSTScanner given ({}, {}, child.make());
        // Cancelled before scan(), both the given-files path and the search-path walk must return
        // cancelled and call the step for no file.
        given.cancel();
        EXPECT_EQ (given.scan (files).status, (int32_t) ScanResult::Status::cancelled);

        VSTScanner walking (path, {}, child.make());
        walking.cancel();
        EXPECT_EQ (walking.scan ({}).status, (int32_t) ScanResult::Status::cancelled);

        EXPECT_TRUE (child.filesSeen().isEmpty());
    }

    FakeChild child;
    child.set (files[1], FakeChild::Behaviour::hang);

    VSTScanner scanner ({}, {}, child.make());
    // 60 s is far longer than the test waits, so only cancel can end the hanging file; the 30000
    // ms bound checks this.
    scanner.setTimeout (60000);

    std::atomic<bool> cancelled { false };
    std::thread canceller ([&]
    {
        // Once the quick file is done only the last one runs.
        while (child.callsFor (files[1]) == 0 || child.callsFor (files[0]) == 0)
            juce::Thread::sleep (1);

        // The extra 50 ms lets the quick file's result be gathered before the cancel arrives.
        juce::Thread::sleep (50);
        scanner.cancel();
        cancelled = true;
    });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = scanner.scan (files);
    const auto cancelledAt = juce::Time::getMillisecondCounterHiRes();
    canceller.join();

    EXPECT_TRUE (cancelled.load());
    EXPECT_EQ (result.status, (int32_t) ScanResult::Status::cancelled);
    // A cancelled scan drops results already gathered, quick.vst3's included.
    EXPECT_TRUE (result.fileResults.empty());
    EXPECT_LT (cancelledAt - start, 30000.0);
    // The hanging file is not retried after cancellation.
    EXPECT_EQ (child.callsFor (files[1]), 1);
}

TEST (VSTScanner, ProgressNamesEachFileAndCountsFinishedOnes)
{
    test::TemporaryFolder folder;
    const auto files = makeFiles (folder, { "one.vst3", "two.vst3", "three.vst3" });

    std::mutex mutex;
    std::vector<std::pair<juce::String, double>> reports;

    FakeChild child;
    VSTScanner scanner ({}, [&] (const juce::String& name, double fraction)
    {
        const std::scoped_lock sl (mutex);
        reports.emplace_back (name, fraction);
    }, child.make());

    scanner.scan (files);

    // One report per file: three files give three reports.
    ASSERT_EQ (reports.size(), 3u);
    juce::StringArray names;

    for (const auto& [name, fraction] : reports)
    {
        names.add (name);
        EXPECT_GE (fraction, 0.0);
        // Each fraction lies in [0, 1), and the smallest is 0, so the first report comes before
        // any file has finished.
        EXPECT_LT (fraction, 1.0);
    }

    names.sort (false);
    // Sorted case-sensitively the names are one, three, two, whatever order the threads reported
    // them in.
    EXPECT_EQ (names, (juce::StringArray { "one.vst3", "three.vst3", "two.vst3" }));

    const auto smallest = std::min_element (reports.begin(), reports.end(),
                                            [] (auto& x, auto& y) { return x.second < y.second; });
    EXPECT_EQ (smallest->second, 0.0);
}
