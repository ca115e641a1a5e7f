// Scans of folders the scan cannot wholly see, of links that lead nowhere and of plug-ins that
// moved, through the real scanners, the real scanner program and real plug-ins; each for both
// formats that the scanner program scans.

#include "zarvo/data/PluginList.h"
#include "zarvo/data/ScanReport.h"
#include "zarvo/scanner/ClapScanner.h"
#include "zarvo/scanner/ScanQueue.h"
#include "zarvo/scanner/VSTScanner.h"

#include "ScanTestHelpers.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"
#include "support/WithoutAccessOverride.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zarvo;
using Type = PluginFormat::Type;
using Status = FileScanResult::Status;

namespace
{

// A fixture plug-in, with its format and the extension its copies are given.
struct RealPlugin
{
    Type format;
    juce::String extension;
    juce::File source;
};

/** A real plug-in of each format the scanner program loads. */
std::vector<RealPlugin> realPlugins()
{
    // Every test loops over both entries, running the same steps once for VST3 and once for CLAP.
    return { { Type::VST3, ".vst3", test::getJuceDelayBundle() },
             { Type::CLAP, ".clap", juce::File (ZARVO_TEST_CLAP_FIXTURES_DIR).getChildFile ("multi.clap") } };
}

/** The scan the window program makes of the format. */
ScanResult scan (Type format, const juce::FileSearchPath& path, std::vector<juce::File> files = {})
{
    // Builds the default scanner with no progress callback and runs it once. The tests call this
    // with an empty file list to scan the whole path.
    return ScanQueue::makeDefaultScanner (format, path, {})->scan (files);
}

/** As above, on a thread that the file permissions hold although the tests run as root. */
ScanResult scanWithoutAccessOverride (Type format, const juce::FileSearchPath& path, std::vector<juce::File> files = {})
{
    ScanResult result;
    // Root reads the locked folders regardless of their mode, so the scan runs inside
    // runWithoutAccessOverride. The text it returns must be empty, yet the result is returned
    // either way.
    const auto dropped = test::runWithoutAccessOverride ([&] { result = scan (format, path, files); });
    EXPECT_EQ (dropped, "");
    return result;
}

/** A folder's mode for the life of this object; open again afterwards. */
class ScopedMode final
{
public:
    ScopedMode (juce::File folderToChange, mode_t mode) : folder (std::move (folderToChange))
    {
        // A failed chmod is only an EXPECT, so the test carries on with the folder's mode
        // unchanged.
        EXPECT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), mode), 0);
    }

    // Sets 0755 whatever the mode was before, so later steps and cleanup can enter the folder
    // again.
    ~ScopedMode()
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

private:
    juce::File folder;
};

void link (const juce::String& target, const juce::File& linkFile)
{
    // The target is stored as given and never checked, so links to missing paths or to themselves
    // can be made.
    ASSERT_EQ (::symlink (target.toRawUTF8(), linkFile.getFullPathName().toRawUTF8()), 0) << linkFile.getFullPathName();
}

/** Each file result as "<path below root>: <status> <message>", sorted. */
juce::StringArray describeResults (const ScanResult& result, const juce::File& root)
{
    juce::StringArray lines;

    for (const auto& fileResult : result.fileResults)
    {
        const auto status = fileResult.getStatus();
        // Any status other than scanned appears as its integer followed by the message. A scanned
        // file reads, for example, "open/Good.vst3: scanned".
        lines.add (fileResult.getFile().getRelativePathFrom (root) + ": "
                   + (status == (int32_t) Status::scanned ? juce::String ("scanned")
                                                          : juce::String (status) + " " + fileResult.getMessage()));
    }

    // The false argument makes the sort case-sensitive, so expected lists must be written in that
    // order.
    lines.sort (false);
    return lines;
}

