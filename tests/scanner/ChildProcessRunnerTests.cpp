#include "zarvo/scanner/ChildProcessRunner.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using zarvo::ChildProcessRunner;

const juce::String helper { ZARVO_TEST_CHILD };

ChildProcessRunner::Result runHelper (std::initializer_list<juce::String> args,
                                      std::function<bool()> shouldCancel = [] { return false; },
                                      int32_t options = ChildProcessRunner::discardStandardError,
                                      const juce::StringPairArray& environment = {})
{
    const std::vector<juce::String> list (args);
    return ChildProcessRunner::run (helper, list, std::move (shouldCancel), options, environment);
}

/** Alive and not a zombie: a reparented zombie nobody reaps counts as gone. */
bool isProcessAlive (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();

    if (stat.isEmpty())
        return false;

    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
    return state != "Z" && state != "X";
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

pid_t readPid (const juce::File& file)
{
    return (pid_t) file.loadFileAsString().trim().getIntValue();
}

/** A safety net for runs that must end by themselves: they fail the test instead of hanging it. */
struct Deadline
{
    explicit Deadline (int ms) : end (juce::Time::getMillisecondCounter() + (juce::uint32) ms) {}
    bool operator()() { return expired = expired || juce::Time::getMillisecondCounter() > end; }
    juce::uint32 end;
    bool expired = false;
};
} // namespace

