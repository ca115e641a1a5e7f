/*
 * Tests three small widgets through what they show: the badge button's label, badge area, painted
 * badge, width fitting and hit testing; the cancel button's single icon child and click action;
 * and the clear button of a text editor. Painted output comes from paintComponent, whose context
 * records fills, so the tests can compare shapes and colours rather than pixels. Changes that
 * arrive through the message loop are awaited with runMessagesUntil. Some tests also hand their
 * images to writePicture.
 */
#include "UiTestHelpers.h"

#include "zarvo/ui/widgets/BadgeButton.h"
#include "zarvo/ui/widgets/CancelButton.h"
#include "zarvo/ui/widgets/ClearableTextEditor.h"

using zarvo::BadgeButton;
using zarvo::CancelButton;
using zarvo::ClearableTextEditor;
using namespace zarvo::test;
using Kind = RecordingContext::Kind;

namespace
{
class SmallWidgetTest : public UiTest {};

// Returns the first Label child. It throws rather than returning null, so a button without a label
// fails the test instead of crashing it.
juce::Label& getBadgeLabel (BadgeButton& button)
{
    for (auto* child : button.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    throw std::runtime_error ("the badge button has no label");
}

int badgeTextWidth (const juce::String& text)
{
    // This uses the font the first test requires of the badge label (12 high, bold), so expected
    // badge widths follow the font metrics rather than fixed numbers.
    return juce::Font (12.0f, juce::Font::bold).getStringWidth (text);
}
} // namespace

//==============================================================================
TEST_F (SmallWidgetTest, ABadgeButtonsTextIsLeftAlignedAndItsBadgeLabelIsStyled)
{
    // Both the default-constructed and the named button are checked, so the label styling must not
    // depend on the constructor used.
    std::unique_ptr<BadgeButton> buttons[] = { std::make_unique<BadgeButton>(), std::make_unique<BadgeButton> ("Unsynced") };

    for (auto& button : buttons)
    {
        EXPECT_EQ (button->getProperties()["textJustification"].toString(), "left");

        auto& label = getBadgeLabel (*button);
        EXPECT_TRUE (label.isVisible());
        EXPECT_EQ (label.getFont().getHeight(), 12.0f);
        EXPECT_TRUE (label.getFont().isBold());
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (85, 85, 85));
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    }
}

TEST_F (SmallWidgetTest, TheBadgeSitsInsetAtTheRightEndAndIsAsWideAsItsText)
{
    // The badge rectangles are in button coordinates. Take "one digit" on a 120 by 30 button: the
    // width is the text width plus 10, x is 120 − 5 − width, y is 5 and the height is 30 − 10 =
    // 20. Badge text that was never set gives width 0 at x 115, while empty text gives the 10 of
    // padding alone at x 105. The button's position doesn't move the badge, but its height does: a
    // height of 50 gives 40.
    const struct
    {
        const char* description;
        juce::Rectangle<int> button;
        std::optional<juce::String> badgeText;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "never set", { 0, 0, 120, 30 }, std::nullopt, { 115, 5, 0, 20 } },
        { "empty", { 0, 0, 120, 30 }, juce::String(), { 105, 5, 10, 20 } },
        { "one digit", { 0, 0, 120, 30 }, juce::String ("7"), { 120 - 5 - (badgeTextWidth ("7") + 10), 5, badgeTextWidth ("7") + 10, 20 } },
        { "four digits, taller", { 30, 40, 200, 50 }, juce::String ("1234"), { 200 - 5 - (badgeTextWidth ("1234") + 10), 5, badgeTextWidth ("1234") + 10, 40 } },
    };

    for (const auto& row : cases)
    {
        BadgeButton button;
        button.setBounds (row.button);

        if (row.badgeText.has_value())
            button.setBadgeText (*row.badgeText);

        const auto painted = paintComponent (button);

        EXPECT_EQ (button.getBadgeArea(), row.expected) << row.description;
        EXPECT_EQ (getBadgeLabel (button).getBounds(), row.expected) << row.description;

        // The rounded badge is the last shape of the button's own painting.
        juce::Rectangle<float> badge;
        // If no path has the badge colour, badge stays an empty rectangle.
        for (const auto& fill : painted.context->ofKind (Kind::path))
            if (fill.colour == juce::Colour (202, 215, 240))
                badge = fill.bounds;

        // A zero-width badge is not compared against a painted shape, since none may be drawn.
        if (row.expected.getWidth() > 0)
        {
            EXPECT_EQ (badge, row.expected.toFloat()) << row.description;
        }
    }
}

