// The CLAP scanner runs the real scanner program, which lies beside this test
// program (both are built into bin/).

#include "ClapFixtures.h"
#include "support/LogCapture.h"
#include "support/PluginRecords.h"
#include "support/TemporaryFolder.h"
#include "support/WithoutAccessOverride.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/ScanReport.h"
#include "zarvo/scanner/ClapScanner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using zarvo::ClapScanner;
using zarvo::FileScanResult;
using zarvo::ScanResult;
using zarvo::test::clapFixture;

namespace
{
// The statuses as the plain integers that getStatus and result.status give, so EXPECT_EQ compares
// like types.
constexpr auto scanned = static_cast<int32_t> (FileScanResult::Status::scanned);
constexpr auto failed = static_cast<int32_t> (FileScanResult::Status::failed);
constexpr auto timedOut = static_cast<int32_t> (FileScanResult::Status::timedOut);
constexpr auto completed = static_cast<int32_t> (ScanResult::Status::completed);
constexpr auto cancelled = static_cast<int32_t> (ScanResult::Status::cancelled);

// Copies a built fixture under any chosen name and place, creating the folders on the way.
juce::File place (const juce::String& fixture, const juce::File& destination)
{
    destination.getParentDirectory().createDirectory();
    EXPECT_TRUE (clapFixture (fixture).copyFileTo (destination)) << destination.getFullPathName();
    return destination;
}

void link (const juce::File& target, const juce::File& linkFile)
{
    // An ASSERT in a void helper leaves only the helper, not the test that called it.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), linkFile.getFullPathName().toRawUTF8()), 0);
}

// The mutex lets progress be recorded from whichever thread the scanner calls it on.
struct Progress
{
    void add (const juce::String& item, double fraction)
    {
        const std::scoped_lock lock (mutex);
        reports.emplace_back (item, fraction);
    }

    std::mutex mutex;
    std::vector<std::pair<juce::String, double>> reports;
};

// Compares whole files and gives null when the scan has no result for that file.
const FileScanResult* findResult (const ScanResult& result, const juce::File& file)
{
    for (const auto& fileResult : result.fileResults)
        if (fileResult.getFile() == file)
            return &fileResult;

    return nullptr;
}
} // namespace

