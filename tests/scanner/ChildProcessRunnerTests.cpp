/*
 * Tests ChildProcessRunner by starting the helper child program in one of its modes through
 * runHelper and checking the Result it gives back: status, output, standardError, exitCode and
 * error. The helper reports the pids of the processes it makes by writing pid files, and
 * isProcessAlive reads /proc to judge whether they are gone. Deadline works as a cancel callback
 * that ends a run which should have ended by itself, and records that it did. Containment is a
 * process-wide setting, so ScopedContainment sets it around one block. Tests that loop over
 * containmentsOnThisSystem repeat their checks for subreaper and, where the system has it,
 * pidNamespace.
 */
#include "zarvo/system/ChildProcessRunner.h"
#include "zarvo/scanner/ScannerChildAnswer.h"
#include "support/TemporaryFolder.h"
#include "support/Waiting.h"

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
using zarvo::test::waitUntil;

// Path of the helper program that every runHelper call starts, taken from the build's
// ZARVO_TEST_CHILD.
const juce::String helper { ZARVO_TEST_CHILD };

// By default a run is never cancelled, uses discardStandardError and adds no environment
// overrides.
ChildProcessRunner::Result runHelper (std::initializer_list<juce::String> args,
                                      std::function<bool()> shouldCancel = [] { return false; },
                                      int32_t options = ChildProcessRunner::discardStandardError,
                                      const juce::StringPairArray& environment = {})
{
    const std::vector<juce::String> list (args);
    // The cancel callback is moved into run. Callers that pass std::ref (deadline) keep their own
    // Deadline object, so they can read its expired flag after the run.
    return ChildProcessRunner::run (helper, list, std::move (shouldCancel), options, environment);
}

/** Alive and not a zombie: a reparented zombie nobody reaps counts as gone. */
bool isProcessAlive (pid_t pid)
{
    // A process that no longer exists has no stat file, so the text is empty. A pid of 0, which
    // readPid gives for a missing pid file, also reads as not alive. That is why tests check pid >
    // 0 before trusting a "dead" answer.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();

    if (stat.isEmpty())
        return false;

    // The state letter follows the command name in parentheses. The name may itself hold spaces or
    // ")", so the text is cut after the last ")". For example, "812 (child helper) S 1 ..." gives
    // "S".
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
    return state != "Z" && state != "X";
}

pid_t readPid (const juce::File& file)
{
    // Missing or empty files give 0 through getIntValue.
    return (pid_t) file.loadFileAsString().trim().getIntValue();
}

/** A safety net for runs that must end by themselves: they fail the test instead of hanging it. */
struct Deadline
{
    // The end is fixed when the object is built. Each call then compares the millisecond counter
    // against it.
    explicit Deadline (int ms) : end (juce::Time::getMillisecondCounter() + (juce::uint32) ms) {}
    // Once expired is true it stays true, so the flag still shows after run returns that the
    // deadline, not the child, ended the run.
    bool operator()() { return expired = expired || juce::Time::getMillisecondCounter() > end; }
    juce::uint32 end;
    bool expired = false;
};
} // namespace

TEST (ChildProcessRunner, CollectsOutputAndExitCode)
{
    struct Case { std::initializer_list<juce::String> args; juce::String output; int exitCode; };

    // An empty print with code 3 shows that the exit code does not depend on output. split-utf8
    // shows that a character cut across two writes is joined again. "args" shows that spaces,
    // quotes and an empty argument reach the child unchanged, one per line.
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

        // An expired deadline would mean the run was cancelled rather than finished, which would
        // make the other checks meaningless.
        EXPECT_FALSE (deadline.expired);
        EXPECT_EQ (result.status, ChildProcessRunner::Result::ran);
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (result.output, c.output);
        EXPECT_EQ (result.exitCode, c.exitCode);
    }
}

TEST (ChildProcessRunner, LargeOutputArrivesCompleteAndInOrder)
{
    // The helper writes 300000 bytes of "0,1,2,..." in one go. The length and the
    // ",4999,5000,5001," run check that nothing is lost or reordered across pipe reads.
    const auto result = runHelper ({ "bytes", "300000" });

    ASSERT_EQ (result.output.length(), 300000);
    EXPECT_TRUE (result.output.startsWith ("0,1,2,3,"));
    EXPECT_TRUE (result.output.contains (",4999,5000,5001,"));
    EXPECT_EQ (result.exitCode, 0);
}