TEST_F (SmallWidgetTest, FittingTheWidthCountsTheBadgeTextOnce)
{
    BadgeButton button;
    button.setButtonText ("Up to Date");
    button.setBadgeText ("42");

    button.changeWidthToFitText (30);

    // fitted is read after the resize, from the same text and height of 30, so adding the badge
    // text width once must give the button's width.
    const int fitted = lookAndFeel->getTextButtonWidthToFitText (button, 30);
    EXPECT_EQ (button.getWidth(), fitted + badgeTextWidth ("42"));
    EXPECT_EQ (button.getHeight(), 30);
}

TEST_F (SmallWidgetTest, AClickOnTheBadgeReachesTheButton)
{
    std::unique_ptr<BadgeButton> buttons[] = { std::make_unique<BadgeButton>(), std::make_unique<BadgeButton> ("Not Found") };

    for (auto& button : buttons)
    {
        button->setBounds (0, 0, 150, 30);
        button->setVisible (true);
        button->setBadgeText ("12");
        paintComponent (*button);

        // The centre of the badge area must hit the button itself, not the label that covers the
        // badge.
        const auto insideBadge = button->getBadgeArea().getCentre();
        EXPECT_EQ (button->getComponentAt (insideBadge), button.get());
    }
}

TEST_F (SmallWidgetTest, BadgeButtonsPicture)
{
    auto picture = makeClearImage (420, 50);
    juce::Graphics g (picture);
    g.fillAll (juce::Colour (41, 41, 41));

    int x = 10;
    // The three buttons sit side by side on a dark background. Each one is placed 10 pixels after
    // the previous one's fitted width, and only the middle one is toggled on.
    for (const auto& [text, count, on] : { std::tuple { "Unsynced", "3", false },
                                           std::tuple { "Zarvo Newer", "12", true },
                                           std::tuple { "Up to Date", "0", false } })
    {
        BadgeButton button;
        button.setButtonText (text);
        button.setBadgeText (count);
        button.setToggleState (on, juce::dontSendNotification);
        button.changeWidthToFitText (30);

        const auto painted = paintComponent (button);
        g.drawImageAt (painted.image, x, 10);
        x += button.getWidth() + 10;
    }

    writePicture (picture, "badge-buttons");
}

//==============================================================================
TEST_F (SmallWidgetTest, TheCancelButtonIsOneIconButtonFillingIt)
{
    CancelButton cancel;
    cancel.setBounds (0, 0, 30, 30);

    ASSERT_EQ (cancel.getNumChildComponents(), 1);
    auto* button = dynamic_cast<juce::DrawableButton*> (cancel.getChildComponent (0));
    ASSERT_NE (button, nullptr);

    EXPECT_EQ (button->getName(), "Cancel");
    EXPECT_TRUE (button->isVisible());
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageFitted);

    auto* icon = button->getNormalImage();
    ASSERT_NE (icon, nullptr);
    // All three states share one drawable, so hovering or pressing doesn't change the icon.
    EXPECT_EQ (button->getOverImage(), icon);
    EXPECT_EQ (button->getDownImage(), icon);

    // The inner button must follow every resize, including sizes that are not square.
    cancel.setBounds (0, 0, 48, 20);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (0, 0, 48, 20));

    cancel.setBounds (0, 0, 60, 60);
    const auto painted = paintComponent (cancel);
    writePicture (painted.image, "cancel-button");
    // The painted 60 by 60 button must give countInk more than 60 * 60 / 4 = 900.
    EXPECT_GT (countInk (painted.image), 60 * 60 / 4);
}

