/*
 * Tests a status strip that shows title and status text, a progress bar and a cancel button. The
 * first test checks the three children's bounds right to left, and the next checks how title and
 * status combine into the shown text. Cancel clicks must reach the given action, and an empty
 * action must ignore them. The last tests set statuses from an OneShotThread: setStatus must
 * return while the message thread is blocked, the last status set must be shown, and an update
 * still pending when the reporter is destroyed must not reach it.
 */
#include "UiTestHelpers.h"

#include "zarvo/ui/widgets/StatusBarProgressReporter.h"

using zarvo::StatusBarProgressReporter;
using namespace zarvo::test;

namespace
{
class StatusBarTest : public UiTest {};

// Returns the first direct child of the given type, or nullptr.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

    return nullptr;
}

// The clickable button sits one level down, inside the CancelButton child.
juce::Button* findCancelButton (StatusBarProgressReporter& reporter)
{
    if (auto* cancel = findChild<zarvo::CancelButton> (reporter))
        return findChild<juce::Button> (*cancel);

    return nullptr;
}

/** Runs a function once on its own thread. */
class OneShotThread final : public juce::Thread
{
public:
    explicit OneShotThread (std::function<void()> work)
        : juce::Thread ("StatusBarTest"), job (std::move (work)) {}

    // Waits up to 10 seconds for the job, so the thread isn't destroyed while it still runs.
    ~OneShotThread() override { stopThread (10000); }

    void run() override { job(); }

private:
    std::function<void()> job;
};
} // namespace

TEST_F (StatusBarTest, TheStripIsCancelButtonProgressBarAndTextFromTheRight)
{
    // Bounds are relative to the strip. In a 600 by 30 strip the cancel button is a 30 square at
    // 570, the progress bar is 200 wide ending 10 before it at 560, and the label takes 0 to 350,
    // 10 before the bar. At 200 wide the bar shrinks to 170 from 0 and the label gets width 0.
    const struct
    {
        juce::Rectangle<int> strip, cancel, progress, label;
    } cases[] = {
        { { 0, 0, 600, 30 }, { 570, 0, 30, 30 }, { 360, 0, 200, 30 }, { 0, 0, 350, 30 } },
        { { 10, 700, 800, 40 }, { 760, 0, 40, 40 }, { 550, 0, 200, 40 }, { 0, 0, 540, 40 } },
        { { 0, 0, 200, 20 }, { 180, 0, 20, 20 }, { 0, 0, 170, 20 }, { 0, 0, 0, 20 } },
    };

    for (const auto& row : cases)
    {
        StatusBarProgressReporter reporter ("Scanning: ", {});
        reporter.setBounds (row.strip);

        auto* cancel = findChild<zarvo::CancelButton> (reporter);
        auto* progress = findChild<juce::ProgressBar> (reporter);
        auto* label = findChild<juce::Label> (reporter);
        ASSERT_TRUE (cancel != nullptr && progress != nullptr && label != nullptr);

        EXPECT_EQ (cancel->getBounds(), row.cancel) << row.strip.toString();
        EXPECT_EQ (progress->getBounds(), row.progress) << row.strip.toString();
        EXPECT_EQ (label->getBounds(), row.label) << row.strip.toString();
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredRight);
    }
}

TEST_F (StatusBarTest, TheTextIsTheTitleFollowedByTheStatusAndANewTitleWaitsForTheNextStatus)
{
    StatusBarProgressReporter reporter ("Scanning VST3: ", {});
    EXPECT_EQ (reporter.getStatusText(), "");

    reporter.setStatus ("Serum.vst3");
    EXPECT_EQ (reporter.getStatusText(), "Scanning VST3: Serum.vst3");

    // A new title only shows with the next status; the current text keeps the old title.
    reporter.setTitle ("Scanning CLAP: ");
    EXPECT_EQ (reporter.getStatusText(), "Scanning VST3: Serum.vst3");

    reporter.setStatus ("Surge XT.clap");
    EXPECT_EQ (reporter.getStatusText(), "Scanning CLAP: Surge XT.clap");

    reporter.setProgress (0.25);
    EXPECT_EQ (reporter.getProgress(), 0.25);

    reporter.setBounds (0, 0, 600, 30);
    auto painted = paintComponent (reporter);
    writePicture (painted.image, "status-bar");
}

