/*
 * Checks that a ScanReport built from a PluginList and a batch of per-format ScanResults yields
 * the expected added, updated and removed changes and errors, and that its errors are written to a
 * log file as text blocks. The fixture tests fill the list through add, build the batch with
 * formatResult and the file helpers, construct the report, and compare summary strings and error
 * fields. One test applies the report's changes back to the list to see that entry options
 * survive. The log tests write into a temporary folder, one of them under a file size limit so
 * that the writes fail.
 */
#include "DataTestHelpers.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/ScanReport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
using Type = PluginFormat::Type;

// Wraps the file results as a completed scan of one format, stamped with the current time; the
// status goes in as an int32_t.
ScanResult formatResult (Type format, std::vector<FileScanResult> files)
{
    return { static_cast<int32_t> (ScanResult::Status::completed), juce::Time::getCurrentTime(), format, std::move (files) };
}

// The message "crashed" is what a test later reads back through the error's result.getMessage().
FileScanResult failedFile (const juce::String& path)   { return FileScanResult::failed (juce::File (path), juce::Time(), juce::RelativeTime(), "crashed"); }
// Takes no message argument; the report's own error text for a timed-out file is checked
// separately.
FileScanResult timedOutFile (const juce::String& path) { return FileScanResult::timedOut (juce::File (path), juce::Time(), juce::RelativeTime()); }

/** A compact picture of the changes: "+id", "~id:old>new", "-id". */
std::vector<std::string> summary (const ScanReport& report)
{
    std::vector<std::string> result;
    for (const auto& change : report.getChanges())
    {
        // Each change is one of three alternatives tried in turn; for example, an update of uid 1
        // from "1.0" to "1.0.0" becomes "~1:1.0>1.0.0".
        if (const auto* a = std::get_if<ScanReport::AddedPlugin> (&change))
            result.push_back ("+" + std::to_string (a->description.uniqueId));
        else if (const auto* u = std::get_if<ScanReport::UpdatedPlugin> (&change))
            result.push_back ("~" + std::to_string (u->description.uniqueId) + ":" + u->previousVersion.toStdString() + ">" + u->description.version.toStdString());
        else if (const auto* r = std::get_if<ScanReport::RemovedPlugin> (&change))
            result.push_back ("-" + std::to_string (r->description.uniqueId));
    }
    return result;
}

// Each test gets a fresh list; add goes through addScanned, so the entries stand as if an earlier
// scan had found them.
class ScanReportTest : public ::testing::Test
{
protected:
    PluginList list;

    void add (const juce::PluginDescription& d) { addScanned (list, { d }); }
};
} // namespace

// Only VST3 is scanned. Uid 1 is updated because "1.0" and "1.0.0" differ as text, uid 2 is gone
// from the scan, and uid 3 is the same. Uid 4 is CLAP and stays out of the report. Uid 9 is stored
// under another format but found as VST3 with the same id, so it is not added again. Uid 5 is the
// one new plugin, and the empty file adds neither a change nor an error.
TEST_F (ScanReportTest, ChangesAgainstTheList)
{
    add (makeDescription (1, "VST3", "1.0"));       // rescanned as 1.0.0: updated, by text
    add (makeDescription (2, "VST3", "2.0"));       // gone: removed
    add (makeDescription (3, "VST3", "3.0"));       // unchanged
    add (makeDescription (4, "CLAP", "1.0"));       // format not scanned: never reported
    add (makeDescription (9, "Kontakt", "1.0"));    // same id found as VST3: not added

    const std::vector batch { formatResult (Type::VST3, {
        scannedFile ("/v/a.vst3", { makeDescription (1, "VST3", "1.0.0"), makeDescription (3, "VST3", "3.0") }),
        scannedFile ("/v/b.vst3", { makeDescription (5, "VST3", "1.0"), makeDescription (9, "VST3", "1.0") }),
        scannedFile ("/v/empty.vst3", {}),
    }) };

    const ScanReport report (list, batch);
    // The expected order puts the update first, then the removal, then the addition, and
    // getChanges keeps that order.
    EXPECT_EQ (summary (report), (std::vector<std::string> { "~1:1.0>1.0.0", "-2", "+5" }));
    EXPECT_EQ (report.getNumAdded(), 1);
    EXPECT_EQ (report.getNumUpdated(), 1);
    EXPECT_EQ (report.getNumRemoved(), 1);
    EXPECT_TRUE (report.getErrors().empty());
}

