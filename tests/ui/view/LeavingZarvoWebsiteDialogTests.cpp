/*
 * Tests the dialog shown before an external address is opened: its text and fixed layout, what
 * each answer does to the launch and to the ask-again setting, and how the address reaches the
 * opener. The fixture swaps the launcher for a LaunchRecorder through Launcher::ScopedStrategy, so
 * nothing starts and the tests read the recorded commands; the dialog gets a temporary settings
 * object. show opens the dialog with no parent and checks that it is the top modal. TearDown
 * dismisses any modal that is left over.
 */
#include "UiSyncTestHelpers.h"

#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/browser/LeavingZarvoWebsiteDialog.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// The query holds shell substitution syntax, so the last test can check that the address is passed
// as a single argument.
const juce::String externalAddress { "https://acme-audio.example/space-verb?ref=$(touch${IFS}x)" };

class LeavingZarvoWebsiteDialogTest : public WindowTest
{
protected:
    void TearDown() override { dismissAllModals(); }

    juce::DialogWindow* show()
    {
        auto* window = Dialogs::showDialog (nullptr, new LeavingZarvoWebsiteDialog (externalAddress, &temporary.settings),
                                            "Leaving Zarvo website", false);
        EXPECT_EQ (waitForModal<juce::DialogWindow>(), window);
        return window;
    }

    LaunchRecorder recorder;
    // Declared after recorder, which it refers to, so it is built later and destroyed first.
    Launcher::ScopedStrategy scopedRecorder { recorder };
    TemporarySettings temporary;
};
} // namespace

TEST_F (LeavingZarvoWebsiteDialogTest, ShowsTheAddressAndItsControlsInTheirPlaces)
{
    auto* window = show();
    ASSERT_NE (window, nullptr);
    auto* dialog = dynamic_cast<LeavingZarvoWebsiteDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);

    EXPECT_EQ (window->getName(), "Leaving Zarvo website");
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (dialog->getBounds().getWidth(), 400);
    EXPECT_EQ (dialog->getBounds().getHeight(), 300);

    auto* label = find<juce::Label> (*dialog);
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "You are about to leave the Zarvo website for:\n\n" + externalAddress
                                     + "\n\nThe link will open in a new browser window. Are you sure?");
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);

    auto* toggle = find<juce::ToggleButton> (*dialog, "Don't ask again");
    ASSERT_NE (toggle, nullptr);
    EXPECT_FALSE (toggle->getToggleState());

    // 20 around everything; the buttons share the bottom 60, the toggle the 40 above them.
    EXPECT_EQ (find<juce::TextButton> (*dialog, "Yes")->getBounds(), juce::Rectangle<int> (30, 230, 160, 40));
    // Take the inner 360 by 260 area starting at 20,20. It loses its bottom 60 (y 220 to 280) to
    // the buttons and the next 40 (y 180 to 220) to the toggle, each inset by 10, which leaves the
    // label y 20 to 180.
    EXPECT_EQ (find<juce::TextButton> (*dialog, "No")->getBounds(), juce::Rectangle<int> (210, 230, 160, 40));
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (30, 190, 340, 20));
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (20, 20, 360, 160));
}

TEST_F (LeavingZarvoWebsiteDialogTest, EachAnswerOpensAndStoresOnlyWhatItShould)
{
    const struct
    {
        const char* button;     // empty: the Escape key
        bool tick;
        bool browserStarts;
        bool opens;
        bool asksAgain;
        int modalResult;        // -2: not looked at (the close button ends no modal state)
    } cases[] = {
        { "Yes", false, true, true, true, 1 },
        { "Yes", true, true, true, false, 1 },
        { "Yes", true, false, true, false, 0 },   // the desktop had no browser to start
        { "No", false, true, false, true, 0 },
        { "No", true, true, false, true, 0 },     // the toggle counts only with "Yes"
        { "", true, true, false, true, -2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.button) + (c.tick ? " ticked" : "") + (c.browserStarts ? "" : " no browser"));
        // Reset in each round because a ticked "Yes" clears it; the recorder is cleared so that
        // each case sees only its own launch.
        temporary.settings.setAskToLeaveZarvoWebsite (true);
        recorder.started.clear();
        recorder.succeed = c.browserStarts;

        auto* window = show();
        ASSERT_NE (window, nullptr);
        // Attached before any answer, so the result is captured when the modal state ends.
        ModalResult result (window);

        if (c.tick)
            find<juce::ToggleButton> (*window, "Don't ask again")->triggerClick();

        // Lets the toggle click take effect before the answer.
        runMessagesFor (20);

        if (juce::String (c.button).isEmpty())
            EXPECT_TRUE (pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            EXPECT_TRUE (clickButton (*window, c.button));

        EXPECT_TRUE (runMessagesUntil ([] { return getTopModal() == nullptr; })) << "the window stays open";
        // "Yes" opens the address even when the recorder reports that no browser started; only the
        // modal result differs in that case.
        EXPECT_EQ (recorder.getOpenedAddresses(), c.opens ? juce::StringArray (externalAddress) : juce::StringArray());
        EXPECT_EQ (temporary.settings.getAskToLeaveZarvoWebsite(), c.asksAgain);
        // Skipped for Escape, whose result the cases leave unfixed.
        if (c.modalResult != -2)
        {
            EXPECT_EQ (result.get(), c.modalResult);
        }
    }
}

TEST_F (LeavingZarvoWebsiteDialogTest, TheAddressReachesTheOpenerAsOneArgumentWithoutAShell)
{
    auto* window = show();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (clickButton (*window, "Yes"));
    EXPECT_TRUE (runMessagesUntil ([] { return getTopModal() == nullptr; }));

    ASSERT_EQ (recorder.started.size(), 1u);
    // started holds one argument list for each launch; the expected list is the opener followed by
    // the whole address as one argument.
    EXPECT_EQ (recorder.started[0], juce::StringArray (Launcher::opener, externalAddress));
}