TEST_F (StatusBarTest, CancelCallsTheActionAndAnEmptyActionIgnoresTheClick)
{
    int cancels = 0;
    StatusBarProgressReporter withAction ("Scanning: ", [&] { ++cancels; });
    StatusBarProgressReporter withoutAction ("Scanning: ", {});

    auto* withButton = findCancelButton (withAction);
    auto* withoutButton = findCancelButton (withoutAction);
    ASSERT_TRUE (withButton != nullptr && withoutButton != nullptr);

    // A status is set before cancelling so the test can check that cancelling doesn't clear it.
    withAction.setStatus ("file");
    withButton->triggerClick();
    withoutButton->triggerClick();

    ASSERT_TRUE (runMessagesUntil ([&] { return cancels == 1; }));
    // The extra 50 ms gives any second, late action call time to arrive before the count is
    // checked.
    runMessagesFor (50);
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (withAction.getStatusText(), "Scanning: file") << "cancelling leaves the display as it is";
}

TEST_F (StatusBarTest, SetStatusFromAThreadTheMessageThreadWaitsForDoesNotDeadlock)
{
    StatusBarProgressReporter reporter ("Scanning: ", {});
    std::atomic<bool> returned { false };

    OneShotThread worker ([&]
    {
        reporter.setStatus ("from the scan thread");
        returned = true;
    });

    // The message thread blocks on the worker, as a main view that stops its scan
    // thread does. A status change that needed the message thread would never return.
    worker.startThread();
    // The wait holds the message thread, so no posted message can run until the worker has
    // finished.
    ASSERT_TRUE (worker.waitForThreadToExit (10000)) << "setStatus blocked on the waiting message thread";
    EXPECT_TRUE (returned);

    // Once messages run, the posted status reaches the shown text.
    EXPECT_TRUE (runMessagesUntil ([&] { return reporter.getStatusText() == "Scanning: from the scan thread"; }));
}

TEST_F (StatusBarTest, TheLastStatusSetWinsWhicheverThreadSetIt)
{
    StatusBarProgressReporter reporter ("Scanning: ", {});

    {
        OneShotThread worker ([&] { reporter.setStatus ("older, from a thread"); });
        worker.startThread();
        ASSERT_TRUE (worker.waitForThreadToExit (10000));
    }

    reporter.setStatus ("newer, from the message thread");
    // The thread's status may still be pending here, so the messages are run before checking that
    // the later message-thread status is shown.
    runMessagesFor (50);
    EXPECT_EQ (reporter.getStatusText(), "Scanning: newer, from the message thread");

    // Many updates from a thread end with its last one.
    {
        OneShotThread worker ([&]
        {
            // This gives 501 updates, the last one being "file 500".
            for (int i = 0; i <= 500; ++i)
                reporter.setStatus ("file " + juce::String (i));
        });
        worker.startThread();
        ASSERT_TRUE (worker.waitForThreadToExit (10000));
    }

    EXPECT_TRUE (runMessagesUntil ([&] { return reporter.getStatusText() == "Scanning: file 500"; }));
}

TEST_F (StatusBarTest, AStatusLeftForTheMessageThreadIsDroppedWithTheReporter)
{
    auto reporter = std::make_unique<StatusBarProgressReporter> ("Scanning: ", nullptr);

    OneShotThread worker ([&] { reporter->setStatus ("late"); });
    worker.startThread();
    ASSERT_TRUE (worker.waitForThreadToExit (10000));

    // The worker's status is still pending when the reporter is destroyed, before any messages
    // run.
    reporter.reset();
    runMessagesFor (50); // the posted update must not reach the destroyed reporter
    // The test passes when running the pending messages doesn't crash.
    SUCCEED();
}