/** A list whose plug-ins lie at the files, with ids from 11 on, as an earlier scan stored them. */
void listPlugins (PluginList& list, Type format, std::initializer_list<juce::File> files)
{
    std::vector<ScanReport::Change> added;
    // Ids start at 11 and rise by one per file, in the order the files are given.
    int32_t uniqueId = 11;

    for (const auto& file : files)
    {
        juce::PluginDescription description;
        description.name = file.getFileNameWithoutExtension();
        description.pluginFormatName = PluginFormat::toString (format);
        description.fileOrIdentifier = file.getFullPathName();
        description.uniqueId = uniqueId++;
        description.version = "1.0";
        added.push_back (ScanReport::AddedPlugin { description });
    }

    list.applyChanges (added);
}

juce::StringArray removedNames (const ScanReport& report)
{
    juce::StringArray names;

    // Only RemovedPlugin changes are collected; any other kind of change is skipped.
    for (const auto& change : report.changesRef())
        if (const auto* removed = std::get_if<ScanReport::RemovedPlugin> (&change))
            names.add (removed->description.name);

    return names;
}

/** Each scan error as "<path below root> <message>". */
juce::StringArray errorLines (const ScanReport& report, const juce::File& root)
{
    juce::StringArray lines;

    // Only ScanError entries are listed; other kinds of error in the report are left out.
    for (const auto& error : report.errorsRef())
        if (const auto* scanError = std::get_if<ScanReport::ScanError> (&error))
            lines.add (scanError->result.getFile().getRelativePathFrom (root) + " " + scanError->message);

    return lines;
}

class FolderScanTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The scans run the scanner program, so after each test no process may still mention the
        // temporary folder.
        EXPECT_TRUE (test::waitUntilNoProcessMentions (temp.getFolder().getFullPathName()));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    test::TemporaryFolder temp;
    // Members are initialised in declaration order, so temp already exists when root is taken from
    // it.
    const juce::File root = temp / "plugins";
};

} // namespace

// As after "chmod -R 644" on a plug-in folder: it can be listed, but nothing in it examined.
TEST_F (FolderScanTest, AFolderThatCanBeListedButNotEnteredIsAnErrorAndKeepsEveryPluginUnderIt)
{
    for (const auto& plugin : realPlugins())
    {
        SCOPED_TRACE (PluginFormat::toString (plugin.format).toStdString());
        const auto base = root.getChildFile (PluginFormat::toString (plugin.format));
        const auto listOnly = base.getChildFile ("listOnly");
        const auto direct = listOnly.getChildFile ("Direct" + plugin.extension);
        const auto below = listOnly.getChildFile ("sub/Below" + plugin.extension);
        // Linked lies in an open folder but points at Direct inside the folder that gets locked.
        const auto linked = base.getChildFile ("open/Linked" + plugin.extension);

        ASSERT_TRUE (test::copyPluginTo (plugin.source, base.getChildFile ("open/Good" + plugin.extension)));
        ASSERT_TRUE (test::copyPluginTo (plugin.source, direct));
        ASSERT_TRUE (test::copyPluginTo (plugin.source, below));
        link (direct.getFullPathName(), linked);

        ScanResult result;

        {
            // Mode 0644 removes the execute bit, so the folder can be listed but its entries
            // cannot be reached. The mode is restored when this block ends, before any assertion
            // runs.
            const ScopedMode locked (listOnly, 0644);
            result = scanWithoutAccessOverride (plugin.format, juce::FileSearchPath (base.getFullPathName()));
        }

        // The folder is one error and nothing in it is run; so is the link whose target is in it.
        ASSERT_EQ (result.status, (int32_t) ScanResult::Status::completed);
        // Neither Direct nor sub/Below gets a result; the unreadable folder stands as one entry
        // for everything under it.
        EXPECT_EQ (describeResults (result, base),
                   (juce::StringArray { "listOnly: 4 permission denied", "open/Good" + plugin.extension + ": scanned",
                                        "open/Linked" + plugin.extension + ": 4 permission denied" }));

        PluginList list;
        // Gone was never created, so it alone is removed. The three plug-ins under or through the
        // locked folder must stay listed.
        listPlugins (list, plugin.format, { direct, below, linked, base.getChildFile ("open/Gone" + plugin.extension) });
        const ScanReport report (list, std::span<const ScanResult> (&result, 1));

        EXPECT_EQ (removedNames (report), juce::StringArray ("Gone"));
        const auto errors = errorLines (report, base);
        // Uses contains rather than equality, so the report may hold more error lines than these.
        EXPECT_TRUE (errors.contains ("listOnly Folder could not be read: permission denied.")) << errors.joinIntoString ("\n");
        EXPECT_TRUE (errors.contains ("open/Linked" + plugin.extension + " Folder could not be read: permission denied."))
            << errors.joinIntoString ("\n");
    }
}

