/*
 * Exercises PathListComponent through a fixture that builds a temporary folder tree, starts the
 * list at a,b,c and records every onChange report and every validator call as folder names.
 * Choosers are scripted: a test opens one through a button or addPath, then answers it. Clicks,
 * answers and drops take effect through the message loop, so the helpers run messages after
 * acting. The tests pin down when changes are reported (including repeated reports), where new
 * folders land, how drops are filtered and ordered, and that nothing arrives once the list is
 * destroyed.
 */
#include "zarvo/ui/settings/PathListComponent.h"

#include "support/ScriptedChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

using zarvo::PathListComponent;
using zarvo::test::ScriptedChoosers;
using zarvo::test::TemporaryFolder;
using namespace zarvo::test;

namespace
{
/** A path list of folders a, b, c, with every change and validator call recorded. */
class PathListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Six plain folders plus "refused", which the validator below turns down; d, e and f are
        // spares for adding, changing and dropping.
        for (auto name : { "a", "b", "c", "d", "e", "f", "refused" })
            ASSERT_TRUE ((folder / name).createDirectory().wasOk());

        // A plain file, so a drop can include a path that exists but is not a folder.
        ASSERT_TRUE ((folder / "file.txt").replaceWithText ("not a folder"));

        list.setSize (400, 300);
        // Set before the callbacks are installed, so the starting path produces no recorded change
        // or validation.
        list.setPath (pathOf ({ "a", "b", "c" }));
        // Records each candidate's name in call order and accepts everything but "refused"; the
        // tests compare this order to see which dropped entries reached the validator.
        list.setFolderValidator ([this] (const juce::File& candidate)
        {
            validated.add (candidate.getFileName());
            return candidate.getFileName() != "refused";
        });
        // Each report is stored as comma-joined names, e.g. "a,e,b,c,d", so a whole sequence of
        // reports compares as one StringArray.
        list.setOnChange ([this] (const juce::FileSearchPath& path) { changes.add (namesOf (path)); });
    }

    // Builds a path from the named children of the temporary folder, in the given order.
    juce::FileSearchPath pathOf (std::initializer_list<const char*> names) const
    {
        juce::FileSearchPath path;

        for (auto name : names)
            path.add (folder / name);

        return path;
    }

    static juce::String namesOf (const juce::FileSearchPath& path)
    {
        juce::StringArray names;

        for (int i = 0; i < path.getNumPaths(); ++i)
            names.add (path[i].getFileName());

        return names.joinIntoString (",");
    }

    juce::String shown() const { return namesOf (list.getPath()); }

    void select (int row) { find<juce::ListBox> (list)->selectRow (row); }

    // Returns false at once when clickButton cannot press the button (a disabled one, for
    // example); otherwise waits up to 2000 for a new change report or a new chooser request,
    // whichever the button leads to.
    bool click (const juce::String& text)
    {
        const auto before = changes.size();
        const auto openBefore = choosers.getRequests().size();

        if (! clickButton (list, text))
            return false;

        // The click arrives in a message; it has arrived once it changed or asked something.
        return runMessagesUntil ([&] { return changes.size() > before || choosers.getRequests().size() > openBefore; }, 2000);
    }

    /** Answers the open chooser and lets the answer arrive. */
    void answer (const juce::File& chosen)
    {
        ASSERT_TRUE (choosers.answer (chosen));
        // Lets the answer arrive through the message loop before the test checks the path.
        runMessagesFor (20);
    }

    /** The y of a drop onto `row` (rows are 22 high below the list's top at 2). */
    static int dropY (int row) { return 2 + row * 22 + 5; }

    // Declared first, so JUCE's GUI support exists before the component below is built and
    // outlives it, since members are destroyed in reverse order.
    const juce::ScopedJuceInitialiser_GUI gui;
    TemporaryFolder folder;
    ScriptedChoosers choosers;
    PathListComponent list;
    juce::StringArray changes, validated;
};
} // namespace

TEST_F (PathListTest, SettingTheSamePathAgainReportsNothing)
{
    // Equal to the current path, so onChange stays silent; the single-folder path that follows
    // differs and is reported once.
    list.setPath (pathOf ({ "a", "b", "c" }));
    EXPECT_TRUE (changes.isEmpty());

    list.setPath (pathOf ({ "c" }));
    EXPECT_EQ (changes, juce::StringArray { "c" });
}

