/*
 * Checks WebViewProcess from outside, in two ways. The first test drives it with a shell script
 * that prints scripted event lines, and lets the owner destroy the object from inside onMessage or
 * onEnded. The second starts the real helper with no session bus, tags its run with a unique
 * environment entry, and reads /proc after the object is destroyed to find any process that still
 * carries the tag. The /proc readers in the anonymous namespace expect Linux's layout of environ
 * and stat. ScopedVariable changes this process's own environment for the length of a test and
 * puts it back afterwards.
 */
#include "zarvo/ui/browser/WebViewProcess.h"

#include "support/Display.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

#include <unistd.h>

using zarvo::WebViewProcess;
using zarvo::test::TemporaryFolder;

namespace
{
/** A stand-in for the helper: a script that writes the given lines on its event pipe and
    then ends, or waits for its command pipe to close. */
juce::File writeHelper (const TemporaryFolder& folder, const juce::String& lines, bool endsAtOnce)
{
    // The script prints to descriptor 4 and reads descriptor 3 until end of file, so it takes 4 as
    // the event pipe and 3 as the command pipe. The lines sit inside single quotes and go through
    // printf, so each "\\n" in a case becomes a newline and the lines must hold no single quote.
    const auto script = folder / "helper.sh";
    script.replaceWithText ("#!/bin/sh\nprintf '" + lines + "' >&4\n" + (endsAtOnce ? "" : "cat <&3 >/dev/null\n"),
                            false, false, nullptr);
    // The shebang line and the execute bit let the script be started as a program of its own.
    script.setExecutePermission (true);
    return script;
}

/** The processes whose environment holds the entry ("NAME=value"). */
std::set<pid_t> processesCarrying (const std::string& entry)
{
    std::set<pid_t> found;

    // Non-numeric entries such as "self" give 0 from getIntValue and are skipped below.
    for (const auto& folder : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = (pid_t) folder.getFile().getFileName().getIntValue();

        if (pid <= 0)
            continue;

        // If the process ended meanwhile, or its environ cannot be read, the string is empty and
        // matches nothing.
        std::ifstream stream (folder.getFile().getChildFile ("environ").getFullPathName().toStdString());
        const std::string environment ((std::istreambuf_iterator<char> (stream)), {});

        // environ is a run of NUL-terminated NAME=value entries. Each entry is compared whole, so
        // "ZARVO_HELPER_RUN=ab" does not match "ZARVO_HELPER_RUN=abc". A last entry with no
        // trailing NUL makes find return npos, which jmin clamps to the size.
        for (size_t start = 0; start < environment.size();)
        {
            const auto end = juce::jmin (environment.find ('\0', start), environment.size());

            if (environment.compare (start, end - start, entry) == 0)
                found.insert (pid);

            start = end + 1;
        }
    }

    return found;
}

/** Running: neither gone nor a zombie. */
bool isRunning (pid_t pid)
{
    std::ifstream stream ("/proc/" + std::to_string (pid) + "/stat");
    const std::string stat ((std::istreambuf_iterator<char> (stream)), {});
    // The state letter comes two characters after the last ')'. Searching from the end copes with
    // a command name that holds ')' itself. A missing file gives an empty string and so false.
    const auto close = stat.rfind (')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

juce::String nameOf (pid_t pid)
{
    // Only used to name a survivor in a failure message.
    return juce::File ("/proc/" + juce::String (pid) + "/comm").loadFileAsString().trim();
}

/** Sets (or, without a value, removes) a variable of this process while it lives. */
class ScopedVariable final
{
public:
    // The old value is read before the change so that the destructor can restore it, or remove the
    // variable if it was not set before.
    ScopedVariable (const char* nameToUse, const std::optional<juce::String>& value) : name (nameToUse)
    {
        if (const auto* old = std::getenv (name))
            previous = juce::String (old);

        if (value.has_value())
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

private:
    // Not copied, so it must outlive the object; each use passes a string literal.
    const char* name;
    std::optional<juce::String> previous;
};
} // namespace

// The owner may destroy the process from either callback; nothing of it is touched afterwards.
TEST (WebViewProcess, EitherCallbackMayDestroyIt)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    // The three moments at which the owner destroys the process.
    enum class DestroyIn { message, endOfHelper, brokenLine };

    // Every case sees exactly one message. In "message" the first ready destroys the process, so
    // the other two never reach a callback. In "brokenLine" the bad second line ends the run with
    // a reason, and the third ready is not delivered.
    const struct { DestroyIn where; const char* lines; int messagesSeen; } cases[] = {
        { DestroyIn::message, "ready\\nready\\nready\\n", 1 },
        { DestroyIn::endOfHelper, "ready\\n", 1 },
        { DestroyIn::brokenLine, "ready\\nNOT A LINE\\nready\\n", 1 },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        // Only the endOfHelper script exits by itself. The others wait on the command pipe, so
        // their end comes from the destruction or from the bad line.
        const auto helper = writeHelper (folder, c.lines, c.where == DestroyIn::endOfHelper);

        auto process = std::make_unique<WebViewProcess>();
        int messagesSeen = 0;
        juce::String endReason;

        // The reset happens inside the callback, so WebViewProcess must not touch its own members
        // after it calls onMessage or onEnded.
        process->onMessage = [&] (const zarvo::WebViewMessage&)
        {
            ++messagesSeen;

            if (c.where == DestroyIn::message)
                process.reset();
        };

        process->onEnded = [&] (const juce::String& reason)
        {
            endReason = reason;
            process.reset();
        };

        ASSERT_TRUE (process->start (helper, {}).wasOk());
        ASSERT_TRUE (zarvo::test::runMessagesUntil ([&] { return process == nullptr; }, 20000)) << (int) c.where;

        // A short extra run gives a late callback from the destroyed object the chance to show up
        // in the counters.
        zarvo::test::runMessagesFor (100);
        EXPECT_EQ (messagesSeen, c.messagesSeen) << (int) c.where;
        // An empty reason means onEnded never ran, which is expected only when the process was
        // destroyed in onMessage.
        EXPECT_EQ (endReason.isEmpty(), c.where == DestroyIn::message) << (int) c.where << ": " << endReason;
    }
}

// Without a session bus, every start of the helper once left a bus daemon, an accessibility bus
// launcher, its own bus daemon and the accessibility registry behind. The helper's run is told
// apart by a variable that only its environment holds.
TEST (WebViewProcess, WithoutASessionBusNothingItStartsOutlivesIt)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();
    const juce::ScopedJuceInitialiser_GUI gui;

    TemporaryFolder folder;
    const auto runtime = folder / "runtime";
    ASSERT_TRUE (runtime.createDirectory().wasOk());

    // There is no bus address, and the runtime folder is new and empty.
    const ScopedVariable noBus ("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const ScopedVariable emptyRuntime ("XDG_RUNTIME_DIR", runtime.getFullPathName());

    // The pid and a fresh Uuid make the value unique to this run, so processes left by other runs
    // are not counted.
    const auto value = juce::String (::getpid()) + "-" + juce::Uuid().toString();
    const auto mark = ("ZARVO_HELPER_RUN=" + value).toStdString();
    juce::StringPairArray environment;
    // The marker is passed only through start's environment argument, not set on this process.
    environment.set ("ZARVO_HELPER_RUN", value);

    auto process = std::make_unique<WebViewProcess>();
    bool ready = false, finished = false;

    process->onMessage = [&] (const zarvo::WebViewMessage& message)
    {
        ready = ready || message.verb == "ready";
        finished = finished || message.verb == "finished";

        // Each decide is answered at once with its first field and "allow", so no request of the
        // helper is left without an answer.
        if (message.verb == "decide" && ! message.fields.empty())
            process->send ({ "decision", { message.fields[0], "allow" } });
    };

    ASSERT_TRUE (process->start (juce::File (ZARVO_UIBROWSER_HELPER),
                                 { "--user-agent", "Plivenna test", "--data-folder", (folder / "profile").getFullPathName() },
                                 environment).wasOk());

    // A page shown: the helper and WebKit's processes have started all they start.
    ASSERT_TRUE (zarvo::test::runMessagesUntil ([&] { return ready; }, 90000));
    ASSERT_TRUE (process->send ({ "go", { "about:blank" } }));
    ASSERT_TRUE (zarvo::test::runMessagesUntil ([&] { return finished; }, 90000));
    // The marker must be seen before the reset. Otherwise the check after it would pass with
    // nothing found.
    ASSERT_FALSE (processesCarrying (mark).empty());

    process.reset();

    // Processes still exiting can keep their entry for a while, so each one found is checked with
    // isRunning.
    const auto allEnded = [&]
    {
        const auto left = processesCarrying (mark);
        return std::none_of (left.begin(), left.end(), isRunning);
    };

    const auto ended = zarvo::test::runMessagesUntil (allEnded, 15000);

    // A survivor is reported by name and killed, so it does not stay on into later tests.
    for (const auto pid : processesCarrying (mark))
    {
        if (isRunning (pid))
        {
            ADD_FAILURE() << "left running: " << pid << " " << nameOf (pid);
            ::kill (pid, SIGKILL);
        }
    }

    // ended is checked last so that the cleanup above runs even when the wait failed.
    EXPECT_TRUE (ended);
}