TEST_F (FolderScanTest, ALinkThatLeadsNowhereIsNotFoundAndNotTriedAgain)
{
    for (const auto& plugin : realPlugins())
    {
        SCOPED_TRACE (PluginFormat::toString (plugin.format).toStdString());
        const auto base = root.getChildFile (PluginFormat::toString (plugin.format));
        const auto dangling = base.getChildFile ("Dangling" + plugin.extension);
        const auto loop = base.getChildFile ("Loop" + plugin.extension);

        ASSERT_TRUE (test::copyPluginTo (plugin.source, base.getChildFile ("Good" + plugin.extension)));
        link (base.getChildFile ("nothing").getFullPathName(), dangling);
        // A link that names itself, so resolving it never ends and the system reports a loop.
        link (loop.getFullPathName(), loop);

        // Captures log output during the scan so the check below can count retry messages.
        const test::LogCapture log;
        const auto result = scan (plugin.format, juce::FileSearchPath (base.getFullPathName()));

        // Both links get status 1, and only the system's message tells the missing target apart
        // from the loop.
        EXPECT_EQ (describeResults (result, base),
                   (juce::StringArray { "Dangling" + plugin.extension + ": 1 File not found: no such file or directory",
                                        "Good" + plugin.extension + ": scanned",
                                        "Loop" + plugin.extension + ": 1 File not found: too many levels of symbolic links" }));
        // A file that was not found must not be scanned again.
        EXPECT_EQ (log.countContaining ("Retrying"), 0);

        PluginList list;
        listPlugins (list, plugin.format, { dangling });
        const ScanReport report (list, std::span<const ScanResult> (&result, 1));

        // The stored plug-in at the dangling link is removed. Both links also appear as report
        // errors, with a shorter message than their file results carry.
        EXPECT_EQ (removedNames (report), juce::StringArray ("Dangling"));
        EXPECT_EQ (errorLines (report, base), (juce::StringArray { "Dangling" + plugin.extension + " File not found.",
                                                                   "Loop" + plugin.extension + " File not found." }));
    }
}

// The scanner program ends with exit code 1 when it cannot reach the file it is given, and says
// why on its standard error.
TEST_F (FolderScanTest, TheScannerProgramsOwnReasonIsInTheLogOfAFailedFile)
{
    for (const auto& plugin : realPlugins())
    {
        SCOPED_TRACE (PluginFormat::toString (plugin.format).toStdString());
        const auto listOnly = root.getChildFile (PluginFormat::toString (plugin.format));
        const auto file = listOnly.getChildFile ("Plugin" + plugin.extension);
        ASSERT_TRUE (test::copyPluginTo (plugin.source, file));

        ScanResult result;

        {
            const ScopedMode locked (listOnly, 0644);
            // An empty search path with an explicit file list, so only that one file is scanned.
            result = scanWithoutAccessOverride (plugin.format, {}, { file });
        }

        ASSERT_EQ (result.fileResults.size(), 1u);
        const auto& failed = result.fileResults.front();
        EXPECT_EQ (failed.getStatus(), (int32_t) Status::failed);
        // The message holds the exit code and the program's standard error word for word, each
        // part ending in a newline.
        EXPECT_EQ (failed.getMessage(), "Scan failed with exit code 1:\nStandard error:\nCould not find file: "
                                            + file.getFullPathName() + "\n");

        // The saved error log says it too.
        const auto errorLog = temp / "errors.log";
        // The errors of a report built against an empty list are written to the file. In that file
        // the same text follows "Log:\n".
        ASSERT_TRUE (ScanReport::writeToFile (ScanReport (PluginList(), std::span<const ScanResult> (&result, 1)).getErrors(),
                                              errorLog));
        EXPECT_TRUE (errorLog.loadFileAsString().contains ("Log:\nScan failed with exit code 1:\nStandard error:\nCould not find file: "
                                                           + file.getFullPathName() + "\n"));
    }
}

