/*
 * Checks how the launcher hands web addresses, links, files and folders to xdg-open: which inputs
 * it accepts and the exact argument list it starts. In the first fixture, Launcher::ScopedStrategy
 * installs a Recorder for each test, so nothing is started and every command line is kept for
 * comparison. The later fixtures start real processes instead. A fake xdg-open placed first on
 * PATH proves that a name reaches the opener untouched, that a missing opener fails with a
 * readable message, and that every opener is reaped. They also check that an error box appears
 * only when the opener ends with a nonzero exit code.
 */
#include "zarvo/ui/dialogs/Launcher.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using zarvo::Launcher;
using zarvo::test::TemporaryFolder;

namespace
{
/** Records what would have been started. */
class Recorder final : public Launcher::Strategy
{
public:
    // Returns ok every time, so a failed result in these tests cannot come from this strategy.
    juce::Result start (const juce::StringArray& commandLine) override
    {
        // Keeps the whole argument list, program name first, so tests compare it with {
        // "xdg-open", argument }.
        started.push_back (commandLine);
        return juce::Result::ok();
    }

    // One entry per start, in call order; tests that loop over cases clear it before each case.
    std::vector<juce::StringArray> started;
};

class LauncherTest : public testing::Test
{
protected:
    Recorder recorder;
    // Takes the recorder for the lifetime of each test; members are destroyed in reverse order, so
    // this goes before the recorder it was given.
    Launcher::ScopedStrategy scopedRecorder { recorder };
    // A fresh folder per test for the file and bundle cases.
    TemporaryFolder folder;
};

} // namespace