// Uid 1 is a bundle that holds the timed-out module, uid 5 is that module, and uid 2 is the failed
// file itself: all three are kept. Uid 3 failed only in the CLAP scan, so the VST3 scan still
// removes it. Uid 4's file is missing from the CLAP results, and uid 6 is a plain folder around a
// failed file; both are removed.
TEST_F (ScanReportTest, FailedOrTimedOutFilesKeepTheirPlugins)
{
    add (makeDescription (1, "VST3", "1.0", "/v/Slow.vst3"));          // the bundle, its module timed out
    add (makeDescription (2, "VST3", "1.0", "/v/crash.vst3"));         // the file itself failed
    add (makeDescription (3, "VST3", "1.0", "/v/Gone.vst3"));          // its file is simply not there any more
    add (makeDescription (4, "CLAP", "1.0", "/c/x.clap"));             // a failed file of another format
    add (makeDescription (5, "VST3", "1.0", "/v/Slow.vst3/Contents/x86_64-linux/Slow.so"));
    add (makeDescription (6, "VST3", "1.0", "/v/Pack"));               // a plain folder that holds a failed file

    const std::vector batch {
        formatResult (Type::VST3, {
            timedOutFile ("/v/Slow.vst3/Contents/x86_64-linux/Slow.so"),
            failedFile ("/v/crash.vst3"),
            failedFile ("/v/Pack/broken.vst3"),
            FileScanResult::scanned (juce::File ("/v/ok.vst3"), juce::Time(), juce::RelativeTime(), "", {}),
        }),
        formatResult (Type::CLAP, { failedFile ("/v/Gone.vst3") }),
    };

    const ScanReport report (list, batch);
    EXPECT_EQ (summary (report), (std::vector<std::string> { "-3", "-4", "-6" }));

    const auto errors = report.getErrors();
    // Four errors: the three failing VST3 files plus the CLAP failure. The scanned file with no
    // plugins adds none.
    ASSERT_EQ (errors.size(), 4u);
    EXPECT_EQ (std::get<ScanReport::ScanError> (errors[0]).message, "File scan timed out.");
    EXPECT_EQ (std::get<ScanReport::ScanError> (errors[1]).message, "File failed to scan.");
    EXPECT_EQ (std::get<ScanReport::ScanError> (errors[1]).result.getMessage(), "crashed");

    // Applying the report keeps them with their entries and options.
    list.setHidden (1, true);
    // These options are set after the report was built, so applyChanges must keep them on entries
    // that the changes do not remove.
    list.setExcludedFromSync (2, true);
    ProductEntry entry;
    entry.uid = 2;
    entry.brand = "Acme";
    entry.status = ProductEntry::Status::upToDate;
    list.applyProductEntries (std::vector { entry });
    const auto syncedAt = list.find (2)->getLastSyncedTime();

    // The report removes only uids 3, 4 and 6, so uids 1, 2 and 5 must come through with their
    // state.
    list.applyChanges (report.getChanges());
    EXPECT_TRUE (list.find (1).has_value());
    EXPECT_TRUE (list.find (1)->isHidden());
    ASSERT_TRUE (list.find (2).has_value());
    EXPECT_TRUE (list.find (2)->isExcludedFromSync());
    EXPECT_EQ (list.find (2)->getProductEntry().brand, "Acme");
    EXPECT_EQ (list.find (2)->getProductEntry().status, ProductEntry::Status::upToDate);
    EXPECT_EQ (list.find (2)->getLastSyncedTime(), syncedAt);
    EXPECT_TRUE (list.find (5).has_value());
    EXPECT_FALSE (list.find (3).has_value());
}

// The list is empty, so every plugin found is an addition. Uid 1 appears as "1.2" and "1.10", and
// "1.10" is kept as the newer, so versions are not compared as plain text. With three equal
// versions of uid 2, the first file seen (e1) stays the existing one, and each later file is its
// own duplicate error.
TEST_F (ScanReportTest, DuplicatesKeepTheNewestVersion)
{
    const std::vector batch { formatResult (Type::VST3, {
        scannedFile ("/v/old.vst3", { makeDescription (1, "VST3", "1.2", "/v/old.vst3", "Dup") }),
        scannedFile ("/v/new.vst3", { makeDescription (1, "VST3", "1.10", "/v/new.vst3", "Dup") }),
        scannedFile ("/v/e1.vst3", { makeDescription (2, "VST3", "1.0", "/v/e1.vst3") }),
        scannedFile ("/v/e2.vst3", { makeDescription (2, "VST3", "1.0", "/v/e2.vst3") }),
        scannedFile ("/v/e3.vst3", { makeDescription (2, "VST3", "1.0", "/v/e3.vst3") }),
    }) };

    const ScanReport report (list, batch);
    const auto errors = report.getErrors();
    ASSERT_EQ (errors.size(), 3u);

    const auto& first = std::get<ScanReport::DuplicatePluginError> (errors[0]);
    EXPECT_EQ (first.name, "Dup");
    EXPECT_EQ (first.existing.file, "/v/new.vst3");
    EXPECT_EQ (first.existing.version, "1.10");
    EXPECT_EQ (first.existing.log, "log of /v/new.vst3");
    EXPECT_EQ (first.duplicate.file, "/v/old.vst3");

    // Both duplicates of uid 2 name e1 as the existing file, not the file before them.
    for (size_t i : { 1u, 2u })
        EXPECT_EQ (std::get<ScanReport::DuplicatePluginError> (errors[i]).existing.file, "/v/e1.vst3");
    EXPECT_EQ (std::get<ScanReport::DuplicatePluginError> (errors[2]).duplicate.file, "/v/e3.vst3");

    const auto changes = report.getChanges();
    ASSERT_EQ (changes.size(), 2u);
    // Two changes, one addition for each uid, and uid 1 is added in its newest version.
    EXPECT_EQ (std::get<ScanReport::AddedPlugin> (changes[0]).description.version, "1.10");
}

