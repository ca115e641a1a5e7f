/*
 * Tests the queue that runs one format's scan at a time away from the test thread and hands
 * finished results over in batches on the message thread. Scripted scanners record each run's
 * start, timeout and files in a shared Script, then block until the test releases their format or
 * the queue cancels them, so every test can step the queue one run at a time. The fixture's
 * factory gives no scanner for AAX and AudioUnit and a scripted one for every other format, and
 * the delivery callback appends each batch. Tests pump the message loop with runMessagesUntil so
 * that batches and idleness can arrive.
 */
#include "zarvo/scanner/ClapScanner.h"
#include "zarvo/scanner/KontaktScanner.h"
#include "zarvo/scanner/ScanQueue.h"
#include "zarvo/scanner/VSTScanner.h"

#include "ScanTestHelpers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

using namespace zarvo;
using Type = PluginFormat::Type;

namespace
{

/** What the scripted scanners of one queue did, and the switch that lets each finish. */
struct Script
{
    // Guards every field below; changed is notified on each release and on each start, which wakes
    // waitUntilStarted.
    std::mutex mutex;
    std::condition_variable changed;
    // Formats released but not yet taken; a finishing scanner erases its own format, so one
    // release ends one run.
    std::set<Type> released;
    // One entry per scan() call in call order, repeats included; timeouts and filesSeen are
    // indexed the same way.
    std::vector<Type> started;
    std::vector<int32_t> timeouts;
    std::vector<std::vector<juce::File>> filesSeen;
    // Constructed minus destroyed scanners, which lets a test see that the queue has destroyed
    // every scanner it made.
    int alive = 0;

    void release (Type format)
    {
        const std::scoped_lock sl (mutex);
        released.insert (format);
        changed.notify_all();
    }

    // Gives false after 20 seconds so a stalled queue fails the test instead of hanging it; count
    // 2 waits for a format's second run.
    bool waitUntilStarted (Type format, int count = 1)
    {
        std::unique_lock ul (mutex);
        return changed.wait_for (ul, std::chrono::seconds (20), [&]
        {
            return std::count (started.begin(), started.end(), format) >= count;
        });
    }

    std::vector<Type> getStarted()
    {
        const std::scoped_lock sl (mutex);
        return started;
    }
};

/** Stands in for a format scanner: it runs until its format is released or it is cancelled. */
class ScriptedScanner final : public Scanner
{
public:
    ScriptedScanner (Script& s, Type f) : Scanner ({}), script (s), format (f)
    {
        const std::scoped_lock sl (script.mutex);
        ++script.alive;
    }

    ~ScriptedScanner() override
    {
        const std::scoped_lock sl (script.mutex);
        --script.alive;
    }

    // Records the run and wakes waiters before blocking, so a test that sees the start knows that
    // this scanner is the one now running.
    ScanResult scan (std::span<const juce::File> files) override
    {
        {
            const std::scoped_lock sl (script.mutex);
            script.started.push_back (format);
            script.timeouts.push_back (getTimeout());
            script.filesSeen.emplace_back (files.begin(), files.end());
            script.changed.notify_all();
        }

        std::unique_lock ul (script.mutex);

        // Polls every 5 ms because cancellation arrives through isCancelled, not through the
        // condition variable.
        while (! script.released.count (format) && ! isCancelled())
            script.changed.wait_for (ul, std::chrono::milliseconds (5));

        // Erased even when cancelled, so a release left over from a cancelled run cannot end a
        // later run.
        script.released.erase (format);

        ScanResult result;

        // A cancelled run returns no format and no file results.
        if (isCancelled())
        {
            result.status = (int32_t) ScanResult::Status::cancelled;
            return result;
        }

        result.time = juce::Time::getCurrentTime();
        result.format = format;
        // One file result named after the format, so a delivered batch shows which formats took
        // part.
        result.fileResults.push_back (FileScanResult::scanned (juce::File ("/fixtures/" + PluginFormat::toString (format)),
                                                               result.time, juce::RelativeTime(), {}, {}));
        return result;
    }

private:
    Script& script;
    Type format;
};

class ScanQueueTest : public ::testing::Test
{
protected:
    ScanQueueTest()
    {
        // The factory's null for AAX and AudioUnit drives the dropped-format test; each delivered
        // span is copied because it is only valid during the call.
        queue = std::make_unique<ScanQueue> (
            [] (Type) { return juce::FileSearchPath(); },
            [] (Type) { return ProgressCallback(); },
            [this] (std::span<const ScanResult> results) { batches.emplace_back (results.begin(), results.end()); },
            [this] (Type format, const juce::FileSearchPath&, ProgressCallback) -> std::unique_ptr<Scanner>
            {
                if (format == Type::AAX || format == Type::AudioUnit)
                    return {};

                return std::make_unique<ScriptedScanner> (script, format);
            });
    }