TEST_F (PathListTest, AddAppendsWithoutSelectionAndInsertsBeforeTheSelectedRow)
{
    // clickButton fails on disabled buttons, so these show that - and change... need a selected
    // row.
    EXPECT_FALSE (clickButton (list, "-")) << "nothing selected: only + is enabled";
    EXPECT_FALSE (clickButton (list, "change..."));

    ASSERT_TRUE (click ("+"));
    ASSERT_EQ (choosers.getRequests().size(), 1u);
    EXPECT_EQ (choosers.getRequests()[0].title, "Add a folder...");
    // With no default browse target, the chooser opens at the path's first folder.
    EXPECT_EQ (choosers.getRequests()[0].start, folder / "a");
    answer (folder / "d");
    EXPECT_EQ (shown(), "a,b,c,d");

    // Row 1 holds b, so the new folder e goes in before it, giving a,e,b,c,d.
    select (1);
    list.addPath();
    answer (folder / "e");
    EXPECT_EQ (shown(), "a,e,b,c,d");
    EXPECT_EQ (changes, (juce::StringArray { "a,b,c,d", "a,e,b,c,d" }));
    EXPECT_EQ (validated, (juce::StringArray { "d", "e" }));
}

TEST_F (PathListTest, TheAddChooserStartsAtTheDefaultTargetTheFirstFolderOrTheWorkingFolder)
{
    list.setDefaultBrowseTarget (folder / "f");
    list.addPath();
    EXPECT_EQ (choosers.getRequests().back().start, folder / "f");

    list.setDefaultBrowseTarget ({});
    list.addPath();
    EXPECT_EQ (choosers.getRequests().back().start, folder / "a");

    list.setPath ({});
    list.addPath();
    EXPECT_EQ (choosers.getRequests().back().start, juce::File::getCurrentWorkingDirectory());
}

TEST_F (PathListTest, ACancelledOrRefusedFolderChangesNothing)
{
    list.addPath();
    // An empty File stands for a cancelled chooser and never reaches the validator; "refused" does
    // reach it and is then left out without a change report.
    answer ({});
    list.addPath();
    answer (folder / "refused");

    EXPECT_EQ (shown(), "a,b,c");
    EXPECT_TRUE (changes.isEmpty());
    EXPECT_EQ (validated, juce::StringArray { "refused" });
}

TEST_F (PathListTest, RemoveReportsTwiceWithTheSamePath)
{
    select (1);
    // Removing b reports the new path a,c twice, so listeners must tolerate a repeated identical
    // report.
    ASSERT_TRUE (click ("-"));
    EXPECT_EQ (shown(), "a,c");
    EXPECT_EQ (changes, (juce::StringArray { "a,c", "a,c" }));
}

TEST_F (PathListTest, ChangeReportsAtOnceAndAgainWithTheFolderPutInPlace)
{
    select (1);
    // Pressing change... reports the unchanged path before the chooser is answered, then reports
    // again once the chosen folder replaces row 1.
    ASSERT_TRUE (click ("change..."));
    EXPECT_EQ (changes, juce::StringArray { "a,b,c" });
    ASSERT_EQ (choosers.getRequests().size(), 1u);
    EXPECT_EQ (choosers.getRequests()[0].title, "Change folder...");
    EXPECT_EQ (choosers.getRequests()[0].start, folder / "b");

    answer (folder / "f");
    EXPECT_EQ (shown(), "a,f,c");
    EXPECT_EQ (changes, (juce::StringArray { "a,b,c", "a,f,c" }));

    // Return changes a row the same way; a refused folder leaves it.
    list.returnKeyPressed (2);
    answer (folder / "refused");
    EXPECT_EQ (shown(), "a,f,c");
    list.returnKeyPressed (0);
    answer (folder / "e");
    EXPECT_EQ (shown(), "e,f,c");
}

TEST_F (PathListTest, MovingStopsAtTheEndsAndTheSelectionFollows)
{
    select (0);
    // Row 0 cannot move up, so nothing is reported.
    list.moveSelection (-1);
    EXPECT_TRUE (changes.isEmpty());

    ASSERT_TRUE (click ("down"));
    EXPECT_EQ (shown(), "b,a,c");
    // The selection follows the moved row, so the next move acts on a again.
    EXPECT_EQ (find<juce::ListBox> (list)->getSelectedRow(), 1);

    list.moveSelection (1);
    EXPECT_EQ (shown(), "b,c,a");
    // a is now last, so this move is ignored and only two reports exist.
    list.moveSelection (1);
    EXPECT_EQ (changes, (juce::StringArray { "b,a,c", "b,c,a" }));

    ASSERT_TRUE (click ("up"));
    EXPECT_EQ (shown(), "b,a,c");
}