TEST (ClapScanner, ScansEveryModuleOfATreeOnceEachInItsOwnRun)
{
    zarvo::test::TemporaryFolder temp;
    zarvo::test::LogCapture log;
    const auto root = temp / "plugins";

    // The tree holds a good module, an upper-case extension, a file that is not a shared object, a
    // text file that is no candidate, a folder named .clap with a module inside, and a crashing
    // and a hanging module further down.
    const auto good = place ("multi", root.getChildFile ("Good.clap"));
    // EMPTY.CLAP is still scanned, so the extension is matched without regard to case.
    const auto upper = place ("empty", root.getChildFile ("EMPTY.CLAP"));
    const auto bogus = root.getChildFile ("Bogus.clap");
    ASSERT_TRUE (bogus.replaceWithText ("not a shared object"));
    ASSERT_TRUE (root.getChildFile ("readme.txt").replaceWithText ("ignored"));
    // Bundle.clap is a folder: it is walked into and only the module inside it gets a result.
    const auto refusing = place ("initfalse", root.getChildFile ("Bundle.clap/Refusing.clap"));
    const auto crashing = place ("crashinit", root.getChildFile ("deeper/Crash.clap"));
    const auto hanging = place ("hang", root.getChildFile ("deeper/nested/Hang.clap"));

    // Links back up the tree and sideways into it: no folder may be walked twice.
    link (root, root.getChildFile ("deeper/nested/up"));
    // sideways reaches deeper a second time under another name; the count of six results shows its
    // modules are not scanned twice.
    link (root.getChildFile ("deeper"), root.getChildFile ("sideways"));

    Progress progress;
    // The search path joins the tree and a folder that does not exist with a semicolon; the
    // missing folder adds no result.
    ClapScanner scanner ({ root.getFullPathName() + ";" + (temp / "missing").getFullPathName() },
                         [&] (const juce::String& item, double fraction) { progress.add (item, fraction); });
    // Each run is given this many milliseconds, which is what ends the hanging module's run.
    scanner.setTimeout (8000);

    const auto start = juce::Time::getMillisecondCounter();
    const auto result = scanner.scan ({});
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    ASSERT_EQ (result.status, completed);
    EXPECT_EQ (result.format, zarvo::PluginFormat::Type::CLAP);
    ASSERT_EQ (result.fileResults.size(), 6u);
    // The wide bound only catches a hang that the time-out failed to end.
    EXPECT_LT (elapsed, 120000u);

    // Files of a folder come before those of the folders inside it.
    const auto depthOf = [&] (const FileScanResult& r)
    {
        // Depth is the number of slashes in the path after root, with a linked file first
        // resolved: root/Good.clap gives 1 and root/deeper/nested/Hang.clap gives 3.
        const auto real = r.getFile().getLinkedTarget().getFullPathName();
        return real.substring (root.getFullPathName().length()).retainCharacters ("/").length();
    };

    for (size_t i = 1; i < result.fileResults.size(); ++i)
        EXPECT_LE (depthOf (result.fileResults[i - 1]), depthOf (result.fileResults[i]));

    // A folder reached through a link is walked under whichever name came first.
    const auto resultFor = [&] (const juce::File& file) -> const FileScanResult*
    {
        // Matches by file name only, as a module inside a linked folder may be reported under the
        // link's path.
        for (const auto& r : result.fileResults)
            if (r.getFile().getFileName() == file.getFileName())
                return &r;

        return nullptr;
    };

    struct Expected
    {
        juce::File file;
        int32_t status;
        juce::String messageStart;
        size_t numPlugins;
    };

    // The empty module's answer is a plugins document with no entries; a failure's message holds
    // the scanner program's exit code and its output.
    const Expected expected[] = {
        { good, scanned, "<?xml", 6 },
        { upper, scanned, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<plugins/>", 0 },
        { bogus, failed, "Scan failed with exit code 2:\nFailed to load CLAP module ", 0 },
        { refusing, failed, "Scan failed with exit code 2:\nCLAP module refused to initialise: ", 0 },
        { crashing, failed, "Scan failed with exit code 139: killed by signal 11 (SIGSEGV)\n", 0 },
        { hanging, timedOut, "Scan timed out", 0 },
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.file.getFileName());
        const auto* r = resultFor (e.file);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->getStatus(), e.status);
        EXPECT_TRUE (r->getMessage().startsWith (e.messageStart)) << r->getMessage();
        EXPECT_EQ (r->getDescriptions().size(), e.numPlugins);
        // The duration is only checked for not being negative.
        EXPECT_GE (r->getDuration().inMilliseconds(), 0);
    }

    // The answer read back: every description is a CLAP one of the scanned file.
    const auto* goodResult = findResult (result, good);
    ASSERT_NE (goodResult, nullptr);
    const auto descriptions = goodResult->getDescriptions();
    // The descriptions come back through the scanner's XML answer in the factory's order, so the
    // indexes match the probe test's rows.
    EXPECT_EQ (descriptions[0].name, "Zarvo Clap Synth");
    EXPECT_EQ (descriptions[0].uniqueId, 658136048);
    EXPECT_TRUE (descriptions[0].isInstrument);
    EXPECT_EQ (descriptions[0].category, "Instrument");
    EXPECT_EQ (descriptions[0].version, "1.2.3");
    EXPECT_EQ (descriptions[0].manufacturerName, "Clap Fixture Works");
    // Special characters and markup survive the trip through the XML answer.
    EXPECT_EQ (descriptions[3].name, juce::String::fromUTF8 ("\xc3\x9c" "ber <Klang> & \"\xce\xa9\" \xe9\x9f\xb3"));
    EXPECT_EQ (descriptions[3].descriptiveName, "Tab\tand <b>bold</b> & 'quotes'");
    // The descriptor with empty texts still comes back as an entry with an empty name.
    EXPECT_EQ (descriptions[5].name, "");

    for (const auto& d : descriptions)
    {
        EXPECT_EQ (d.pluginFormatName, "CLAP");
        EXPECT_EQ (d.fileOrIdentifier, good.getFullPathName());
    }

    // Progress names each file before its run and counts the finished ones.
    ASSERT_EQ (progress.reports.size(), 6u);

    // One report per file, made before its run, so the fraction is the share already finished: 0/6
    // for the first file up to 5/6 for the last.
    for (size_t i = 0; i < progress.reports.size(); ++i)
    {
        EXPECT_EQ (progress.reports[i].first, result.fileResults[i].getFile().getFileName());
        EXPECT_DOUBLE_EQ (progress.reports[i].second, (double) i / 6.0);
    }

    // Six files are scanned; the hanging one is logged as a time-out, while bogus, refusing and
    // crashing are the three logged failures.
    EXPECT_EQ (log.countContaining ("ClapScanner: Scanning file: "), 6);
    EXPECT_EQ (log.countContaining ("ClapScanner: Timeout scanning file: "), 1);
    EXPECT_EQ (log.countContaining ("ClapScanner: Failed to scan "), 3);
}