TEST (ChildProcessRunner, StandardErrorIsMergedOnlyWithOptionsZero)
{
    // With mergeStandardError both streams share one pipe, so the text keeps the order of the
    // writes. Discarding drops "err1 " and leaves the rest in place.
    EXPECT_EQ (runHelper ({ "interleave" }, [] { return false; }, ChildProcessRunner::mergeStandardError).output,
               "out1 err1 out2");
    EXPECT_EQ (runHelper ({ "interleave" }, [] { return false; }, ChildProcessRunner::discardStandardError).output,
               "out1 out2");
}

TEST (ChildProcessRunner, CollectedStandardErrorKeepsItsEndApartFromTheOutput)
{
    // collectStandardError keeps the two streams apart. The default option leaves standardError
    // empty.
    const auto interleaved = runHelper ({ "interleave" }, [] { return false; }, ChildProcessRunner::collectStandardError);
    EXPECT_EQ (interleaved.output, "out1 out2");
    EXPECT_EQ (interleaved.standardError, "err1 ");
    EXPECT_TRUE (runHelper ({ "interleave" }).standardError.isEmpty());

    // However much a child says there first, what it says last is kept, from a whole character on.
    for (const auto size : { 0, 100, 4095, 4096, 5000, 3 * 1024 * 1024 })
    {
        // The helper writes size bytes of chatter holding a two-byte character, then "the
        // reason\n", and exits 1. The sizes around 4096 and the 3 MiB case force the tail to be
        // cut. The 0xfffd check shows that the cut never splits that character.
        const auto result = runHelper ({ "complain", juce::String (size), "the reason\n" }, [] { return false; },
                                       ChildProcessRunner::collectStandardError);
        EXPECT_EQ (result.exitCode, 1) << size;
        EXPECT_EQ (result.output, "out") << size;
        EXPECT_TRUE (result.standardError.endsWith ("the reason\n")) << size;
        EXPECT_LE (result.standardError.getNumBytesAsUTF8(), ChildProcessRunner::standardErrorTailSize) << size;
        EXPECT_FALSE (result.standardError.containsChar (0xfffd)) << size;

        // Below 4000 bytes the whole chatter is expected to fit in the tail, so it still begins
        // with its first word.
        if (size > 0 && size < 4000)
        {
            EXPECT_TRUE (result.standardError.startsWith ("chatter ")) << size;
        }
    }
}

TEST (ChildProcessRunner, ChildGetsOnlyTheStandardDescriptorsAndEmptyInput)
{
    // A descriptor this process leaves inheritable must not reach the child either.
    const auto careless = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (careless, 0);

    // The helper lists /proc/self/fd without its own directory descriptor. Only 0, 1 and 2 may be
    // left.
    EXPECT_EQ (runHelper ({ "fds" }).output, "0 1 2 ");
    // Reading one byte gives end of file: the child's input is empty, not this process's input.
    EXPECT_EQ (runHelper ({ "stdin" }).output, "eof");

    ::close (careless);
}

TEST (ChildProcessRunner, EnvironmentOverridesReachOnlyTheChild)
{
    juce::StringPairArray environment;
    environment.set ("ZARVO_RUNNER_TEST", "set for child");

    // The override reaches the child, a run without it sees the variable unset, and variables that
    // are not overridden, such as HOME, are inherited.
    EXPECT_EQ (runHelper ({ "env", "ZARVO_RUNNER_TEST" }, [] { return false; }, 1, environment).output, "set for child");
    EXPECT_EQ (runHelper ({ "env", "ZARVO_RUNNER_TEST" }).output, "<unset>");
    EXPECT_EQ (runHelper ({ "env", "HOME" }, [] { return false; }, 1, environment).output,
               juce::String (std::getenv ("HOME")));
}