TEST_F (LauncherTest, WebAddressesOfHttpAndHttpsOnlyGoToTheOpenerAsOneArgument)
{
    // Here "accepted" means an ok result and exactly one start. The shell-syntax address is
    // accepted because it travels as one argument. Rejected are: any scheme other than http or
    // https (the scheme is matched in any case), an empty host, a missing scheme, a leading dash,
    // and any space, tab or newline.
    const struct { const char* address; bool accepted; } cases[] = {
        { "https://www.zarvo.example/myzarvo/account?tab=1#top", true },
        { "http://localhost:8080/", true },
        { "HTTPS://www.zarvo.example", true },
        { "https://www.zarvo.example/$(touch${IFS}x)`id`;ls", true }, // one argument, no shell
        { "ftp://www.zarvo.example/file", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///path", false },
        { "www.zarvo.example", false },
        { "", false },
        { "-https://www.zarvo.example", false },
        { "https://www.zarvo.example/a b", false },
        { "https://www.zarvo.example/\n--help", false },
        { "https://www.zarvo.example/\t", false },
    };

    for (const auto& c : cases)
    {
        // Cleared so each case's starts are checked on their own.
        recorder.started.clear();
        const auto result = Launcher::openWebPage (c.address);

        // The address is streamed so a failure names the case that broke.
        EXPECT_EQ (result.wasOk(), c.accepted) << c.address;

        if (c.accepted)
        {
            // ASSERT makes the index below valid; a failure here ends the whole loop, not just
            // this case.
            ASSERT_EQ (recorder.started.size(), 1u) << c.address;
            EXPECT_EQ (recorder.started[0], (juce::StringArray { "xdg-open", c.address })) << c.address;
        }
        else
        {
            EXPECT_TRUE (recorder.started.empty()) << c.address;
            // A refusal must always carry a message the caller can show.
            EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        }
    }
}

TEST_F (LauncherTest, LinksOfPagesOpenAsWebPagesOrMailAndNothingElse)
{
    // Mail links pass with one or more comma-separated addresses and headers such as subject,
    // body, cc and BCC. Refused are attach, attachment, a percent-encoded attach, empty or partial
    // addresses, a trailing comma, whitespace, quotes, and every other scheme shown.
    const struct { const char* address; bool accepted; } cases[] = {
        { "https://www.zarvo.example/a", true },
        { "mailto:support@zarvo.example", true },
        { "MAILTO:support@zarvo.example,sales@zarvo.example", true },
        { "mailto:support@zarvo.example?subject=Hello%20there&body=Hi&cc=a@b.example&BCC=c@d.example", true },
        { "mailto:support@zarvo.example?attach=/etc/passwd", false },
        { "mailto:support@zarvo.example?subject=x&attachment=%2Fetc%2Fpasswd", false },
        { "mailto:support@zarvo.example?%61ttach=/etc/passwd", false },
        { "mailto:", false },
        { "mailto:nobody", false },
        { "mailto:@zarvo.example", false },
        { "mailto:-support@zarvo.example", false },
        { "mailto:a@b.example,", false },
        { "mailto:support@zarvo.example\n--help", false },
        { "mailto:support @zarvo.example", false },
        { "mailto:\"a\"@zarvo.example", false },
        { "tel:+4930123456", false },
        { "sms:+4930123456", false },
        { "callto:someone", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "data:text/html,hi", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        recorder.started.clear();
        // canOpenLink must agree with what openLink then does for the same text.
        EXPECT_EQ (Launcher::canOpenLink (c.address), c.accepted) << c.address;

        const auto result = Launcher::openLink (c.address);
        EXPECT_EQ (result.wasOk(), c.accepted) << c.address;
        // Comparing whole vectors covers both outcomes: exactly one start for an accepted link,
        // none for a refused one.
        std::vector<juce::StringArray> expected;

        if (c.accepted)
            expected.push_back ({ "xdg-open", c.address });

        EXPECT_EQ (recorder.started, expected) << c.address;
    }
}

TEST_F (LauncherTest, LocalFilesOpenOnlyWhenTheyExist)
{
    // The name is full of shell and quote syntax; with the recorder in place, this checks only
    // that the full path arrives unchanged as one argument.
    const auto file = folder / "a $(touch x) 'b' \"c\" `d`.txt";
    ASSERT_TRUE (file.replaceWithText ("text"));

    EXPECT_TRUE (Launcher::openFile (file).wasOk());
    // A folder counts as existing and opens like a file.
    EXPECT_TRUE (Launcher::openFile (folder.getFolder()).wasOk());
    EXPECT_FALSE (Launcher::openFile (folder / "missing.txt").wasOk());
    // A default File has an empty path and is refused.
    EXPECT_FALSE (Launcher::openFile (juce::File()).wasOk());

    // Only the two existing targets reached the strategy, in the order they were opened.
    ASSERT_EQ (recorder.started.size(), 2u);
    EXPECT_EQ (recorder.started[0], (juce::StringArray { "xdg-open", file.getFullPathName() }));
    EXPECT_EQ (recorder.started[1], (juce::StringArray { "xdg-open", folder.getFolder().getFullPathName() }));
}

TEST_F (LauncherTest, ShowingAFileOrABundleOpensTheFolderThatHoldsIt)
{
    const auto plugins = folder / "plugins";
    const auto bundle = plugins.getChildFile ("Synth.vst3");
    const auto clap = plugins.getChildFile ("Synth.clap");
    // The VST3 bundle is a directory and the CLAP a plain file; both must show their parent
    // folder, not open themselves.
    ASSERT_TRUE (bundle.getChildFile ("Contents/x86_64-linux").createDirectory().wasOk());
    ASSERT_TRUE (clap.replaceWithText ("not a real plug-in"));

    EXPECT_TRUE (Launcher::showInFileManager (bundle).wasOk());
    EXPECT_TRUE (Launcher::showInFileManager (clap).wasOk());
    // A missing bundle is refused and starts nothing.
    EXPECT_FALSE (Launcher::showInFileManager (plugins.getChildFile ("Gone.vst3")).wasOk());

    ASSERT_EQ (recorder.started.size(), 2u);
    EXPECT_EQ (recorder.started[0], (juce::StringArray { "xdg-open", plugins.getFullPathName() }));
    EXPECT_EQ (recorder.started[1], (juce::StringArray { "xdg-open", plugins.getFullPathName() }));
}

//==============================================================================
namespace
{
/** The real starts are watched on the message loop. */
class LauncherProcess : public zarvo::test::MessageLoopTest {};
} // namespace

TEST_F (LauncherProcess, ARealLaunchHandsANameWithShellSyntaxOverUntouched)
{
    TemporaryFolder folder;
    const auto bin = folder / "bin";
    const auto received = folder / "received";
    const auto marker = folder / "x";
    ASSERT_TRUE (bin.createDirectory().wasOk());

    // The opener stands in for xdg-open and writes down the one argument it got.
    const auto opener = bin.getChildFile ("xdg-open");
    // The script writes to a .tmp file and then renames it. The poll below can therefore never
    // read a half-written argument.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + received.getFullPathName() + ".tmp'\n"
                                         "mv '" + received.getFullPathName() + ".tmp' '" + received.getFullPathName() + "'\n",
                                         false, false, nullptr));
    // The script must be executable for the PATH lookup to find and run it.
    ASSERT_TRUE (opener.setExecutePermission (true));

    // Read by a shell, the path would run "touch <temp>/x" (its folders hold the slashes).
    const auto file = juce::File (folder.getFolder().getFullPathName() + "/$(touch " + marker.getFullPathName() + ")/`touch "
                                  + marker.getFullPathName() + "`.clap");
    // The file's parent folder is the one named with $(touch …); it must exist because openFile
    // refuses missing files.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("x"));

    // The fake opener comes first on PATH; /usr/bin and /bin stay on it so the script's own tools
    // such as mv still resolve.
    zarvo::test::ScopedEnvironment path ("PATH", bin.getFullPathName() + ":/usr/bin:/bin");
    ASSERT_TRUE (Launcher::openFile (file).wasOk());

    // Deadline for the opener to run, polled every 10 ms.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) zarvo::test::waitMs;

    while (! received.existsAsFile() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);

    ASSERT_TRUE (received.existsAsFile());
    EXPECT_EQ (received.loadFileAsString(), file.getFullPathName());
    // The marker could only exist if some shell had expanded the name.
    EXPECT_FALSE (marker.exists()) << "a shell ran the name";
}