TEST (ClapScanner, NothingToScanGivesAnEmptyCompletedResult)
{
    zarvo::test::TemporaryFolder temp;
    (temp / "empty").createDirectory();

    // No search path, a missing folder and an empty folder all complete with no file results.
    for (const auto& searchPath : { juce::FileSearchPath(), juce::FileSearchPath ((temp / "missing").getFullPathName()),
                                    juce::FileSearchPath ((temp / "empty").getFullPathName()) })
    {
        ClapScanner scanner (searchPath, {});
        const auto result = scanner.scan ({});
        EXPECT_EQ (result.status, completed);
        EXPECT_EQ (result.format, zarvo::PluginFormat::Type::CLAP);
        EXPECT_TRUE (result.fileResults.empty());
    }
}

TEST (ClapScanner, GivenFilesAreScannedInTheirOrder)
{
    zarvo::test::TemporaryFolder temp;
    // Given out of name order, and the second lies outside the search path; only the given files
    // are scanned, in the given order.
    const auto second = place ("empty", temp / "b/Second.clap");
    const auto first = place ("nullsecond", temp / "a/First.clap");
    const juce::File files[] = { second, first };

    ClapScanner scanner ({ (temp / "a").getFullPathName() }, {});
    const auto result = scanner.scan (files);

    ASSERT_EQ (result.fileResults.size(), 2u);
    EXPECT_EQ (result.fileResults[0].getFile(), second);
    EXPECT_EQ (result.fileResults[1].getFile(), first);
    // nullsecond still gives one description, as in the probe test.
    EXPECT_EQ (result.fileResults[1].getDescriptions().size(), 1u);
}

TEST (ClapScanner, CancelEndsTheScanWithoutAResult)
{
    zarvo::test::TemporaryFolder temp;
    zarvo::test::LogCapture log;
    const auto hanging = place ("hang", temp / "Hang.clap");
    place ("multi", temp / "Good.clap");

    {
        // Before the walk: no folder is listed and no program runs.
        Progress progress;
        ClapScanner scanner ({ temp.getFolder().getFullPathName() }, [&] (const juce::String& i, double f) { progress.add (i, f); });
        // A cancel before scan makes it return at once, with no result and not even a progress
        // report.
        scanner.cancel();
        const auto result = scanner.scan ({});
        EXPECT_EQ (result.status, cancelled);
        EXPECT_TRUE (result.fileResults.empty());
        EXPECT_TRUE (progress.reports.empty());
    }

    {
        // During the last file: its run is killed and the scan is cancelled, not completed
        // with a failure of that file. The time-out is far away, so only the cancel ends it.
        ClapScanner* running = nullptr;
        std::thread canceller;
        // Progress is reported before the hanging file's run starts, so the canceller thread
        // starts then and cancels 300 ms later, while the run is going.
        ClapScanner scanner ({}, [&] (const juce::String&, double)
                                 {
                                     canceller = std::thread ([&] { juce::Thread::sleep (300); running->cancel(); });
                                 });
        // running must be set before scan, because scan calls the callback that uses it.
        running = &scanner;
        scanner.setTimeout (600000);

        const juce::File files[] = { hanging };
        const auto start = juce::Time::getMillisecondCounter();
        const auto result = scanner.scan (files);
        // Joined before the checks, as the thread holds references to the scanner and to running.
        canceller.join();

        EXPECT_EQ (result.status, cancelled);
        EXPECT_TRUE (result.fileResults.empty());
        // Ten minutes of time-out against a one-minute bound: only the cancel can have ended the
        // run.
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 60000u);
        // A run killed by cancel is not logged as a failed scan.
        EXPECT_EQ (log.countContaining ("ClapScanner: Failed to scan "), 0);
    }
}

