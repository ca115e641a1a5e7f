/*
 * Drives the Dialogs functions and LogViewerComponent through real windows. Each test opens a box,
 * finds it as the top modal, and checks its title, text, buttons, icon and placement. It then
 * closes the box by button, key or close button and checks which callback ran and what was
 * deleted. One GUI initialiser serves the whole suite, and TearDown dismisses any modal still
 * open, so a failed test leaves no box for the next. Owner is a visible window for a box to centre
 * on; Content sets a flag when it is destroyed, which shows who owns and deletes it.
 */
#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/report/LogViewerComponent.h"

#include "support/Display.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

using zarvo::Dialogs;
using zarvo::LogViewerComponent;
using namespace zarvo::test;

namespace
{
class DialogsTest : public testing::Test
{
protected:
    // The initialiser is static so that it spans every test of the suite instead of being made
    // again for each.
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override    { ZARVO_SKIP_WITHOUT_DISPLAY(); }
    // Runs even after a failed assertion, so a box left open cannot catch the next test's clicks.
    void TearDown() override { dismissAllModals(); }

    static juce::AlertWindow* waitForAlert()
    {
        return waitForModal<juce::AlertWindow>();
    }

    static bool waitForNoWindow() { return runMessagesUntil ([] { return getTopModal() == nullptr; }); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> DialogsTest::gui;

/** A window on the screen, for boxes to centre on. */
class Owner final : public juce::DocumentWindow
{
public:
    // There is no native title bar and the bounds are fixed, so the centring check below compares
    // against a known rectangle.
    Owner() : juce::DocumentWindow ("Owner", juce::Colours::grey, 0)
    {
        setUsingNativeTitleBar (false);
        setBounds (100, 150, 900, 700);
        setVisible (true);
    }
};

/** Content that says when it goes. */
class Content final : public juce::Component
{
public:
    explicit Content (bool& deletedFlag) : deleted (deletedFlag)
    {
        setSize (320, 180);
        setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::darkolivegreen);
    }

    ~Content() override { deleted = true; }

private:
    // A reference, so the flag must outlive the Content. The test keeps the flag on its stack
    // until it has seen the deletion.
    bool& deleted;
};
} // namespace

TEST_F (DialogsTest, ConfirmationRunsOnOkOnceAfterTheBoxHasGone)
{
    Owner owner;
    int runs = 0;
    bool boxWasGone = false;

    // The callback records whether an AlertWindow is still on top when it runs, to show that it
    // comes only after the box has gone.
    Dialogs::showConfirmationDialog (&owner, "Sync With Zarvo", "Send the list of your plug-ins?", [&]
    {
        ++runs;
        boxWasGone = dynamic_cast<juce::AlertWindow*> (getTopModal()) == nullptr;
    });

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Sync With Zarvo");
    EXPECT_EQ (getAlertMessage (*alert), "Send the list of your plug-ins?");
    EXPECT_EQ (getButtonTexts (*alert), (juce::StringArray { "OK", "Cancel" }));
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    // The box must be centred on the owner horizontally to within 2 pixels.
    EXPECT_LE (std::abs (alert->getScreenBounds().getCentreX() - owner.getScreenBounds().getCentreX()), 2);
    EXPECT_EQ (runs, 0);

    ASSERT_TRUE (clickButton (*alert, "OK"));
    ASSERT_TRUE (runMessagesUntil ([&] { return runs > 0; }));
    // The short extra run would let a second call of the callback show up in runs.
    runMessagesFor (100);
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (boxWasGone);
}

TEST_F (DialogsTest, ConfirmationWithCancelOrEscapeNeverRunsOnOkButReturnDoes)
{
    // Return presses the default OK button and so confirms; Cancel and Escape do not.
    const struct { const char* how; int expectedRuns; } cases[] = { { "Cancel", 0 }, { "Escape", 0 }, { "Return", 1 } };

    for (const auto& c : cases)
    {
        int runs = 0;
        // With no owner, the box has no window to centre on.
        Dialogs::showConfirmationDialog (nullptr, "Remove", "Remove the plug-in?", [&] { ++runs; });

        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr) << c.how;

        if (juce::String (c.how) == "Cancel")
            ASSERT_TRUE (clickButton (*alert, "Cancel"));
        else
            ASSERT_TRUE (pressKey (*alert, juce::KeyPress (juce::String (c.how) == "Escape" ? juce::KeyPress::escapeKey
                                                                                           : juce::KeyPress::returnKey)));

        ASSERT_TRUE (waitForNoWindow()) << c.how;
        runMessagesFor (100);
        EXPECT_EQ (runs, c.expectedRuns) << c.how;
    }
}