TEST_F (FolderScanTest, APluginFoundElsewhereTakesItsNewPlaceAndCategoryWithoutAChange)
{
    for (const auto& plugin : realPlugins())
    {
        SCOPED_TRACE (PluginFormat::toString (plugin.format).toStdString());
        const auto base = root.getChildFile (PluginFormat::toString (plugin.format));
        const auto before = base.getChildFile ("old/Plugin" + plugin.extension);
        const auto after = base.getChildFile ("new/Plugin" + plugin.extension);
        juce::FileSearchPath path;
        path.add (base.getChildFile ("old"));
        path.add (base.getChildFile ("new"));
        ASSERT_TRUE (test::copyPluginTo (plugin.source, before));

        // Stored by an earlier scan, with the category an older reading gave: "Fx" for "Effect".
        const auto first = scan (plugin.format, path);
        PluginList list;
        const ScanReport found (list, std::span<const ScanResult> (&first, 1));
        ASSERT_GT (found.getNumAdded(), 0);
        std::vector<ScanReport::Change> stored;
        juce::StringArray categories;

        for (const auto& change : found.changesRef())
        {
            // Against an empty list every change is expected to be an AddedPlugin; std::get throws
            // bad_variant_access for any other kind.
            auto description = std::get<ScanReport::AddedPlugin> (change).description;
            categories.add (description.category);
            // Renaming "Effect" to "Fx" makes each stored category differ from what a scan reads,
            // so the next scan's handling of it can be checked.
            description.category = description.category.replace ("Effect", "Fx");
            stored.push_back (ScanReport::AddedPlugin { description });
        }

        // Ensures the rename above really changed at least one category; otherwise the later
        // category check would prove nothing.
        ASSERT_TRUE (categories.joinIntoString ("|").contains ("Effect")) << categories.joinIntoString (", ");
        list.applyChanges (stored);

        // Moves the old folder to new, so the plug-in is now found only through the second search
        // path entry.
        ASSERT_TRUE (before.getParentDirectory().moveFileTo (after.getParentDirectory()));
        const auto second = scan (plugin.format, path);
        const ScanReport moved (list, std::span<const ScanResult> (&second, 1));

        // The move and the category difference produce no change and no error, yet applyScanReport
        // still updates the path and category, as the loop below checks.
        EXPECT_TRUE (moved.changesRef().empty());
        EXPECT_TRUE (errorLines (moved, base).isEmpty());
        list.applyScanReport (moved);

        ASSERT_EQ (list.size(), (int) categories.size());

        // Compares by index, relying on the list keeping the order in which the first scan
        // reported the plug-ins.
        for (int i = 0; i < list.size(); ++i)
        {
            const auto& description = list.getPluginAt (i).getDescription();
            EXPECT_EQ (description.fileOrIdentifier, after.getFullPathName()) << description.name;
            EXPECT_EQ (description.category, categories[i]) << description.name;
        }

        // Its new folder cannot be entered: the plug-in stays, and the folder is the error.
        ScanResult third;

        {
            // Locking new makes the plug-in unreachable. It must still be kept, and the folder
            // reported as the error.
            const ScopedMode locked (after.getParentDirectory(), 0644);
            third = scanWithoutAccessOverride (plugin.format, path);
        }

        const ScanReport hidden (list, std::span<const ScanResult> (&third, 1));
        EXPECT_TRUE (hidden.changesRef().empty()) << removedNames (hidden).joinIntoString (", ");
        EXPECT_EQ (errorLines (hidden, base), juce::StringArray ("new Folder could not be read: permission denied."));
    }
}