TEST (ChildProcessRunner, ChildKilledBySignalNeverReportsZero)
{
    // A child that dies of a signal still counts as ran. Its output from before the crash is kept,
    // and its exit code is signalExitCodeBase plus the signal number, so it can never be 0.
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

    // Three ways to fail at the start: a path that does not exist, a file written without execute
    // permission, and a directory.
    for (const auto& program : { juce::String ("/nonexistent/zarvo-no-such-program"),
                                 notExecutable.getFullPathName(),
                                 temp.getFolder().getFullPathName() })
    {
        const juce::String none[] = { "x" };
        const auto result = ChildProcessRunner::run (program, none, [] { return false; }, 1);

        // Each one must give couldNotRun, a "Failed to create process: " message with a reason
        // after it, no output and exit code -1.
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

    // The helper renames its pid file into place after printing, so cancelling once the file
    // exists means the child is surely running.
    const auto result = runHelper ({ "hang", pidFile.getFullPathName() }, [&] { return pidFile.existsAsFile(); });

    EXPECT_EQ (result.status, ChildProcessRunner::Result::ran);
    EXPECT_NE (result.exitCode, 0);

    const auto pid = readPid (pidFile);
    ASSERT_GT (pid, 0);
    EXPECT_FALSE (isProcessAlive (pid));

    // Reaped: it is no longer a child of this process.
    EXPECT_EQ (::waitpid (pid, nullptr, WNOHANG), -1);
    // ECHILD from waitpid shows the runner has already reaped the child, so it leaves no zombie
    // behind.
    EXPECT_EQ (errno, ECHILD);
}

TEST (ChildProcessRunner, CancelEndsTheWaitForAChildThatClosedItsOutput)
{
    zarvo::test::TemporaryFolder temp;
    const auto pidFile = temp / "child.pid";

    // The child closes both output streams before it hangs, so the end of the pipe cannot mark the
    // end of the run. Only cancel can end the wait.
    const auto result = runHelper ({ "close-and-hang", pidFile.getFullPathName() },
                                   [&] { return pidFile.existsAsFile(); });

    EXPECT_EQ (result.output, "closing");
    EXPECT_NE (result.exitCode, 0);
    EXPECT_FALSE (isProcessAlive (readPid (pidFile)));
}

TEST (ChildProcessRunner, CancelAtOnceGivesEmptySuccess)
{
    // A cancel that is true from the start still gives ran, with no output, even though the child
    // would have printed.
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
    // The grandchild is not this process's child, so its end is awaited rather than checked at
    // once.
    EXPECT_TRUE (waitUntil ([&] { return ! isProcessAlive (grandchild); }));
}

TEST (ChildProcessRunner, OutputEndsWithOwnChildEvenIfAGrandchildHoldsThePipe)
{
    // In both modes the child exits while a grandchild holds the pipe, one sleeping and one
    // writing without end. The run must end when the child exits, not when the pipe closes, and
    // the deadline catches a wait that never ends.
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
        // The slow run only ends once all fast runs are done, or when its safety deadline passes.
        runHelper ({ "hang", pidFile.getFullPathName() }, [&] { return fastDone.load() || safety(); });
        slowReturned = true;
    });

    // The fast runs start only once the slow child is surely running, so they overlap it.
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

                // A fast run counts only if it ended by itself, saw just the standard descriptors,
                // and exited 0. All 40 must qualify.
                if (! deadline.expired && result.output == "0 1 2 " && result.exitCode == 0)
                    ++endedByThemselves;
            }
        });
    }

    for (auto& t : fast)
        t.join();

    // The slow run still in flight shows that the fast runs never waited for it.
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
        // The helper in "parent" mode runs "hang" through its own runner. Killing the helper with
        // SIGKILL gives that runner no chance to clean up.
        runHelper ({ "parent", parentPidFile.getFullPathName(), childPidFile.getFullPathName() }, std::ref (safety));
    });

    ASSERT_TRUE (waitUntil ([&] { return childPidFile.existsAsFile(); }, 60000));

    const auto child = readPid (childPidFile);
    ASSERT_TRUE (isProcessAlive (child));

    ::kill (readPid (parentPidFile), SIGKILL);

    // The child must still die once the program that ran it is gone.
    EXPECT_TRUE (waitUntil ([&] { return ! isProcessAlive (child); }));
    // The thread's run returns once the helper process is dead.
    parent.join();
}