TEST (ClapScanner, AFolderThatCannotBeListedIsAnErrorAndKeepsThePluginsListedFromIt)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    zarvo::test::TemporaryFolder temp;
    const auto root = temp / "plugins";
    const auto good = place ("multi", root.getChildFile ("Good.clap"));
    const auto locked = root.getChildFile ("locked");
    const auto hidden = place ("empty", locked.getChildFile ("Hidden.clap"));
    const auto lockedBelow = root.getChildFile ("open/locked-below");
    const auto hiddenBelow = place ("empty", lockedBelow.getChildFile ("deeper/Below.clap"));
    const auto searchFolder = temp / "locked-search-folder";
    ASSERT_TRUE (searchFolder.createDirectory().wasOk());

    // Mode 0 takes every permission from two folders in the tree and from a search folder.
    for (const auto& folder : { locked, lockedBelow, searchFolder })
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0), 0);

    // Root reads any folder: the scan runs on a thread that the permissions hold.
    ScanResult result;
    // The scan's result is only checked once dropped is empty.
    const auto dropped = zarvo::test::runWithoutAccessOverride ([&]
    {
        ClapScanner scanner ({ root.getFullPathName() + ";" + searchFolder.getFullPathName() + ";"
                               + (temp / "missing").getFullPathName() }, {});
        result = scanner.scan ({});
    });

    // Permissions are restored before any ASSERT can end the test, so the folders can be removed
    // afterwards.
    for (const auto& folder : { locked, lockedBelow, searchFolder })
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    ASSERT_EQ (dropped, "");
    ASSERT_EQ (result.status, completed);

    // Each folder that is there but cannot be listed is one error with the system's reason; a
    // missing search folder is just empty, and the plug-ins of the other folders are scanned.
    juce::StringArray unreadable;

    for (const auto& r : result.fileResults)
        if (r.getStatus() == static_cast<int32_t> (FileScanResult::Status::folderUnreadable))
            unreadable.add (r.getFile().getFullPathName() + ": " + r.getMessage());

    // Both lists are sorted case-sensitively, because the order of the error results is not under
    // test.
    unreadable.sort (false);
    juce::StringArray expectedUnreadable;

    // Three unreadable folders: the search folder itself, and locked and locked-below inside the
    // tree; the missing folder gives no entry.
    for (const auto& folder : { searchFolder, locked, lockedBelow })
        expectedUnreadable.add (folder.getFullPathName() + ": permission denied");

    expectedUnreadable.sort (false);
    EXPECT_EQ (unreadable, expectedUnreadable);
    ASSERT_NE (findResult (result, good), nullptr);
    EXPECT_EQ (findResult (result, good)->getStatus(), scanned);
    // hidden lies in an unreadable folder, so it has no result.
    EXPECT_EQ (findResult (result, hidden), nullptr);

    // The list holds plug-ins from the unreadable folders and one whose file is gone: only that
    // one is removed, and the report's errors name the folders with the reason.
    zarvo::PluginList list;
    const auto entry = [] (const juce::File& file, int uniqueId)
    {
        juce::PluginDescription description;
        description.name = file.getFileNameWithoutExtension();
        description.pluginFormatName = "CLAP";
        description.fileOrIdentifier = file.getFullPathName();
        description.uniqueId = uniqueId;
        description.version = "1.0";
        return zarvo::PluginInformation (description);
    };

    // Stored entries: two in unreadable folders and one whose file does not exist.
    zarvo::test::addStored (list, { entry (hidden, 11), entry (hiddenBelow, 12), entry (root.getChildFile ("Gone.clap"), 13) });

    // The report compares the stored list with this one scan result.
    const zarvo::ScanReport report (list, std::span<const ScanResult> (&result, 1));
    juce::StringArray removed;

    for (const auto& change : report.getChanges())
        if (const auto* r = std::get_if<zarvo::ScanReport::RemovedPlugin> (&change))
            removed.add (r->description.name);

    // Only Gone is removed; hidden and hiddenBelow stay because their folders could not be read.
    EXPECT_EQ (removed, juce::StringArray ("Gone"));

    juce::StringArray errors;

    for (const auto& error : report.getErrors())
        if (const auto* e = std::get_if<zarvo::ScanReport::ScanError> (&error))
            errors.add (e->result.getFile().getFileName() + " " + e->message);

    // Each error is file name plus message; the report's message reads differently from the scan
    // result's and ends with a full stop.
    EXPECT_TRUE (errors.contains ("locked Folder could not be read: permission denied.")) << errors.joinIntoString ("\n");
    EXPECT_TRUE (errors.contains ("locked-below Folder could not be read: permission denied.")) << errors.joinIntoString ("\n");
}