TEST_F (SmallWidgetTest, TheCancelButtonCallsItsClickAction)
{
    CancelButton cancel;
    int clicks = 0;
    cancel.setOnClick ([&] { ++clicks; });

    auto* button = dynamic_cast<juce::Button*> (cancel.getChildComponent (0));
    ASSERT_NE (button, nullptr);
    // Button::triggerClick delivers the click through a posted message, so the test waits on the
    // message loop for the count.
    button->triggerClick();

    EXPECT_TRUE (runMessagesUntil ([&] { return clicks == 1; }));
}

//==============================================================================
namespace
{
// Keeps the editor's full text at each change notification, oldest first.
struct TextChanges final : public juce::TextEditor::Listener
{
    void textEditorTextChanged (juce::TextEditor& editor) override { texts.add (editor.getText()); }
    juce::StringArray texts;
};

// Returns the first TextButton child, or throws so that a missing button fails the test.
juce::TextButton& getClearButton (ClearableTextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            return *button;

    throw std::runtime_error ("the search box has no clear button");
}
} // namespace

TEST_F (SmallWidgetTest, TheClearButtonStandsAtTheRightEndAndStartsHidden)
{
    ClearableTextEditor editor;
    editor.setBounds (0, 0, 200, 40);

    auto& clear = getClearButton (editor);
    EXPECT_EQ (clear.getButtonText(), "X");
    EXPECT_FALSE (clear.isVisible());
    // The clear button is 30 wide at the right end (200 − 30 = 170) and as high as the editor.
    EXPECT_EQ (clear.getBounds(), juce::Rectangle<int> (170, 0, 30, 40));
    EXPECT_FALSE (editor.isMultiLine());
    // A password character of 0 means the text is shown as typed.
    EXPECT_EQ (editor.getPasswordCharacter(), 0u);
}

TEST_F (SmallWidgetTest, TypingShowsXAndClickingXEmptiesTheBoxTellsListenersAndHidesX)
{
    ClearableTextEditor editor;
    editor.setBounds (0, 0, 200, 40);
    TextChanges changes;
    editor.addListener (&changes);
    auto& clear = getClearButton (editor);

    // Visibility is waited for, not checked at once, because the editor's change handling runs
    // through the message loop.
    editor.insertTextAtCaret ("s");
    ASSERT_TRUE (runMessagesUntil ([&] { return clear.isVisible(); }));

    editor.insertTextAtCaret ("erum");
    ASSERT_TRUE (runMessagesUntil ([&] { return changes.texts.contains ("serum"); }));
    EXPECT_TRUE (clear.isVisible());

    {
        auto painted = paintComponent (editor);
        writePicture (painted.image, "search-box-with-text");
    }

    clear.triggerClick();

    // A filter that follows the box must hear of the empty text, or it keeps filtering.
    ASSERT_TRUE (runMessagesUntil ([&] { return changes.texts.size() > 0 && changes.texts[changes.texts.size() - 1].isEmpty(); }));
    // The last text recorded must be empty; an earlier empty entry is not enough.
    EXPECT_TRUE (editor.isEmpty());
    EXPECT_FALSE (clear.isVisible());

    // changes is destroyed before editor, so it is removed first to leave the editor no listener
    // pointing at a destroyed object.
    editor.removeListener (&changes);
}

TEST_F (SmallWidgetTest, DeletingTheLastCharacterHidesX)
{
    ClearableTextEditor editor;
    editor.setBounds (0, 0, 200, 40);
    auto& clear = getClearButton (editor);

    // The second argument sends a change notification, which is what updates the clear button.
    editor.setText ("a", true);
    ASSERT_TRUE (runMessagesUntil ([&] { return clear.isVisible(); }));

    editor.setText ({}, true);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! clear.isVisible(); }));
}
