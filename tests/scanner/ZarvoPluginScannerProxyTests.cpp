/*
 * Tests the proxy that runs the separate ZarvoPluginScanner program as a child process. It checks
 * finding the program beside the running executable, reading its version, scanning fixture
 * bundles, and turning crashes, failed loads and cancellation into FileScanResult statuses and
 * messages. Some tests run the ZARVO_TEST_CHILD helper through the same runner to observe the
 * child's working folder and temporary files. The working folder and TMPDIR are process-wide, so
 * tests that change them restore them once the child has run.
 */
#include "zarvo/data/ProgramVersion.h"
#include "zarvo/scanner/PrivateTemporaryFolder.h"
#include "zarvo/scanner/ZarvoPluginScannerProxy.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace
{
using zarvo::FileScanResult;

const juce::File fixtures { ZARVO_VST3_FIXTURES_DIR };

juce::File bundle (const juce::String& name) { return fixtures.getChildFile (name + ".vst3"); }

// A cancel check that never asks to stop, for runs expected to finish on their own.
auto never() { return [] { return false; }; }
} // namespace

TEST (ZarvoPluginScannerProxy, ProgramLiesBesideTheRunningProgram)
{
    zarvo::test::TemporaryFolder temp;
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // Moves into an empty folder, so locating the program cannot depend on the current working
    // folder.
    temp.getFolder().setAsCurrentWorkingDirectory();

    const auto expected = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getSiblingFile ("ZarvoPluginScanner");
    EXPECT_EQ (zarvo::ZarvoPluginScannerProxy::getExecutable(), expected.getFullPathName());
    const juce::String arguments[] = { "--version" };
    const auto run = zarvo::ZarvoPluginScannerProxy::run (arguments, never());
    EXPECT_EQ (run.status, zarvo::ChildProcessRunner::Result::ran) << run.error;
    // The version text keeps the program's trailing newline.
    EXPECT_EQ (zarvo::ZarvoPluginScannerProxy::getVersion(), "Zarvo Plugin Scanner version " + zarvo::ProgramVersion::withBuildNumber() + "\n");

    previous.setAsCurrentWorkingDirectory();
}

TEST (ZarvoPluginScannerProxy, VersionIsErrorWithoutTheProgram)
{
    // The helper lies in a folder without the scanner program.
    const juce::String args[] = { "scanner-version" };
    // The helper's output is expected to be exactly "Error" when the scanner program is missing.
    const auto result = zarvo::ChildProcessRunner::run (ZARVO_TEST_CHILD, args, never(), 1);

    EXPECT_EQ (result.output, "Error");
}

TEST (ZarvoPluginScannerProxy, ScansAGoodModule)
{
    const auto result = zarvo::scanVstFileInChildProcess (bundle ("ZarvoMulti"), never());

    // On success the message holds the XML the descriptions are read from.
    ASSERT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::scanned) << result.getMessage();
    EXPECT_TRUE (result.getMessage().startsWith ("<?xml"));
    EXPECT_EQ (result.getFile(), bundle ("ZarvoMulti"));

    const auto descriptions = result.getDescriptions();
    ASSERT_EQ (descriptions.size(), 3u);
    EXPECT_EQ (descriptions[1].name, "Zarvo Synth");
    EXPECT_TRUE (descriptions[1].isInstrument);
    EXPECT_EQ (descriptions[1].fileOrIdentifier, bundle ("ZarvoMulti").getFullPathName());
}

TEST (ZarvoPluginScannerProxy, ModulesThatDoNotLoadAreFailures)
{
    struct Case { juce::String fixture; juce::String messageStart; };
    // A crash is reported with the shell-style exit code 128 plus the signal, so SIGSEGV 11 gives
    // 139, followed by the signal's name. Load failures exit with 2 and pass the child's text
    // after a newline.
    const Case cases[] = {
        { "ZarvoCrash", "Scan failed with exit code " + juce::String (128 + SIGSEGV) + ": killed by signal 11 (SIGSEGV)\n" },
        { "ZarvoEntryFails", "Scan failed with exit code 2:\nThe entry function of " },
        { "ZarvoNoFactory", "Scan failed with exit code 2:\nNo plug-in factory in " },
    };

    for (const auto& c : cases)
    {
        const auto result = zarvo::scanVstFileInChildProcess (bundle (c.fixture), never());
        EXPECT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::failed) << c.fixture;
        EXPECT_TRUE (result.getMessage().startsWith (c.messageStart)) << result.getMessage();
    }

    // A module that loads but declares nothing is a successful scan with no descriptions.
    const auto empty = zarvo::scanVstFileInChildProcess (bundle ("ZarvoEmpty"), never());
    EXPECT_EQ (empty.getStatus(), (int32_t) FileScanResult::Status::scanned);
    EXPECT_TRUE (empty.getDescriptions().empty());
}