TEST_F (PathListTest, DroppedFoldersPassTheValidatorInAMessageAfterTheDrop)
{
    // Mixes accepted folders with a refused folder, a plain file, a missing path and a relative
    // name; as the expected validator calls show, only refused and the accepted folders reach the
    // validator.
    const juce::StringArray dropped { (folder / "d").getFullPathName(), (folder / "refused").getFullPathName(),
                                      (folder / "file.txt").getFullPathName(), (folder / "missing").getFullPathName(),
                                      "relative/name", (folder / "e").getFullPathName(), (folder / "f").getFullPathName() };

    EXPECT_TRUE (list.isInterestedInFileDrag (dropped));
    // dropY (1) is 29, which lands on row b, so the accepted folders are inserted before b.
    list.filesDropped (dropped, 10, dropY (1));

    EXPECT_EQ (shown(), "a,b,c") << "nothing is taken inside the drop handler";
    EXPECT_TRUE (validated.isEmpty());

    runMessagesFor (20);
    EXPECT_EQ (shown(), "a,d,e,f,b,c");
    // Entries are handled last to first, each inserted at the same row, so f, e, d end up in their
    // dropped order before b; three accepted folders give three reports.
    EXPECT_EQ (validated, (juce::StringArray { "f", "e", "refused", "d" }));
    EXPECT_EQ (changes.size(), 3);
}

TEST_F (PathListTest, FoldersDroppedBelowTheLastRowAreAppendedLastFirst)
{
    // dropY (10) is 227, below the three rows, so each folder is appended; handled last to first,
    // e goes in before d.
    list.filesDropped ({ (folder / "d").getFullPathName(), (folder / "e").getFullPathName() }, 10, dropY (10));
    runMessagesFor (20);
    EXPECT_EQ (shown(), "a,b,c,e,d");
}

TEST_F (PathListTest, NothingArrivesAfterTheListHasGone)
{
    // A second list with no validator, so the fixture's records stay untouched.
    auto other = std::make_unique<PathListComponent>();
    int otherChanges = 0;
    other->setSize (400, 300);
    other->setOnChange ([&] (const juce::FileSearchPath&) { ++otherChanges; });

    other->addPath();
    other->filesDropped ({ (folder / "d").getFullPathName() }, 10, dropY (0));
    // Destroyed while a chooser is open and a drop is still queued.
    other.reset();

    EXPECT_FALSE (choosers.answer (folder / "e")) << "the open chooser went with the list";
    runMessagesFor (20);
    EXPECT_EQ (otherChanges, 0);
}

TEST_F (PathListTest, LayoutMatchesItsFigures)
{
    EXPECT_EQ (find<juce::ListBox> (list)->getBounds(), juce::Rectangle<int> (2, 2, 396, 269));
    EXPECT_EQ (find<juce::TextButton> (list, "+")->getBounds(), juce::Rectangle<int> (2, 274, 22, 22));
    EXPECT_EQ (find<juce::TextButton> (list, "-")->getBounds(), juce::Rectangle<int> (24, 274, 22, 22));

    auto* down = find<juce::DrawableButton> (list, "down");
    auto* up = find<juce::DrawableButton> (list, "up");
    auto* change = find<juce::TextButton> (list, "change...");
    // up and down sit at the right end, 44 wide each with a 4-pixel gap; change... ends 8 pixels
    // left of up.
    EXPECT_EQ (down->getBounds(), juce::Rectangle<int> (354, 274, 44, 22));
    EXPECT_EQ (up->getBounds(), juce::Rectangle<int> (306, 274, 44, 22));
    EXPECT_EQ (change->getRight(), 298);
    EXPECT_EQ (change->getY(), 274);
    EXPECT_EQ (change->getHeight(), 22);

    // Draws every row without a window.
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    juce::Graphics g (image);
    // Passes when painting finishes; the image content is not checked.
    list.paintEntireComponent (g, false);
}