    std::vector<Type> formatsOf (const std::vector<ScanResult>& batch) const
    {
        std::vector<Type> formats;

        for (const auto& r : batch)
            formats.push_back (r.format);

        return formats;
    }

    // The queue counts as idle once getCurrentScan has no value.
    bool waitForIdle()
    {
        return test::runMessagesUntil ([this] { return ! queue->getCurrentScan().has_value(); });
    }

    // Members are destroyed in reverse order: the queue goes first, before the Script that its
    // scanners reference and before the message manager this initialiser provides.
    juce::ScopedJuceInitialiser_GUI juce;
    Script script;
    std::vector<std::vector<ScanResult>> batches;
    std::unique_ptr<ScanQueue> queue;
};

} // namespace

TEST_F (ScanQueueTest, RefusesAFormatThatIsRunningOrWaiting)
{
    EXPECT_FALSE (queue->getCurrentScan().has_value());

    // queueScan answers true only for a format that is neither running nor waiting.
    ASSERT_TRUE (queue->queueScan (Type::VST3, {}));
    ASSERT_TRUE (script.waitUntilStarted (Type::VST3));
    EXPECT_EQ (queue->getCurrentScan(), Type::VST3);

    // VST3 is running, so it is refused; CLAP is new, so it waits; queued a second time, it is
    // refused.
    EXPECT_FALSE (queue->queueScan (Type::VST3, {}));
    EXPECT_TRUE (queue->queueScan (Type::CLAP, {}));
    EXPECT_FALSE (queue->queueScan (Type::CLAP, {}));

    script.release (Type::VST3);
    ASSERT_TRUE (script.waitUntilStarted (Type::CLAP));
    EXPECT_EQ (queue->getCurrentScan(), Type::CLAP);
    script.release (Type::CLAP);

    ASSERT_TRUE (test::runMessagesUntil ([this] { return batches.size() == 1; }));
    // CLAP was queued before VST3 finished, so both land in the same batch in run order.
    EXPECT_EQ (formatsOf (batches[0]), (std::vector<Type> { Type::VST3, Type::CLAP }));
    EXPECT_TRUE (waitForIdle());
}

TEST_F (ScanQueueTest, ScanAllDeliversOneBatchInFormatOrder)
{
    // The factory gives no scanner for AAX and AudioUnit, so only CLAP, Kontakt and VST3 start,
    // one after another in that order.
    queue->queueAllScans();

    for (auto format : { Type::CLAP, Type::Kontakt, Type::VST3 })
    {
        ASSERT_TRUE (script.waitUntilStarted (format));
        script.release (format);
    }

    ASSERT_TRUE (test::runMessagesUntil ([this] { return batches.size() == 1; }));
    EXPECT_EQ (formatsOf (batches[0]), (std::vector<Type> { Type::CLAP, Type::Kontakt, Type::VST3 }));

    // A scan queued after the batch went out starts a batch of its own.
    ASSERT_TRUE (queue->queueScan (Type::Kontakt, {}));
    // Count 2, because Kontakt's run from the first batch is already recorded.
    ASSERT_TRUE (script.waitUntilStarted (Type::Kontakt, 2));
    script.release (Type::Kontakt);
    ASSERT_TRUE (test::runMessagesUntil ([this] { return batches.size() == 2; }));
    EXPECT_EQ (formatsOf (batches[1]), (std::vector<Type> { Type::Kontakt }));
}

TEST_F (ScanQueueTest, ScanAllWhileOneFormatRunsJoinsItsBatch)
{
    ASSERT_TRUE (queue->queueScan (Type::VST3, {}));
    ASSERT_TRUE (script.waitUntilStarted (Type::VST3));

    // VST3 is already running, so scan-all adds only the other formats, and the running one joins
    // the new batch.
    queue->queueAllScans();
    script.release (Type::VST3);

    for (auto format : { Type::CLAP, Type::Kontakt })
    {
        ASSERT_TRUE (script.waitUntilStarted (format));
        script.release (format);
    }

    ASSERT_TRUE (test::runMessagesUntil ([this] { return batches.size() == 1; }));
    EXPECT_EQ (formatsOf (batches[0]), (std::vector<Type> { Type::VST3, Type::CLAP, Type::Kontakt }));
    // Three runs in all: VST3 is not scanned a second time.
    EXPECT_EQ (script.getStarted().size(), 3u);
}