//==============================================================================
namespace
{
/** Sets the runner's containment for one test and restores the system's choice after it. */
class ScopedContainment final
{
public:
    explicit ScopedContainment (ChildProcessRunner::Containment c) { ChildProcessRunner::setContainment (c); }
    // Puts pidNamespace back on destruction, whatever was in effect before.
    ~ScopedContainment() { ChildProcessRunner::setContainment (ChildProcessRunner::Containment::pidNamespace); }
};

const char* nameOf (ChildProcessRunner::Containment c)
{
    return c == ChildProcessRunner::Containment::pidNamespace ? "pidNamespace" : "subreaper";
}

std::vector<ChildProcessRunner::Containment> containmentsOnThisSystem()
{
    // Subreaper is always tested. pidNamespace is tested only when it is the containment in effect
    // when this is called.
    std::vector<ChildProcessRunner::Containment> list { ChildProcessRunner::Containment::subreaper };

    if (ChildProcessRunner::getContainment() == ChildProcessRunner::Containment::pidNamespace)
        list.push_back (ChildProcessRunner::Containment::pidNamespace);

    return list;
}

/** The pids an "escape" run wrote into its folder. */
std::vector<pid_t> escapePids (const juce::File& folder)
{
    std::vector<pid_t> pids;

    // A missing pid file is skipped, so the size check of 2 catches an escapee that never wrote
    // its marker.
    for (const auto* name : { "main.pid", "escaped.pid" })
        if (folder.getChildFile (name).existsAsFile())
            pids.push_back (readPid (folder.getChildFile (name)));

    return pids;
}
} // namespace

TEST (ChildProcessRunner, NothingAChildStartsOutlivesItsRun)
{
    // A run ends by itself (the program exits and leaves its escapee) or by cancel (both hang).
    for (const auto containment : containmentsOnThisSystem())
    {
        const ScopedContainment scoped (containment);

        for (const auto* kind : { "fork", "setsid", "double-fork" })
        {
            for (const auto* then : { "exit", "hang" })
            {
                zarvo::test::TemporaryFolder temp;
                const auto escaped = temp / "escaped.pid";
                const auto context = juce::String (nameOf (containment)) + " " + kind + " " + then;

                const auto hangs = juce::String (then) == "hang";
                Deadline safety (60000);
                // With "exit" the run ends by itself once the helper leaves its escapee behind.
                // With "hang" it is cancelled once the escapee's marker exists.
                const auto result = runHelper ({ "escape", kind, temp.getFolder().getFullPathName(), then },
                                               [&] { return (hangs && escaped.existsAsFile()) || safety(); });

                EXPECT_FALSE (safety.expired) << context;
                EXPECT_EQ (result.status, ChildProcessRunner::Result::ran) << context;

                const auto pids = escapePids (temp.getFolder());
                ASSERT_EQ (pids.size(), 2u) << context;

                // Gone the moment run returns: nothing is left to end later.
                for (const auto pid : pids)
                    EXPECT_FALSE (isProcessAlive (pid)) << context << " pid " << pid;
            }
        }
    }
}

TEST (ChildProcessRunner, NothingOutlivesAProgramKilledDuringARun)
{
    // Without a PID namespace, an escapee in a session of its own survives the helper's SIGKILL.
    if (ChildProcessRunner::getContainment() != ChildProcessRunner::Containment::pidNamespace)
        GTEST_SKIP() << "this system makes no PID namespaces; without them an escapee in a session "
                        "of its own outlives a killed program";

    for (const auto* kind : { "fork", "setsid", "double-fork" })
    {
        zarvo::test::TemporaryFolder temp;
        const auto runnerPidFile = temp / "runner.pid";
        const auto escaped = temp / "escaped.pid";

        // The helper plays the window program: it runs the escaping program through the runner
        // (in a namespace). It runs outside any namespace of ours itself, and the escapees carry
        // another run's mark than its own, so only its own runner can end them.
        const ScopedContainment helperOutsideANamespace (ChildProcessRunner::Containment::subreaper);

        // Joined however the test ends: its run ends by itself once the helper is killed.
        std::jthread program ([&]
        {
            Deadline safety (120000);
            runHelper ({ "runner", runnerPidFile.getFullPathName(),
                         "escape", kind, temp.getFolder().getFullPathName(), "hang" }, std::ref (safety));
        });

        // Both files must exist: the escapee is running and the pid of the helper to kill is
        // known.
        ASSERT_TRUE (waitUntil ([&] { return escaped.existsAsFile() && runnerPidFile.existsAsFile(); }, 60000)) << kind;

        const auto pids = escapePids (temp.getFolder());
        ASSERT_EQ (pids.size(), 2u);

        // Alive before the kill, so their deaths afterwards come from the kill and not from an
        // early exit.
        for (const auto pid : pids)
            ASSERT_TRUE (isProcessAlive (pid)) << kind;

        ::kill (readPid (runnerPidFile), SIGKILL);
        program.join();

        // Nothing in this process reaps them, so their end is awaited.
        for (const auto pid : pids)
            EXPECT_TRUE (waitUntil ([&] { return ! isProcessAlive (pid); })) << kind << " pid " << pid;
    }
}