// When the same format is scanned twice in one batch, only the later VST3 result counts: uid 1
// becomes an update to 1.1, uid 2 is removed and uid 3 is added. The first scan's plugins are not
// duplicates of the second, and the empty CLAP scan in between removes nothing because the list
// has no CLAP entries.
TEST_F (ScanReportTest, FormatScannedTwiceIsNoDuplicateOfItself)
{
    add (makeDescription (1, "VST3", "1.0"));
    add (makeDescription (2, "VST3", "1.0"));

    const auto scan = [] (std::vector<juce::PluginDescription> found) {
        return formatResult (Type::VST3, { scannedFile ("/v/all.vst3", std::move (found)) });
    };

    const std::vector batch { scan ({ makeDescription (1, "VST3", "1.0"), makeDescription (2, "VST3", "1.0") }),
                              formatResult (Type::CLAP, {}),
                              scan ({ makeDescription (1, "VST3", "1.1"), makeDescription (3, "VST3", "1.0") }) };

    const ScanReport report (list, batch);
    EXPECT_TRUE (report.getErrors().empty());
    // The later scan of the format is the one that counts.
    EXPECT_EQ (summary (report), (std::vector<std::string> { "~1:1.0>1.1", "-2", "+3" }));
}

// writeToFile replaces what the file held, 100000 characters here, and ends each error with a line
// of 80 stars. A duplicate gives its name, both files with their versions, and both logs. A scan
// error gives its file path, with the result's message as the log.
TEST (ScanReportErrorLog, WritesBlocks)
{
    TemporaryFolder folder;
    const auto file = folder / "zarvo_error_log.txt";
    file.replaceWithText (std::string (100000, 'x'));     // earlier content is discarded

    std::vector<ScanReport::Error> errors;
    errors.emplace_back (ScanReport::DuplicatePluginError { "Dup", { "/a.vst3", "log a", "1.0" }, { "/b.vst3", "log b\nmore", "0.9" } });
    errors.emplace_back (ScanReport::ScanError { FileScanResult::failed (juce::File ("/c.clap"), juce::Time(), juce::RelativeTime(), "boom"), "File failed to scan." });

    ASSERT_TRUE (ScanReport::writeToFile (errors, file));

    const auto stars = std::string (80, '*');
    EXPECT_EQ (file.loadFileAsString().toStdString(),
               "Duplicate plugin found: Dup\nOriginal: /a.vst3 1.0\nDuplicate: /b.vst3 0.9\nOriginal Log:\nlog a\n"
               "Duplicate Log:\nlog b\nmore\n" + stars + "\n"
               "Error scanning file: /c.clap\nLog:\nboom\n" + stars + "\n");

    // An empty error list still succeeds and leaves the file empty.
    ASSERT_TRUE (ScanReport::writeToFile ({}, file));
    EXPECT_EQ (file.getSize(), 0);

    // A path whose parent folder does not exist makes the write return false.
    EXPECT_FALSE (ScanReport::writeToFile (errors, folder / "missing/log.txt"));
}

// 200 errors with 500-character messages come to far more than the 4096-byte limit. SIGXFSZ is
// ignored so that going over the limit makes the write fail instead of ending the process.
TEST (ScanReportErrorLog, ReportsFailedWrites)
{
    TemporaryFolder folder;
    const auto file = folder / "log.txt";

    std::vector<ScanReport::Error> errors;
    for (int i = 0; i < 200; ++i)
        errors.emplace_back (ScanReport::ScanError { FileScanResult::failed (juce::File ("/f" + juce::String (i)), juce::Time(), juce::RelativeTime(), juce::String::repeatedString ("e", 500)), "File failed to scan." });

    // A file size limit makes the writes fail the way a full disk does.
    std::signal (SIGXFSZ, SIG_IGN);
    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    small.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const bool written = ScanReport::writeToFile (errors, file);

    // The limit is restored before the expectation, so a failed check does not leave the smaller
    // limit on the rest of the run.
    setrlimit (RLIMIT_FSIZE, &original);
    EXPECT_FALSE (written);
}