TEST_F (DialogsTest, ErrorAndInfoBoxesHaveOneOkButton)
{
    // An error box takes the fixed title "Error" and a warning icon.
    Dialogs::showErrorMessage ("Could not reach the Zarvo server");

    auto* error = waitForAlert();
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (error->getName(), "Error");
    EXPECT_EQ (getAlertMessage (*error), "Could not reach the Zarvo server");
    EXPECT_EQ (error->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (getButtonTexts (*error), juce::StringArray { "OK" });
    ASSERT_TRUE (clickButton (*error, "OK"));
    ASSERT_TRUE (waitForNoWindow());

    // The first argument is the title. An empty second argument leaves the body text empty.
    Dialogs::showInfoMessage ("No plugins found", {});

    auto* info = waitForAlert();
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->getName(), "No plugins found");
    EXPECT_EQ (getAlertMessage (*info), "");
    EXPECT_EQ (info->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (getButtonTexts (*info), juce::StringArray { "OK" });
    ASSERT_TRUE (pressKey (*info, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (waitForNoWindow());
}

TEST_F (DialogsTest, ADialogOwnsItsContentAndGoesWithItOnEscapeOrItsCloseButton)
{
    // All four pairs of resizable and way of closing are run.
    for (const bool resizable : { false, true })
    {
        for (const bool useEscape : { true, false })
        {
            bool deleted = false;
            // Allocated with new because the dialog takes ownership. The deleted flag proves that
            // the dialog frees it.
            auto* content = new Content (deleted);
            // SafePointer clears itself when the window is deleted, which the final wait relies
            // on.
            juce::Component::SafePointer<juce::DialogWindow> window (Dialogs::showDialog (nullptr, content, "Scan Log: a.vst3", resizable));

            ASSERT_NE (window.getComponent(), nullptr);
            ASSERT_EQ (waitForModal<juce::DialogWindow>(), window.getComponent());
            EXPECT_EQ (window->getName(), "Scan Log: a.vst3");
            EXPECT_EQ (window->getContentComponent(), content);
            // The content keeps its own 320 by 180 size, and the window is sized around it.
            EXPECT_EQ (content->getBounds().withZeroOrigin(), juce::Rectangle<int> (320, 180));
            EXPECT_EQ (window->isResizable(), resizable);
            EXPECT_FALSE (window->isUsingNativeTitleBar());
            // The window takes its background from the content's backgroundColourId.
            EXPECT_EQ (window->getBackgroundColour(), juce::Colours::darkolivegreen);
            EXPECT_NE (window->getCloseButton(), nullptr);

            if (useEscape)
                ASSERT_TRUE (pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey)));
            else
                window->getCloseButton()->triggerClick();

            // Both the window and its content must be gone, whichever way the dialog was closed.
            EXPECT_TRUE (runMessagesUntil ([&] { return window == nullptr && deleted; }))
                << "resizable " << resizable << ", Escape " << useEscape;
        }
    }
}

TEST_F (DialogsTest, TheLogViewerCopiesTheWholeText)
{
    const juce::String log = "VSTScanner: scanning /plugins/a.vst3\nVSTScanner: timed out\n";
    auto* viewer = new LogViewerComponent (log);
    // The dialog owns the viewer, and TearDown closes the window.
    auto* window = Dialogs::showDialog (nullptr, viewer, "Scan Log: /plugins/a.vst3", true);
    ASSERT_NE (window, nullptr);

    // The clipboard is seeded with other text, so a Copy that does nothing cannot pass.
    juce::SystemClipboard::copyTextToClipboard ("something else");
    ASSERT_TRUE (clickButton (*viewer, "Copy"));
    EXPECT_TRUE (runMessagesUntil ([&] { return juce::SystemClipboard::getTextFromClipboard() == log; }));
}

// No window is shown here, so no display is needed.
TEST (LogViewerLayout, MatchesItsFiguresAndIsReadOnly)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    LogViewerComponent viewer ("line one\nline two");

    // The viewer sizes itself to 800 by 600. The editor fills everything below a 30-pixel strip,
    // and that strip holds the 90 by 20 Copy button at (5, 5).
    EXPECT_EQ (viewer.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    auto* editor = find<juce::TextEditor> (viewer);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 30, 800, 570));
    EXPECT_EQ (find<juce::TextButton> (viewer, "Copy")->getBounds(), juce::Rectangle<int> (5, 5, 90, 20));
    EXPECT_EQ (editor->getText(), "line one\nline two");
    EXPECT_TRUE (editor->isReadOnly());
    EXPECT_TRUE (editor->isMultiLine());
    // The text can be read and copied from the popup menu but not edited, and no caret is shown.
    EXPECT_FALSE (editor->isCaretVisible());
    EXPECT_TRUE (editor->isPopupMenuEnabled());
}