TEST_F (LauncherProcess, AMissingOpenerIsAReadableFailure)
{
    TemporaryFolder folder;
    const auto file = folder / "file.txt";
    ASSERT_TRUE (file.replaceWithText ("x"));

    // PATH holds only the temporary folder, which contains no xdg-open.
    zarvo::test::ScopedEnvironment path ("PATH", folder.getFolder().getFullPathName());
    const auto result = Launcher::openFile (file);

    EXPECT_FALSE (result.wasOk());
    // contains() leaves room for more wording around the required phrase.
    EXPECT_TRUE (result.getErrorMessage().contains ("xdg-open is not installed")) << result.getErrorMessage();
}

//==============================================================================
namespace
{
// A window fixture, because the failure case looks for a modal AlertWindow.
class LauncherReaping : public zarvo::test::WindowTest {};

/** Alive or a zombie: anything but reaped. */
bool processExists (int pid)
{
    // /proc/<pid> stays while the process is alive or a zombie, so its absence means it was
    // reaped. The pid > 0 check covers a pid file that parsed to 0.
    return pid > 0 && juce::File ("/proc/" + juce::String (pid)).exists();
}
} // namespace

// "Show Log File" on a machine without a handler once did nothing and left a defunct opener.
TEST_F (LauncherReaping, EveryOpenerIsReapedAndAFailureShowsTheErrorBox)
{
    // A success, a failure with exit code 3, then another success; each case uses its own folder
    // and opener.
    const struct { int exitCode; bool showsError; } cases[] = { { 0, false }, { 3, true }, { 0, false } };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        const auto bin = folder / "bin";
        const auto pidFile = folder / "opener.pid";
        const auto file = folder / "shown.log";
        ASSERT_TRUE (bin.createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("log"));

        const auto opener = bin.getChildFile ("xdg-open");
        // $$ is the shell's own process id. The script writes it through a .tmp file and rename,
        // then exits with the case's code.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho $$ > '" + pidFile.getFullPathName() + ".tmp'\n"
                                             "mv '" + pidFile.getFullPathName() + ".tmp' '" + pidFile.getFullPathName() + "'\n"
                                             "exit " + juce::String (c.exitCode) + "\n",
                                             false, false, nullptr));
        ASSERT_TRUE (opener.setExecutePermission (true));

        const zarvo::test::ScopedEnvironment path ("PATH", bin.getFullPathName() + ":/usr/bin:/bin");
        // openFile is ok even for exit code 3. The opener's ending is reported later, through the
        // message loop.
        ASSERT_TRUE (Launcher::openFile (file).wasOk());

        // runMessagesUntil pumps messages, so the launcher's watch of the opener keeps running
        // while the test waits.
        ASSERT_TRUE (zarvo::test::runMessagesUntil ([&] { return pidFile.existsAsFile(); })) << c.exitCode;
        const auto pid = pidFile.loadFileAsString().trim().getIntValue();

        EXPECT_TRUE (zarvo::test::runMessagesUntil ([&] { return ! processExists (pid); }))
            << "the opener " << pid << " that ended with " << c.exitCode << " was not reaped";

        if (c.showsError)
        {
            auto* alert = zarvo::test::waitForModal<juce::AlertWindow>();
            ASSERT_NE (alert, nullptr) << c.exitCode;
            EXPECT_EQ (alert->getName(), "Error");
            // For code 3 the message reads: Cannot open "<full path>": xdg-open ended with exit
            // code 3.
            EXPECT_EQ (zarvo::test::getAlertMessage (*alert),
                       "Cannot open \"" + file.getFullPathName() + "\": xdg-open ended with exit code " + juce::String (c.exitCode));
        }
        else
        {
            // Waits three watch intervals, long enough for any error box to have shown up before
            // checking that none did.
            zarvo::test::runMessagesFor (3 * Launcher::ProcessStrategy::watchIntervalMs);
            EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (zarvo::test::getTopModal()), nullptr) << c.exitCode;
        }

        // Clears every modal so the next case starts with none.
        zarvo::test::dismissAllModals();
    }
}