TEST (ChildProcessRunner, CollectsOutputAndExitCode)
{
    struct Case { std::initializer_list<juce::String> args; juce::String output; int exitCode; };

    const Case cases[] = {
        { { "print", "hello" }, "hello", 0 },
        { { "print", "", "3" }, "", 3 },
        { { "split-utf8" }, juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac"), 0 },
        { { "args", "two words", "\"quoted\"", "", "x" }, "two words\n\"quoted\"\n\nx\n", 0 },
    };

    for (const auto& c : cases)
    {
        Deadline deadline (60000);
        const auto result = runHelper (c.args, std::ref (deadline));

        EXPECT_FALSE (deadline.expired);
        EXPECT_EQ (result.status, ChildProcessRunner::Result::ran);
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (result.output, c.output);
        EXPECT_EQ (result.exitCode, c.exitCode);
    }
}

TEST (ChildProcessRunner, LargeOutputArrivesCompleteAndInOrder)
{
    const auto result = runHelper ({ "bytes", "300000" });

    ASSERT_EQ (result.output.length(), 300000);
    EXPECT_TRUE (result.output.startsWith ("0,1,2,3,"));
    EXPECT_TRUE (result.output.contains (",4999,5000,5001,"));
    EXPECT_EQ (result.exitCode, 0);
}

TEST (ChildProcessRunner, StandardErrorIsMergedOnlyWithOptionsZero)
{
    EXPECT_EQ (runHelper ({ "interleave" }, [] { return false; }, ChildProcessRunner::mergeStandardError).output,
               "out1 err1 out2");
    EXPECT_EQ (runHelper ({ "interleave" }, [] { return false; }, ChildProcessRunner::discardStandardError).output,
               "out1 out2");
}

TEST (ChildProcessRunner, ChildGetsOnlyTheStandardDescriptorsAndEmptyInput)
{
    // A descriptor this process leaves inheritable must not reach the child either.
    const auto careless = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (careless, 0);

    EXPECT_EQ (runHelper ({ "fds" }).output, "0 1 2 ");
    EXPECT_EQ (runHelper ({ "stdin" }).output, "eof");

    ::close (careless);
}

TEST (ChildProcessRunner, EnvironmentOverridesReachOnlyTheChild)
{
    juce::StringPairArray environment;
    environment.set ("ZARVO_RUNNER_TEST", "set for child");

    EXPECT_EQ (runHelper ({ "env", "ZARVO_RUNNER_TEST" }, [] { return false; }, 1, environment).output, "set for child");
    EXPECT_EQ (runHelper ({ "env", "ZARVO_RUNNER_TEST" }).output, "<unset>");
    EXPECT_EQ (runHelper ({ "env", "HOME" }, [] { return false; }, 1, environment).output,
               juce::String (std::getenv ("HOME")));
}

TEST (ChildProcessRunner, ChildKilledBySignalNeverReportsZero)
{
    const auto crashed = runHelper ({ "signal", juce::String (SIGSEGV) });
    EXPECT_EQ (crashed.status, ChildProcessRunner::Result::ran);
    EXPECT_EQ (crashed.output, "before");
    EXPECT_EQ (crashed.exitCode, ChildProcessRunner::signalExitCodeBase + SIGSEGV);

    const auto killed = runHelper ({ "signal", juce::String (SIGKILL) });
    EXPECT_EQ (killed.exitCode, ChildProcessRunner::signalExitCodeBase + SIGKILL);
}

TEST (ChildProcessRunner, ProgramThatCannotStartIsAFailure)
{
    zarvo::test::TemporaryFolder temp;
    const auto notExecutable = temp / "not-executable";
    ASSERT_TRUE (notExecutable.replaceWithText ("#!/bin/sh\necho hi\n"));

    for (const auto& program : { juce::String ("/nonexistent/zarvo-no-such-program"),
                                 notExecutable.getFullPathName(),
                                 temp.getFolder().getFullPathName() })
    {
        const juce::String none[] = { "x" };
        const auto result = ChildProcessRunner::run (program, none, [] { return false; }, 1);

        EXPECT_EQ (result.status, ChildProcessRunner::Result::couldNotRun);
        EXPECT_TRUE (result.error.startsWith ("Failed to create process: ")) << result.error;
        EXPECT_GT (result.error.length(), juce::String ("Failed to create process: ").length());
        EXPECT_TRUE (result.output.isEmpty());
        EXPECT_EQ (result.exitCode, -1);
    }
}

TEST (ChildProcessRunner, CancelKillsAndReapsTheChild)
{
    zarvo::test::TemporaryFolder temp;
    const auto pidFile = temp / "child.pid";

    const auto result = runHelper ({ "hang", pidFile.getFullPathName() }, [&] { return pidFile.existsAsFile(); });

    EXPECT_EQ (result.status, ChildProcessRunner::Result::ran);
    EXPECT_NE (result.exitCode, 0);

    const auto pid = readPid (pidFile);
    ASSERT_GT (pid, 0);
    EXPECT_FALSE (isProcessAlive (pid));

    // Reaped: it is no longer a child of this process.
    EXPECT_EQ (::waitpid (pid, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);
}

TEST (ChildProcessRunner, CancelEndsTheWaitForAChildThatClosedItsOutput)
{
    zarvo::test::TemporaryFolder temp;
    const auto pidFile = temp / "child.pid";

    const auto result = runHelper ({ "close-and-hang", pidFile.getFullPathName() },
                                   [&] { return pidFile.existsAsFile(); });

    EXPECT_EQ (result.output, "closing");
    EXPECT_NE (result.exitCode, 0);
    EXPECT_FALSE (isProcessAlive (readPid (pidFile)));
}

TEST (ChildProcessRunner, CancelAtOnceGivesEmptySuccess)
{
    const auto result = runHelper ({ "print", "too late" }, [] { return true; });

    EXPECT_EQ (result.status, ChildProcessRunner::Result::ran);
    EXPECT_TRUE (result.output.isEmpty());
}

TEST (ChildProcessRunner, EndOfRunKillsTheWholeGroup)
{
    zarvo::test::TemporaryFolder temp;
    const auto pidFile = temp / "grandchild.pid";

    // Cancelled while child and grandchild both hang.
    runHelper ({ "grandchild", pidFile.getFullPathName() }, [&] { return pidFile.existsAsFile(); });

    const auto grandchild = readPid (pidFile);
    ASSERT_GT (grandchild, 0);
    EXPECT_TRUE (waitUntil ([&] { return ! isProcessAlive (grandchild); }));
}

TEST (ChildProcessRunner, OutputEndsWithOwnChildEvenIfAGrandchildHoldsThePipe)
{
    for (const auto* mode : { "grandchild-exit", "grandchild-flood" })
    {
        zarvo::test::TemporaryFolder temp;
        const auto pidFile = temp / "grandchild.pid";

        Deadline deadline (60000);
        const auto result = runHelper ({ mode, pidFile.getFullPathName() }, std::ref (deadline));

        EXPECT_FALSE (deadline.expired) << mode;
        EXPECT_TRUE (result.output.contains ("parent done")) << mode;
        EXPECT_EQ (result.exitCode, 0);

        const auto grandchild = readPid (pidFile);
        ASSERT_GT (grandchild, 0);
        EXPECT_TRUE (waitUntil ([&] { return ! isProcessAlive (grandchild); })) << mode;
    }
}

TEST (ChildProcessRunner, FastRunsEndWhileASlowRunIsInFlight)
{
    zarvo::test::TemporaryFolder temp;
    const auto pidFile = temp / "slow.pid";

    std::atomic<bool> fastDone { false };
    std::atomic<bool> slowReturned { false };

    std::thread slow ([&]
    {
        Deadline safety (120000);
        runHelper ({ "hang", pidFile.getFullPathName() }, [&] { return fastDone.load() || safety(); });
        slowReturned = true;
    });

    ASSERT_TRUE (waitUntil ([&] { return pidFile.existsAsFile(); }, 60000));

    // Runs started in parallel with each other and the slow one: none may inherit another's pipe.
    std::vector<std::thread> fast;
    std::atomic<int> endedByThemselves { 0 };

    for (int t = 0; t < 4; ++t)
    {
        fast.emplace_back ([&]
        {
            for (int i = 0; i < 10; ++i)
            {
                Deadline deadline (60000);
                const auto result = runHelper ({ "fds" }, std::ref (deadline));

                if (! deadline.expired && result.output == "0 1 2 " && result.exitCode == 0)
                    ++endedByThemselves;
            }
        });
    }

    for (auto& t : fast)
        t.join();

    EXPECT_FALSE (slowReturned.load());
    EXPECT_EQ (endedByThemselves.load(), 40);

    fastDone = true;
    slow.join();
    EXPECT_FALSE (isProcessAlive (readPid (pidFile)));
}

TEST (ChildProcessRunner, ChildDiesWhenTheProgramThatRanItIsKilled)
{
    zarvo::test::TemporaryFolder temp;
    const auto parentPidFile = temp / "parent.pid";
    const auto childPidFile = temp / "child.pid";

    std::thread parent ([&]
    {
        Deadline safety (120000);
        runHelper ({ "parent", parentPidFile.getFullPathName(), childPidFile.getFullPathName() }, std::ref (safety));
    });

    ASSERT_TRUE (waitUntil ([&] { return childPidFile.existsAsFile(); }, 60000));

    const auto child = readPid (childPidFile);
    ASSERT_TRUE (isProcessAlive (child));

    ::kill (readPid (parentPidFile), SIGKILL);

    EXPECT_TRUE (waitUntil ([&] { return ! isProcessAlive (child); }));
    parent.join();
}