TEST_F (ScanQueueTest, CancelAllDropsWaitingScansAndGatheredResults)
{
    ASSERT_TRUE (queue->queueScan (Type::CLAP, {}));
    ASSERT_TRUE (queue->queueScan (Type::Kontakt, {}));
    ASSERT_TRUE (queue->queueScan (Type::VST3, {}));

    // CLAP completes into the batch; Kontakt runs with VST3 waiting.
    ASSERT_TRUE (script.waitUntilStarted (Type::CLAP));
    script.release (Type::CLAP);
    ASSERT_TRUE (script.waitUntilStarted (Type::Kontakt));

    // Kontakt leaves its wait through isCancelled, and VST3 is dropped before it starts.
    queue->cancelAll();
    EXPECT_TRUE (waitForIdle());

    // Nothing arrives, not even the format that had completed, and VST3 never starts.
    test::runMessagesFor (300);
    EXPECT_TRUE (batches.empty());
    EXPECT_EQ (script.getStarted(), (std::vector<Type> { Type::CLAP, Type::Kontakt }));

    // The queue goes on working afterwards.
    ASSERT_TRUE (queue->queueScan (Type::VST3, {}));
    ASSERT_TRUE (script.waitUntilStarted (Type::VST3));
    script.release (Type::VST3);
    ASSERT_TRUE (test::runMessagesUntil ([this] { return batches.size() == 1; }));
}

TEST_F (ScanQueueTest, TimeOutAppliesToScannersMadeAfterwardsAndFilesArePassedOn)
{
    ASSERT_TRUE (queue->queueScan (Type::VST3, { "/plugins/a.vst3", "/plugins/b.vst3" }));
    ASSERT_TRUE (script.waitUntilStarted (Type::VST3));

    // Set while a scanner runs; the running one keeps the timeout it had, and only later scanners
    // see the new one.
    queue->setScanTimeoutMs (1234);
    script.release (Type::VST3);
    ASSERT_TRUE (waitForIdle());

    ASSERT_TRUE (queue->queueScan (Type::VST3, {}));
    ASSERT_TRUE (script.waitUntilStarted (Type::VST3, 2));
    script.release (Type::VST3);
    ASSERT_TRUE (test::runMessagesUntil ([this] { return batches.size() == 2; }));

    const std::scoped_lock sl (script.mutex);
    // 5000 is the default timeout, the same one the default-scanner test expects.
    EXPECT_EQ (script.timeouts, (std::vector<int32_t> { 5000, 1234 }));
    EXPECT_EQ (script.filesSeen[0], (std::vector<juce::File> { juce::File ("/plugins/a.vst3"), juce::File ("/plugins/b.vst3") }));
    EXPECT_TRUE (script.filesSeen[1].empty());
}

TEST_F (ScanQueueTest, FormatWithoutScannerIsDroppedAndTheQueueGoesOn)
{
    // AAX has no scanner, so it is dropped without a batch entry, and CLAP runs after it.
    ASSERT_TRUE (queue->queueScan (Type::AAX, {}));
    ASSERT_TRUE (queue->queueScan (Type::CLAP, {}));
    ASSERT_TRUE (script.waitUntilStarted (Type::CLAP));
    script.release (Type::CLAP);

    ASSERT_TRUE (test::runMessagesUntil ([this] { return batches.size() == 1; }));
    EXPECT_EQ (formatsOf (batches[0]), (std::vector<Type> { Type::CLAP }));
}

TEST_F (ScanQueueTest, DestroyingTheQueueStopsItsScanAndDeliversNothing)
{
    ASSERT_TRUE (queue->queueScan (Type::Kontakt, {}));
    ASSERT_TRUE (script.waitUntilStarted (Type::Kontakt));

    // The scanner is blocked here, so destroying the queue has to cancel it and destroy it before
    // this call returns, which alive checks.
    queue.reset();

    {
        const std::scoped_lock sl (script.mutex);
        EXPECT_EQ (script.alive, 0);
    }

    // Gives any delivery posted during teardown 200 ms in which it could arrive.
    test::runMessagesFor (200);
    EXPECT_TRUE (batches.empty());
}