TEST (ChildProcessRunner, OutputPastTheLimitStopsTheRun)
{
    for (const auto containment : containmentsOnThisSystem())
    {
        const ScopedContainment scoped (containment);

        Deadline safety (60000);
        // The helper writes 64 KiB blocks without end, so only the output limit can end the run
        // before the deadline.
        const auto result = runHelper ({ "flood" }, std::ref (safety));

        EXPECT_FALSE (safety.expired);
        EXPECT_EQ (result.status, ChildProcessRunner::Result::outputTooLarge) << nameOf (containment);
        EXPECT_EQ (result.exitCode, -1);
        // The output keeps exactly outputHeadSize bytes, and exit code -1 shows that no exit
        // status was taken.
        EXPECT_EQ (result.output, juce::String::repeatedString ("f", (int) ChildProcessRunner::outputHeadSize));
        EXPECT_TRUE (result.error.contains ("limit of 8 MB")) << result.error;
    }

    // For the scanner, such a run is a failed file that says why, and holds no more than the head.
    const juce::File file ("/plug-ins/Flood.vst3");
    // judgeRun is given the format, a file path that need not exist, the run's result and the
    // current time.
    const auto judged = zarvo::ScannerChildAnswer::judgeRun (zarvo::PluginFormat::Type::VST3, file, runHelper ({ "flood" }), juce::Time::getCurrentTime());

    EXPECT_EQ (judged.getStatus(), (int32_t) zarvo::FileScanResult::Status::failed);
    EXPECT_TRUE (judged.getMessage().startsWith ("Scan error:\nThe output passed the limit of 8 MB")) << judged.getMessage();
    // The message holds the head, not the whole flood.
    EXPECT_LT (judged.getMessage().length(), 2 * (int) ChildProcessRunner::outputHeadSize);

    // Just under the limit is still a whole answer.
    const auto under = runHelper ({ "bytes", juce::String ((int) ChildProcessRunner::maximumOutputSize) });
    EXPECT_EQ (under.status, ChildProcessRunner::Result::ran);
    EXPECT_EQ ((size_t) under.output.length(), ChildProcessRunner::maximumOutputSize);
}

TEST (ChildProcessRunner, OutputThatIsNotUtf8IsReplacedNotReadRaw)
{
    // The helper writes 21 bytes: readable words around bytes that are not UTF-8.
    const auto result = runHelper ({ "invalid-utf8" });

    EXPECT_EQ (result.status, ChildProcessRunner::Result::ran);
    EXPECT_TRUE (result.output.startsWith ("s<?xmll>")) << result.output;
    EXPECT_TRUE (result.output.endsWith ("> end")) << result.output;
    // The bad bytes come back as U+FFFD, and the text around them keeps its place.
    EXPECT_TRUE (result.output.containsChar ((juce::juce_wchar) 0xfffd));
    // The result must convert to a non-empty, valid UTF-8 string, checked up to 1 MiB.
    EXPECT_TRUE (result.output.toUTF8().sizeInBytes() > 0 && juce::CharPointer_UTF8::isValidString (result.output.toRawUTF8(), 1 << 20));
}