// A scanner program (here a script standing in for one) that answers with a plug-in of another
// format than the one asked for gives no plug-in of that file.
TEST_F (FolderScanTest, AnAnswerNamingAnotherFormatIsAnErrorOfTheFile)
{
    struct Case { Type format; juce::String named; Status status; };
    // Each case pairs the format scanned with the format the answer names; only a matching name is
    // expected to scan.
    const Case cases[] = {
        { Type::CLAP, "VST3", Status::failed },
        { Type::VST3, "CLAP", Status::failed },
        { Type::VST3, "Kontakt", Status::failed },
        { Type::CLAP, "LV2", Status::failed },
        { Type::CLAP, "CLAP", Status::scanned },
        { Type::VST3, "VST3", Status::scanned },
    };

    for (const auto& plugin : realPlugins())
    {
        for (const auto& c : cases)
        {
            // Cases for the other format are skipped, so each plug-in runs three cases.
            if (c.format != plugin.format)
                continue;

            SCOPED_TRACE ((PluginFormat::toString (c.format) + " answered as " + c.named).toStdString());
            // Each case gets its own folder, so no case's file lies in another case's search path.
            const auto base = root.getChildFile (PluginFormat::toString (c.format) + "-" + c.named);
            const auto file = base.getChildFile ("Plugin" + plugin.extension);
            ASSERT_TRUE (test::copyPluginTo (plugin.source, file));

            const auto program = temp / ("answers-" + c.named);
            // The script ignores its arguments and prints one XML answer whose PLUGIN format
            // attribute is c.named. It is written without Unicode header bytes and with "\n" line
            // endings, so /bin/sh can read the shebang line.
            ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\nprintf '%s\\n' '<?xml version=\"1.0\" encoding=\"UTF-8\"?>' "
                                                  "'<plugins><PLUGIN name=\"Impostor\" format=\"" + c.named
                                                  + "\" uniqueId=\"1a\" version=\"1.0\"/></plugins>'\n",
                                                  false, false, "\n"));
            // The execute bit lets the scanner run the script as its program.
            ASSERT_EQ (::chmod (program.getFullPathName().toRawUTF8(), 0755), 0);

            const juce::FileSearchPath path (base.getFullPathName());
            // makeFileScanner with the script's path replaces the scanner program for this one
            // scanner only.
            const auto result = c.format == Type::CLAP
                                    ? ClapScanner (path, {}, ClapScanner::makeFileScanner (program.getFullPathName())).scan ({})
                                    : VSTScanner (path, {}, VSTScanner::makeFileScanner (program.getFullPathName())).scan ({});

            ASSERT_EQ (result.fileResults.size(), 1u);
            const auto& fileResult = result.fileResults.front();
            EXPECT_EQ (fileResult.getStatus(), (int32_t) c.status) << fileResult.getMessage();

            if (c.status == Status::failed)
            {
                EXPECT_TRUE (fileResult.getDescriptions().empty());
                // Only the start of the message is checked: both format names followed by a colon
                // and a newline.
                EXPECT_TRUE (fileResult.getMessage().startsWith ("The answer names a plug-in of another format (" + c.named + ") where "
                                                                 + PluginFormat::toString (c.format) + " was asked for:\n"))
                    << fileResult.getMessage();
            }
            else
            {
                ASSERT_EQ (fileResult.getDescriptions().size(), 1u);
                EXPECT_EQ (fileResult.getDescriptions().front().pluginFormatName, PluginFormat::toString (c.format));
            }
        }
    }
}