TEST (ZarvoPluginScannerProxy, CancelStopsAHangingModule)
{
    const auto start = juce::Time::getMillisecondCounter();
    std::atomic<bool> cancel { false };

    // Sets the flag after half a second, so the scan of the hanging module must notice it and
    // return.
    std::thread canceller ([&] { juce::Thread::sleep (500); cancel = true; });
    const auto result = zarvo::scanVstFileInChildProcess (bundle ("ZarvoHang"), [&] { return cancel.load(); });
    // Joined before the checks, so the flag is set and the thread is gone whichever way the scan
    // ended.
    canceller.join();

    EXPECT_TRUE (cancel.load());
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 500u);
    EXPECT_NE (result.getStatus(), (int32_t) FileScanResult::Status::scanned);
}

TEST (ZarvoPluginScannerProxy, ChildTemporaryFilesGoWithTheRun)
{
    zarvo::test::TemporaryFolder temp;
    // Points the child's temporary files into the test folder so any left behind can be found. The
    // old value is restored or unset afterwards.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    ::setenv ("TMPDIR", temp.getFolder().getFullPathName().toRawUTF8(), 1);

    const auto result = zarvo::scanVstFileInChildProcess (bundle ("ZarvoTempFile"), never());

    if (previous.isNotEmpty())
        ::setenv ("TMPDIR", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("TMPDIR");

    EXPECT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::scanned) << result.getMessage();

    // All that may stay is this program's own folder of run folders, empty but for its lock,
    // which goes when the program ends.
    for (const auto& entry : juce::RangedDirectoryIterator (temp.getFolder(), false, "*", juce::File::findFilesAndDirectories))
    {
        EXPECT_TRUE (entry.isDirectory() && entry.getFile().getFileName().startsWith ("zarvo-scan-")) << entry.getFile().getFullPathName();
        // Hidden files are not counted, so a hidden lock file may remain while every run folder
        // must be gone.
        EXPECT_EQ (entry.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
    }
}

// A hostile plug-in once deleted files in the window program's working folder and its parent.
TEST (ZarvoPluginScannerProxy, ChildStartsInAFolderOfItsOwn)
{
    zarvo::test::TemporaryFolder temp;
    const auto ours = temp.getFolder().getChildFile ("working");
    ASSERT_TRUE (ours.createDirectory());

    const auto previous = juce::File::getCurrentWorkingDirectory();
    ours.setAsCurrentWorkingDirectory();

    // The helper run with "plant" prints its working folder as output.
    const juce::String arguments[] = { "plant" };
    const auto result = zarvo::ZarvoPluginScannerProxy::run (ZARVO_TEST_CHILD, arguments, never());
    previous.setAsCurrentWorkingDirectory();

    ASSERT_EQ (result.status, zarvo::ChildProcessRunner::Result::ran) << result.error;
    const juce::File childFolder (result.output);

    // The child must not start in the caller's working folder, but in a run folder under this
    // program's private temporary folder. That folder is removed when the run ends.
    EXPECT_NE (childFolder, ours);
    EXPECT_TRUE (childFolder.getParentDirectory().getFileName().startsWith (zarvo::PrivateTemporaryFolder::programFolderPrefix))
        << result.output;
    EXPECT_FALSE (childFolder.exists()) << "the run's folder goes with the run";
    // Nothing the child writes lands in the caller's working folder or its parent.
    EXPECT_FALSE (ours.getChildFile ("planted-by-child").exists());
    EXPECT_FALSE (temp.getFolder().getChildFile ("planted-by-child").exists());
}