TEST (ScanQueueDefaults, MakesEachFormatsScannerAndNothingForUnscannedFormats)
{
    // The default factory sets VST3's timeout to 5000 ms and gives null for AAX and AudioUnit.
    auto vst = ScanQueue::makeDefaultScanner (Type::VST3, {}, {});
    EXPECT_NE (dynamic_cast<VSTScanner*> (vst.get()), nullptr);
    EXPECT_EQ (vst->getTimeout(), 5000);

    EXPECT_NE (dynamic_cast<ClapScanner*> (ScanQueue::makeDefaultScanner (Type::CLAP, {}, {}).get()), nullptr);
    EXPECT_NE (dynamic_cast<KontaktScanner*> (ScanQueue::makeDefaultScanner (Type::Kontakt, {}, {}).get()), nullptr);

    EXPECT_EQ (ScanQueue::makeDefaultScanner (Type::AAX, {}, {}), nullptr);
    EXPECT_EQ (ScanQueue::makeDefaultScanner (Type::AudioUnit, {}, {}), nullptr);
}

TEST (ScanQueueProgress, ArrivesOnTheMessageThreadAndNotAfterTheQueue)
{
    // Progress delivery is checked against a real message thread, so this test has its own GUI
    // initialiser.
    const juce::ScopedJuceInitialiser_GUI juce;

    std::atomic<int> offMessageThread { 0 };
    std::vector<std::pair<juce::String, double>> received;
    std::atomic<bool> scanned { false };

    // A scanner that reports from threads of its own, several at once.
    class ReportingScanner final : public Scanner
    {
    public:
        // done lets the test see that scan() has returned, without running the message loop.
        ReportingScanner (ProgressCallback callback, std::atomic<bool>& doneFlag)
            : Scanner (std::move (callback)), done (doneFlag) {}

        ScanResult scan (std::span<const juce::File>) override
        {
            std::vector<std::thread> threads;

            // Four threads send 25 reports each, so the test waits for 100, with fractions 0, 0.04
            // up to 0.96.
            for (int t = 0; t < 4; ++t)
                threads.emplace_back ([this, t] { for (int i = 0; i < 25; ++i) reportProgress ("file" + juce::String (t), i / 25.0); });

            for (auto& thread : threads)
                thread.join();

            done = true;
            return makeCompletedResult (Type::VST3, {});
        }

    private:
        std::atomic<bool>& done;
    };

    auto queue = std::make_unique<ScanQueue> (
        [] (Type) { return juce::FileSearchPath(); },
        [&] (Type) -> ProgressCallback
        {
            // received is a local captured by reference, so no report may be delivered after the
            // queue is destroyed.
            return [&] (const juce::String& item, double fraction)
            {
                // Counts every report that arrives off the message thread; the test expects none.
                if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                    ++offMessageThread;

                received.emplace_back (item, fraction);
            };
        },
        [] (std::span<const ScanResult>) {},
        [&] (Type, const juce::FileSearchPath&, ProgressCallback progress) -> std::unique_ptr<Scanner>
        {
            return std::make_unique<ReportingScanner> (std::move (progress), scanned);
        });

    ASSERT_TRUE (queue->queueScan (Type::VST3, {}));
    ASSERT_TRUE (test::runMessagesUntil ([&] { return received.size() == 100; }));
    EXPECT_EQ (offMessageThread.load(), 0);

    // Without the message loop running, every report of a second scan is still in flight
    // when the queue goes: none of them arrives.
    received.clear();
    scanned = false;

    // The first scan's reports may all have arrived before the queue has let go of it.
    ASSERT_TRUE (test::runMessagesUntil ([&] { return queue->queueScan (Type::VST3, {}); }));

    // Waits up to about 20 s without pumping messages, so the second run's reports stay queued.
    for (int i = 0; i < 20000 && ! scanned.load(); ++i)
        juce::Thread::sleep (1);

    ASSERT_TRUE (scanned.load());
    // The queue is destroyed before any message is pumped; the empty received afterwards shows the
    // queued reports were dropped.
    queue.reset();
    test::runMessagesFor (200);
    EXPECT_TRUE (received.empty());
}