TEST (ChildProcessRunner, BehavesTheSameInEitherContainment)
{
    for (const auto containment : containmentsOnThisSystem())
    {
        const ScopedContainment scoped (containment);
        zarvo::test::TemporaryFolder temp;
        const auto pidFile = temp / "child.pid";

        // Each check repeats earlier tests under the containment the scope set: output with a
        // non-zero exit, signal codes for SIGSEGV and SIGABRT, descriptors, a program that cannot
        // start, and cancel.
        EXPECT_EQ (runHelper ({ "print", "hello", "3" }).output, "hello") << nameOf (containment);
        EXPECT_EQ (runHelper ({ "print", "hello", "3" }).exitCode, 3) << nameOf (containment);
        EXPECT_EQ (runHelper ({ "signal", juce::String (SIGSEGV) }).exitCode,
                   ChildProcessRunner::signalExitCodeBase + SIGSEGV) << nameOf (containment);
        EXPECT_EQ (runHelper ({ "signal", juce::String (SIGABRT) }).exitCode,
                   ChildProcessRunner::signalExitCodeBase + SIGABRT) << nameOf (containment);
        EXPECT_EQ (runHelper ({ "fds" }).output, "0 1 2 ") << nameOf (containment);

        const juce::String missing[] = { "x" };
        EXPECT_EQ (ChildProcessRunner::run ("/nonexistent/zarvo-no-such-program", missing, [] { return false; }, 1).status,
                   ChildProcessRunner::Result::couldNotRun) << nameOf (containment);

        const auto cancelled = runHelper ({ "hang", pidFile.getFullPathName() }, [&] { return pidFile.existsAsFile(); });
        EXPECT_EQ (cancelled.output, "hanging") << nameOf (containment);
        EXPECT_FALSE (isProcessAlive (readPid (pidFile))) << nameOf (containment);
    }
}

// A plug-in once wrote onto the terminal the window program was started from.
TEST (ChildProcessRunner, ChildHasNoControllingTerminal)
{
    for (const auto containment : containmentsOnThisSystem())
    {
        // The helper forks so it is not a group leader, starts a session, and takes a
        // pseudo-terminal as its controlling terminal. It then runs "open-tty" through the runner.
        // Any argument other than "subreaper" leaves the helper on its default containment.
        const auto run = runHelper ({ "in-terminal", "open-tty",
                                      containment == ChildProcessRunner::Containment::subreaper ? "subreaper" : "namespace" });
        EXPECT_EQ (run.exitCode, 0) << nameOf (containment);
        // "terminal / no terminal" means the helper could reach its terminal and the child could
        // not. Setup failures exit 96 to 98, which fails the exit code check.
        EXPECT_EQ (run.output, "terminal / no terminal") << nameOf (containment);
    }
}

TEST (ChildProcessRunner, TemporaryFoldersOfAKilledProgramGoAtTheNextStart)
{
    zarvo::test::TemporaryFolder temp;
    juce::StringPairArray environment;
    // The runs see this folder as TMPDIR, so every private temporary folder they make lands in it.
    environment.set ("TMPDIR", temp.getFolder().getFullPathName());

    // The first program is killed (by cancel) while its folder holds a file.
    const auto holdsAFile = [&]
    {
        // Searches the whole tree and answers on the first match.
        for (const auto& entry : juce::RangedDirectoryIterator (temp.getFolder(), true, "plug-in.tmp"))
            return entry.getFile().existsAsFile();

        return false;
    };

    // The cancel fires once the file exists. The helper is killed before its
    // PrivateTemporaryFolder is destroyed, so the folder stays behind.
    runHelper ({ "private-temp", "hang" }, holdsAFile, 1, environment);

    // One "zarvo-scan-*" folder left by the killed program.
    const auto leftOvers = temp.getFolder().findChildFiles (juce::File::findDirectories, false, "zarvo-scan-*");
    ASSERT_EQ (leftOvers.size(), 1);
    ASSERT_TRUE (holdsAFile());

    // The next program clears it, and leaves nothing of its own when it ends.
    const auto next = runHelper ({ "private-temp", "exit" }, [] { return false; }, 1, environment);

    // The second run's own folder is also made in TMPDIR.
    EXPECT_TRUE (next.output.startsWith (temp.getFolder().getFullPathName())) << next.output;
    EXPECT_FALSE (leftOvers.getFirst().exists());
    // The killed run's folder is removed, and the second run removes its own when it exits, so the
    // folder ends empty.
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
