/*
 * Checks that the credential store degrades quietly when no keyring service can answer. The first
 * test calls each store operation once and expects every call to report failure within a minute.
 * The second runs that first test again in a child process whose session bus is missing or dead.
 * The third starts a service that takes the bus name but never replies, and bounds how long one
 * write waits.
 */
#include "zarvo/web/CredentialStore.h"

#include <gtest/gtest.h>

using zarvo::CredentialStore;

namespace
{
const juce::String target { "www.zarvo.example" };
constexpr juce::uint32 generousMs = 60000;
}

TEST (CredentialStoreWithoutService, NothingIsRememberedAndNothingHangs)
{
    // The whole sequence of four calls must finish inside generousMs, so a call that waits on a
    // missing bus fails this test rather than hanging the run.
    const auto start = juce::Time::getMillisecondCounter();

    EXPECT_TRUE (CredentialStore::write (target, { "alice", "abc" })) << "true means the write failed";
    // Like write, storeIfComplete is expected to return true here, its failure value, when nothing
    // can be stored.
    EXPECT_TRUE (CredentialStore::storeIfComplete (target, { "alice", "abc" }));
    EXPECT_FALSE (CredentialStore::read (target).has_value());
    EXPECT_TRUE (CredentialStore::remove (target));

    EXPECT_LT (juce::Time::getMillisecondCounter() - start, generousMs);
}

// The same, in a child process whose session bus is missing or dead.
TEST (CredentialStoreWithoutService, NoSessionBusAtAll)
{
    // The test binary runs itself again, so the child gets a changed environment without touching
    // this process's own variables.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // In the first environment, the bus address names a socket path that cannot exist. In the
    // second, both variables are removed, so the client has no address to try at all.
    const juce::StringArray environments[] = {
        { "-u", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zarvo-test-bus" },
        { "-u", "XDG_RUNTIME_DIR", "-u", "DBUS_SESSION_BUS_ADDRESS" },
    };

    for (const auto& environment : environments)
    {
        juce::StringArray command { "env" };
        command.addArray (environment);
        // The filter restricts the child to the first test, which then runs against the stripped
        // environment.
        command.addArray ({ self, "--gtest_filter=CredentialStoreWithoutService.NothingIsRememberedAndNothingHangs" });

        juce::ChildProcess child;
        ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

        // The output is read to its end before the wait, so a child that writes more than the pipe
        // holds is not blocked while the parent waits.
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish ((int) generousMs)) << environment.joinIntoString (" ");
        EXPECT_EQ (child.getExitCode(), 0u) << environment.joinIntoString (" ") << "\n" << output;
        // The summary line must show exactly one test. A filter that matched nothing would still
        // exit with 0.
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }
}

// A keyring that takes the bus name and then never answers must not hold the
// caller longer than the store's own time-out.
TEST (CredentialStoreWithoutService, AServiceThatNeverAnswersIsGivenUp)
{
    juce::ChildProcess service;
    ASSERT_TRUE (service.start (juce::StringArray { "/usr/bin/python3", ZARVO_WEB_TEST_DIR "/silent-secret-service.py" },
                                juce::ChildProcess::wantStdOut));

    // Five bytes are read into six zeroed chars, so the last one always ends the string.
    char ready[6] {};

    if (service.readProcessOutput (ready, 5) != 5 || juce::String (ready) != "ready")
        GTEST_SKIP() << "the silent service needs the system's python3 with its dbus package";

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (CredentialStore::write (target, { "alice", "abc" }));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    // The write may take up to the store's own time-out plus 20 seconds of slack before the test
    // calls it held too long.
    EXPECT_LT (elapsed, (juce::uint32) CredentialStore::operationTimeoutMs + 20000);
    service.kill();
}
