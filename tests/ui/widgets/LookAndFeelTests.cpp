/*
 * Tests the program's look and feel by calling its drawing and layout methods directly, or by
 * painting real JUCE widgets through a recording context that keeps each fill's kind, bounds,
 * colour and path. They cover the fixed palette and colour scheme, per-status colours taken from a
 * theme, and parsing justification names. They also cover how buttons pick fonts, colours and text
 * placement, and how editors, alert icons, popup menus, tooltips, table headers and resizer bars
 * are drawn. Themes come from makeTheme, and buttons are read back through paintButton, which
 * treats the first path fill as the background and the first glyph as the text.
 */
#include "UiTestHelpers.h"

#include "zarvo/data/ProductEntry.h"

using zarvo::LookAndFeel;
using zarvo::Theme;
using namespace zarvo::test;
using Kind = RecordingContext::Kind;

namespace
{
/** Sixteen different opaque colours, so a mix-up of any two shows. */
Theme makeTheme()
{
    // A default Theme leaves every colour transparent black, so each field the test relies on is
    // set below.
    Theme theme;
    theme.version = 1;
    // Pointers to the sixteen colour fields let one loop give each a different value.
    juce::Colour* colours[] = {
        &theme.neverSyncedBg, &theme.neverSyncedTxt, &theme.notFoundBg, &theme.notFoundTxt,
        &theme.localNewerBg, &theme.localNewerTxt, &theme.upToDateBg, &theme.upToDateTxt,
        &theme.pdbNewerBg, &theme.pdbNewerTxt, &theme.ignoreBg, &theme.ignoreTxt,
        &theme.updateZarvoBg, &theme.updateZarvoTxt, &theme.updateZarvoBgHov, &theme.updateZarvoTxtHov,
    };

    // Values step by 13 from 10: the sixteenth colour starts at 10 + 15 × 13 = 205, so even its
    // blue of 207 fits in a byte and no two colours repeat.
    juce::uint8 value = 10;

    for (auto* colour : colours)
    {
        *colour = juce::Colour (value, (juce::uint8) (value + 1), (juce::uint8) (value + 2));
        value = (juce::uint8) (value + 13);
    }

    return theme;
}

class LookAndFeelTest : public UiTest {};
} // namespace

//==============================================================================
TEST_F (LookAndFeelTest, ThePaletteHasTheFixedValues)
{
    // The palette constants are checked against fixed RGB values, so a change to any of them must
    // be made here too.
    EXPECT_EQ (LookAndFeel::accentColour, juce::Colour (50, 102, 204));
    EXPECT_EQ (LookAndFeel::foregroundColour, juce::Colour (255, 255, 255));
    EXPECT_EQ (LookAndFeel::panelColour, juce::Colour (51, 51, 51));
    EXPECT_EQ (LookAndFeel::outlineColour, juce::Colour (69, 69, 69));
    EXPECT_EQ (LookAndFeel::selectionColour, juce::Colour (126, 150, 166));
}

// Nine entries are checked: the two highlighted ones must equal the stock dark scheme, and the
// other seven are the changed ones the name counts.
TEST_F (LookAndFeelTest, TheColourSchemeChangesSevenEntriesOfTheDarkScheme)
{
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    const auto dark = juce::LookAndFeel_V4::getDarkColourScheme();
    const auto scheme = lookAndFeel->getCurrentColourScheme();

    const std::pair<UI, juce::Colour> expected[] = {
        { UI::windowBackground, juce::Colour (41, 41, 41) },
        { UI::widgetBackground, juce::Colour (51, 51, 51) },
        { UI::menuBackground, juce::Colour (51, 51, 51) },
        { UI::outline, juce::Colour (69, 69, 69) },
        { UI::defaultText, juce::Colour (255, 255, 255) },
        { UI::defaultFill, juce::Colour (41, 41, 41) },
        { UI::highlightedText, dark.getUIColour (UI::highlightedText) },
        { UI::highlightedFill, dark.getUIColour (UI::highlightedFill) },
        { UI::menuText, juce::Colour (255, 255, 255) },
    };

    for (const auto& [entry, colour] : expected)
        EXPECT_EQ (scheme.getUIColour (entry), colour) << "scheme entry " << (int) entry;
}

TEST_F (LookAndFeelTest, WidgetColoursAreSetOverTheScheme)
{
    // Most ids use the palette, with two exceptions: the combo box outline takes the panel grey 51
    // rather than the outline grey 69, and the table header text is 254, not 255.
    const std::pair<int, juce::Colour> expected[] = {
        { juce::HyperlinkButton::textColourId, juce::Colour (255, 255, 255) },
        { juce::CaretComponent::caretColourId, juce::Colour (255, 255, 255) },
        { juce::ListBox::backgroundColourId, juce::Colour (33, 33, 33) },
        { juce::ListBox::textColourId, juce::Colour (255, 255, 255) },
        { juce::TableHeaderComponent::backgroundColourId, juce::Colour (51, 51, 51) },
        { juce::TableHeaderComponent::textColourId, juce::Colour (254, 254, 254) },
        { juce::ScrollBar::thumbColourId, juce::Colour (50, 102, 204) },
        { juce::ComboBox::outlineColourId, juce::Colour (51, 51, 51) },
        { juce::TextEditor::outlineColourId, juce::Colour (69, 69, 69) },
        { juce::TextEditor::highlightColourId, juce::Colour (126, 150, 166) },
        { juce::TextEditor::highlightedTextColourId, juce::Colour (51, 51, 51) },
        { juce::TooltipWindow::outlineColourId, juce::Colour (69, 69, 69) },
        // From the scheme: the window background of the program.
        { juce::ResizableWindow::backgroundColourId, juce::Colour (41, 41, 41) },
        { juce::PopupMenu::backgroundColourId, juce::Colour (51, 51, 51) },
    };

    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lookAndFeel->findColour (id), colour) << "colour id 0x" << std::hex << id;
}

//==============================================================================
TEST_F (LookAndFeelTest, WithoutAThemeEveryStatusColourIsTransparentBlack)
{
    // The range runs one past each end of the statuses, to check that out-of-range values are also
    // transparent when no theme is set.
    for (int status = -1; status <= 6; ++status)
    {
        EXPECT_EQ (lookAndFeel->getStatusBackgroundColour (status).getARGB(), 0u) << status;
        EXPECT_EQ (lookAndFeel->getStatusTextColour (status).getARGB(), 0u) << status;
    }
}

TEST_F (LookAndFeelTest, TheThemeGivesEachStatusItsColours)
{
    const auto theme = makeTheme();
    // The theme is applied before any status colour is read; reads made before this call give
    // transparent black, as the test above shows.
    lookAndFeel->setTheme (theme);

    using Status = zarvo::ProductEntry::Status;
    const struct
    {
        Status status;
        juce::Colour background, text;
    } expected[] = {
        { Status::unsynced, theme.neverSyncedBg, theme.neverSyncedTxt },
        { Status::notFound, theme.notFoundBg, theme.notFoundTxt },
        { Status::localNewer, theme.localNewerBg, theme.localNewerTxt },
        { Status::pdbNewer, theme.pdbNewerBg, theme.pdbNewerTxt },
        { Status::upToDate, theme.upToDateBg, theme.upToDateTxt },
        { Status::ignore, theme.ignoreBg, theme.ignoreTxt },
    };

    for (const auto& row : expected)
    {
        // Each status is read both through its int value and through the enum overload, and both
        // must give the same theme fields.
        EXPECT_EQ (lookAndFeel->getStatusBackgroundColour ((int) row.status), row.background) << (int) row.status;
        EXPECT_EQ (lookAndFeel->getStatusTextColour ((int) row.status), row.text) << (int) row.status;
        EXPECT_EQ (lookAndFeel->getStatusBackgroundColour (row.status), row.background) << (int) row.status;
        EXPECT_EQ (lookAndFeel->getStatusTextColour (row.status), row.text) << (int) row.status;
    }

    // Out-of-range status numbers still give transparent black after a theme is set, so 6 is the
    // first number past the statuses.
    for (int outside : { -1, 6, 100 })
    {
        EXPECT_EQ (lookAndFeel->getStatusBackgroundColour (outside).getARGB(), 0u) << outside;
        EXPECT_EQ (lookAndFeel->getStatusTextColour (outside).getARGB(), 0u) << outside;
    }
}

TEST_F (LookAndFeelTest, ALaterThemeReplacesTheEarlierOne)
{
    lookAndFeel->setTheme (makeTheme());

    Theme other;
    other.upToDateBg = juce::Colours::orange;
    // The second theme sets only the up-to-date background, so every other colour of the first
    // theme must be gone, not merged in.
    lookAndFeel->setTheme (other);

    EXPECT_EQ (lookAndFeel->getStatusBackgroundColour (4), juce::Colours::orange);
    // Status 0 falls back to the default transparent black of the new theme.
    EXPECT_EQ (lookAndFeel->getStatusBackgroundColour (0).getARGB(), 0u);
}

//==============================================================================
TEST (JustificationFromString, NamesGiveTheirFlagsAndAnythingElseIsCentred)
{
    // The flag values are JUCE's Justification bits: left 1, right 2, horizontally centred 4, top
    // 8, bottom 16, vertically centred 32. So "centred" is 4 + 32 = 36 and "centredLeft" is 32 + 1
    // = 33. Names must match exactly in case and spacing, and any other text, the empty string
    // included, gives 36.
    const std::pair<const char*, int> cases[] = {
        { "centred", 36 }, { "left", 1 }, { "right", 2 }, { "top", 8 }, { "bottom", 16 },
        { "topLeft", 9 }, { "topRight", 10 }, { "bottomLeft", 17 }, { "bottomRight", 18 },
        { "centredLeft", 33 }, { "centredRight", 34 }, { "centredTop", 12 }, { "centredBottom", 20 },
        { "Left", 36 }, { "LEFT", 36 }, { "centredleft", 36 }, { "", 36 }, { " left", 36 }, { "middle", 36 },
    };

    for (const auto& [name, flags] : cases)
        EXPECT_EQ (zarvo::justificationFromString (name).getFlags(), flags) << '"' << name << '"';
}

//==============================================================================
TEST_F (LookAndFeelTest, ScrollBarsAre12Wide)
{
    EXPECT_EQ (lookAndFeel->getDefaultScrollbarWidth(), 12);
}

TEST_F (LookAndFeelTest, EveryTextButtonUsesA16PointFontWhateverItsHeight)
{
    juce::TextButton button ("OK");
    // The reference height is taken at button height 30, and every other height must give the same
    // value.
    const auto expected = lookAndFeel->getTextButtonFont (button, 30).getHeight();

    for (int height : { 10, 20, 30, 50, 120 })
    {
        const auto font = lookAndFeel->getTextButtonFont (button, height);
        // Starting from height 12 is arbitrary: withPointHeight replaces it, so the check is only
        // that button fonts are 16 points whatever the button's size.
        EXPECT_FLOAT_EQ (font.getHeight(), juce::Font (12.0f).withPointHeight (16.0f).getHeight()) << height;
        EXPECT_FLOAT_EQ (font.getHeight(), expected) << height;
    }
}

//==============================================================================
namespace
{
struct ButtonPaint
{
    juce::Colour background;
    juce::Colour text;
    juce::Rectangle<float> glyphs;
};

/** Paints a button and reads the colour of its background shape and of its text. */
ButtonPaint paintButton (juce::TextButton& button)
{
    // If nothing of a kind was recorded, that field keeps the default colour, transparent black,
    // and the checks below fail on it.
    auto painted = paintComponent (button);
    ButtonPaint result;

    const auto paths = painted.context->ofKind (Kind::path);
    if (! paths.empty())
        result.background = paths.front().colour;

    const auto glyphs = painted.context->ofKind (Kind::glyph);
    if (! glyphs.empty())
        result.text = glyphs.front().colour;

    // The anchor bounds cover where the glyphs were placed, which the justification test reads for
    // the text position.
    result.glyphs = painted.context->getGlyphAnchorBounds();
    return result;
}
} // namespace

TEST_F (LookAndFeelTest, UpdateButtonsTakeTheThemesColoursInEachState)
{
    const auto theme = makeTheme();
    lookAndFeel->setTheme (theme);

    juce::TextButton button ("Update Zarvo");
    button.setBounds (0, 0, 160, 40);
    // The "class" property marks the button for the theme's update colours; the exact value
    // "updateZarvo" matters, as a later test shows.
    button.getProperties().set ("class", "updateZarvo");

    const struct
    {
        juce::Button::ButtonState state;
        juce::Colour background, text;
    } cases[] = {
        { juce::Button::buttonNormal, theme.updateZarvoBg, theme.updateZarvoTxt },
        { juce::Button::buttonOver, theme.updateZarvoBgHov, theme.updateZarvoTxtHov },
        { juce::Button::buttonDown, theme.updateZarvoBgHov, theme.updateZarvoTxtHov },
    };

    for (const auto& row : cases)
    {
        // Over and down must both use the hover pair of theme colours, while the normal state uses
        // the plain pair.
        button.setState (row.state);
        const auto painted = paintButton (button);

        // The base look and feel shades the colour for each state; drawn by it with the
        // expected colour, the shape must come out the same.
        auto image = makeClearImage (160, 40);
        RecordingContext reference (image);
        juce::Graphics g (reference);
        // A stock LookAndFeel_V4 draws the same button with the expected base colour. The
        // program's background must match that paint, including any shading the base applies for
        // the state, rather than the raw theme colour.
        juce::LookAndFeel_V4().drawButtonBackground (g, button, row.background, button.isOver(), button.isDown());

        ASSERT_FALSE (reference.ofKind (Kind::path).empty());
        EXPECT_EQ (painted.background, reference.ofKind (Kind::path).front().colour)
            << row.state << " " << describe (painted.background);
        EXPECT_EQ (painted.text, row.text) << row.state;
    }
}

TEST_F (LookAndFeelTest, WithoutAThemeUpdateButtonsAreDrawnLikeAnyOtherIncludingDisabled)
{
    juce::TextButton plain ("Update Zarvo");
    juce::TextButton marked ("Update Zarvo");
    // Both buttons get the same colours; with no theme set, the mark must change nothing.
    marked.getProperties().set ("class", "updateZarvo");

    for (auto* button : { &plain, &marked })
    {
        button->setBounds (0, 0, 160, 40);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::darkgreen);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::yellow);
    }

    const auto plainPaint = paintButton (plain);
    const auto markedPaint = paintButton (marked);
    EXPECT_EQ (markedPaint.background, plainPaint.background);
    EXPECT_EQ (markedPaint.text, juce::Colours::yellow);

    marked.setEnabled (false);
    // Disabling the button halves the text alpha, the same as for any other text button.
    EXPECT_EQ (paintButton (marked).text, juce::Colours::yellow.withMultipliedAlpha (0.5f));
}

TEST_F (LookAndFeelTest, AMarkOtherThanUpdateZarvoKeepsTheButtonsColours)
{
    lookAndFeel->setTheme (makeTheme());

    juce::TextButton button ("Scan");
    button.setBounds (0, 0, 120, 40);
    // The mark differs only in the case of its first letter, which must be enough for it not to
    // count, so the button's own off and on text colours are used.
    button.getProperties().set ("class", "UpdateZarvo");
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::yellow);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::cyan);

    EXPECT_EQ (paintButton (button).text, juce::Colours::yellow);

    // A toggled-on button must take the on colour, showing that the look and feel still reads the
    // button's normal colour ids.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintButton (button).text, juce::Colours::cyan);
}

namespace
{
// The justification name set on a button, and where its text should end up.
struct JustificationCase
{
    const char* property; // nullptr: not set
    enum { atLeft, atRight, centred } where;
};
} // namespace

TEST_F (LookAndFeelTest, ButtonTextFollowsTheJustificationPropertyWithinItsIndents)
{
    const JustificationCase cases[] = {
        { nullptr, JustificationCase::centred },
        { "centred", JustificationCase::centred },
        { "left", JustificationCase::atLeft },
        { "centredLeft", JustificationCase::atLeft },
        { "right", JustificationCase::atRight },
        { "Left", JustificationCase::centred },
    };

    for (const auto& row : cases)
    {
        juce::TextButton button ("Go");
        button.setBounds (0, 0, 300, 40);

        if (row.property != nullptr)
            button.getProperties().set ("textJustification", row.property);

        const auto glyphs = paintButton (button).glyphs;
        const auto label = juce::String (row.property == nullptr ? "(none)" : row.property);

        // The indent: the smaller of the font height x 0.6 and 2 + a quarter of the height.
        const float indent = (float) juce::jmin (juce::roundToInt (lookAndFeel->getTextButtonFont (button, 40).getHeight() * 0.6f), 2 + 20 / 2);
        const float leftGap = glyphs.getX();

        switch (row.where)
        {
            case JustificationCase::atLeft:  EXPECT_NEAR (leftGap, indent, 1.5f) << label; break;
            // In a 300-wide button, text placed right must start past 200; text placed left must
            // start within 1.5 of the indent.
            case JustificationCase::atRight: EXPECT_GT (leftGap, 200.0f) << label; break;
            // A short word centred in 300 pixels starts near 140, and the 12-pixel tolerance
            // allows for its width.
            case JustificationCase::centred: EXPECT_NEAR (glyphs.getX(), 140.0f, 12.0f) << label; break;
        }
    }
}

TEST_F (LookAndFeelTest, AButtonTooNarrowForItsIndentsDrawsNoText)
{
    juce::TextButton button ("OK");
    // At 8 pixels wide the two side indents leave no width for text, so drawButtonText must record
    // no glyph at all.
    button.setBounds (0, 0, 8, 30);

    auto image = makeClearImage (8, 30);
    RecordingContext context (image);
    juce::Graphics g (context);
    lookAndFeel->drawButtonText (g, button, false, false);

    EXPECT_TRUE (context.ofKind (Kind::glyph).empty());
}

//==============================================================================
TEST_F (LookAndFeelTest, AnEditorInAnAlertWindowIsSquareWithABottomLineAndNoOutline)
{
    // The test is skipped where there is no display, as the next line's comment explains.
    ZARVO_SKIP_WITHOUT_DISPLAY(); // an alert window asks the desktop for its fonts and screens

    juce::AlertWindow alert ("Title", "Message", juce::MessageBoxIconType::NoIcon);
    alert.addTextEditor ("field", "text");
    auto* editor = alert.getTextEditor ("field");
    ASSERT_NE (editor, nullptr);

    auto image = makeClearImage (200, 30);
    RecordingContext context (image);
    juce::Graphics g (context);
    lookAndFeel->fillTextEditorBackground (g, 200, 30, *editor);
    lookAndFeel->drawTextEditorOutline (g, 200, 30, *editor);

    // Inside an alert window the editor gets exactly two fills: a square background over the whole
    // area, then a one-pixel line along the bottom row, from y 29 to 30, in the outline colour.
    ASSERT_EQ (context.fills.size(), 2u);
    EXPECT_EQ (context.fills[0].kind, Kind::rectangle);
    EXPECT_EQ (context.fills[0].bounds, juce::Rectangle<float> (0, 0, 200, 30));
    EXPECT_EQ (context.fills[0].colour, editor->findColour (juce::TextEditor::backgroundColourId));
    EXPECT_EQ (context.fills[1].bounds, juce::Rectangle<float> (0, 29, 200, 1));
    EXPECT_EQ (context.fills[1].colour, editor->findColour (juce::TextEditor::outlineColourId));
}

TEST_F (LookAndFeelTest, AnAlertBoxDrawsItsIconWholeLeftOfItsText)
{
    ZARVO_SKIP_WITHOUT_DISPLAY(); // an alert window asks the desktop for its fonts and screens

    // Each icon type is found by the colour its shapes are filled with, so only paths of that
    // colour count as the icon.
    const struct { juce::MessageBoxIconType type; juce::Colour colour; } cases[] = {
        { juce::MessageBoxIconType::InfoIcon, juce::Colour (0xff00b0b9).withAlpha (0.4f) },
        { juce::MessageBoxIconType::QuestionIcon, juce::Colour (0xff00b0b9).withAlpha (0.4f) },
        { juce::MessageBoxIconType::WarningIcon, juce::Colour (0x66ff2a00) },
    };

    for (const auto& c : cases)
    {
        // The About box: one short line and one button, the box where the icon was cut off.
        juce::AlertWindow alert ("About Plivenna", "ZarvoPluginScanner version: 1.0.0", c.type);
        alert.addButton ("OK", 1);
        alert.setLookAndFeel (lookAndFeel.get());

        auto image = makeClearImage (alert.getWidth(), alert.getHeight());
        RecordingContext context (image);

        {
            juce::Graphics g (context);
            alert.paintEntireComponent (g, false);
        }

        juce::Rectangle<float> icon;

        // The icon may be drawn as several paths, so their bounds are joined into one rectangle
        // before it is measured.
        for (const auto& fill : context.ofKind (Kind::path))
            if (fill.colour == c.colour)
                icon = icon.isEmpty() ? fill.bounds : icon.getUnion (fill.bounds);

        // The icon must lie wholly inside the window less its one-pixel border and end within 80
        // pixels of the left edge, so it is neither cut off nor overlapping the text.
        const auto inside = alert.getLocalBounds().reduced (1).toFloat();
        ASSERT_FALSE (icon.isEmpty()) << (int) c.type;
        EXPECT_TRUE (inside.contains (icon)) << (int) c.type << ": " << icon.toString() << " in " << inside.toString();
        EXPECT_LE (icon.getRight(), inside.getX() + 80.0f) << "the text starts 80 pixels in";
        EXPECT_GE (icon.getWidth(), 24.0f);

        // The window's look and feel is cleared before the window is destroyed at the end of each
        // pass, so it holds no pointer into the fixture's object.
        alert.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelTest, AnEditorElsewhereIsRoundedWithItsOutlineUnlessDisabled)
{
    juce::Component parent;
    juce::TextEditor editor;
    // Outside an alert window the editor has an ordinary parent, which decides the rounded style
    // tested here.
    parent.addAndMakeVisible (editor);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::navy);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);

    for (const bool enabled : { true, false })
    {
        editor.setEnabled (enabled);

        auto image = makeClearImage (200, 30);
        RecordingContext context (image);
        juce::Graphics g (context);
        lookAndFeel->fillTextEditorBackground (g, 200, 30, editor);
        lookAndFeel->drawTextEditorOutline (g, 200, 30, editor);

        const auto paths = context.ofKind (Kind::path);
        // Enabled editors get the background and an outline; disabled ones get the background
        // alone.
        ASSERT_EQ (paths.size(), enabled ? 2u : 1u) << enabled;
        EXPECT_EQ (paths[0].colour, juce::Colours::navy);
        EXPECT_EQ (paths[0].bounds, juce::Rectangle<float> (0, 0, 200, 30));
        // A rounded shape: the very corner is outside it, a point 6 in along the edge is inside.
        EXPECT_FALSE (paths[0].path.contains (0.5f, 0.5f));
        EXPECT_TRUE (paths[0].path.contains (6.5f, 0.5f));

        if (enabled)
        {
            EXPECT_EQ (paths[1].colour, juce::Colours::red);
            EXPECT_NEAR (paths[1].bounds.getWidth(), 201.0f, 0.01f); // a stroke of 1 around 0..200
        }
    }
}

TEST_F (LookAndFeelTest, AFocusedEditorIsOutlinedInTheFocusColourUnlessReadOnly)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    juce::TextEditor editor;
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::lime);
    editor.setBounds (0, 0, 200, 30);
    // Keyboard focus needs a real window on the desktop, so the editor is added as a temporary
    // window and brought to the front.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    editor.toFront (true);
    editor.grabKeyboardFocus();
    // Focus arrives through the message loop, so messages are run until the editor reports it, and
    // the test stops if it never does.
    ASSERT_TRUE (runMessagesUntil ([&] { return editor.hasKeyboardFocus (true); }));

    for (const bool readOnly : { false, true })
    {
        editor.setReadOnly (readOnly);

        auto image = makeClearImage (200, 30);
        RecordingContext context (image);
        juce::Graphics g (context);
        lookAndFeel->drawTextEditorOutline (g, 200, 30, editor);

        // Each outline draw records exactly one fill: focus colour while editable, the plain
        // outline colour once read-only.
        ASSERT_EQ (context.fills.size(), 1u);
        EXPECT_EQ (context.fills[0].colour, readOnly ? juce::Colours::red : juce::Colours::lime) << readOnly;
    }

    editor.removeFromDesktop();
}

TEST_F (LookAndFeelTest, PopupMenusAreFilledWithoutABorder)
{
    auto image = makeClearImage (150, 90);
    RecordingContext context (image);
    juce::Graphics g (context);
    lookAndFeel->drawPopupMenuBackground (g, 150, 90);

    // The popup menu background is a single rectangle over the whole area in the panel grey, with
    // no border fill after it.
    ASSERT_EQ (context.fills.size(), 1u);
    EXPECT_EQ (context.fills[0].bounds, juce::Rectangle<float> (0, 0, 150, 90));
    EXPECT_EQ (context.fills[0].colour, juce::Colour (51, 51, 51));
}

//==============================================================================
TEST_F (LookAndFeelTest, TooltipsOpenAwayFromTheParentsCentre)
{
    // The parent's centre is (500, 400). A pointer past it on an axis opens the tip toward the
    // centre on that axis.
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const juce::String tip = "Excluded from sync";

    const struct
    {
        juce::Point<int> pointer;
        bool leftOfPointer, abovePointer;
    } cases[] = {
        { { 100, 100 }, false, false },
        { { 900, 100 }, true, false },
        { { 100, 700 }, false, true },
        { { 900, 700 }, true, true },
        { { 500, 400 }, false, false }, // the centre itself is not past it
        { { 501, 401 }, true, true },
    };

    for (const auto& row : cases)
    {
        const auto bounds = lookAndFeel->getTooltipBounds (tip, row.pointer, parent);
        const auto where = row.pointer.toString();

        // Left of the pointer the tip ends 12 pixels before it; otherwise it starts 24 pixels
        // after it. Vertically the gap is 6 pixels on either side.
        if (row.leftOfPointer)
            EXPECT_EQ (bounds.getRight(), row.pointer.x - 12) << where;
        else
            EXPECT_EQ (bounds.getX(), row.pointer.x + 24) << where;

        if (row.abovePointer)
            EXPECT_EQ (bounds.getBottom(), row.pointer.y - 6) << where;
        else
            EXPECT_EQ (bounds.getY(), row.pointer.y + 6) << where;
    }
}

TEST_F (LookAndFeelTest, TooltipsHaveMarginsAroundTheirTextAndStayInTheParent)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const auto oneLine = lookAndFeel->getTooltipBounds ("A", { 10, 10 }, parent);
    const auto shortLine = lookAndFeel->getTooltipBounds ("Up to Date", { 10, 10 }, parent);

    EXPECT_GT (shortLine.getWidth(), oneLine.getWidth());
    // Even a single letter gives a width of at least 28 and a height above 22, which is the margin
    // added around the text.
    EXPECT_GE (oneLine.getWidth(), 28);
    EXPECT_GT (oneLine.getHeight(), 12 + 10);

    // Longer than 400: wraps, so it grows in height, not beyond 428 in width.
    const juce::String longTip = juce::String::repeatedString ("The Product Database lists a newer version of this plug-in. ", 4);
    const auto wrapped = lookAndFeel->getTooltipBounds (longTip, { 10, 10 }, parent);
    // The 4-times repeated sentence is far wider than 400 pixels, so it must wrap and end up at
    // most 428 wide, which allows for the margins, and more than two single lines high.
    EXPECT_LE (wrapped.getWidth(), 428);
    EXPECT_GT (wrapped.getHeight(), 2 * oneLine.getHeight());

    const juce::Rectangle<int> small (0, 0, 500, 300);
    // In a 500 × 300 parent the wrapped tip would overflow at its usual place, so it must be moved
    // until it fits inside.
    const auto moved = lookAndFeel->getTooltipBounds (longTip, { 200, 10 }, small);
    EXPECT_TRUE (small.contains (moved)) << moved.toString();
}

//==============================================================================
namespace
{
struct HeaderPaint
{
    // The recording context is held by pointer so the returned struct can carry it, and its
    // records, out of the painting function.
    std::unique_ptr<RecordingContext> context;
    juce::Image image;
};

HeaderPaint paintHeaderColumn (LookAndFeel& lookAndFeel, juce::TableHeaderComponent& header,
                               int width, int height, bool over, bool down, int flags)
{
    HeaderPaint painted;
    painted.image = makeClearImage (width, height);
    painted.context = std::make_unique<RecordingContext> (painted.image);
    juce::Graphics g (*painted.context);
    // The column name and id are fixed, so only the size, mouse state and sort flags vary between
    // calls.
    lookAndFeel.drawTableHeaderColumn (g, header, "Installed Version", 7, width, height, over, down, flags);
    return painted;
}
} // namespace

TEST_F (LookAndFeelTest, HeaderColumnsShowTheMouseWithTheHighlightColour)
{
    juce::TableHeaderComponent header;
    header.setColour (juce::TableHeaderComponent::highlightColourId, juce::Colours::orange);

    const struct
    {
        bool over, down;
        // No value means the column must draw no rectangle at all.
        std::optional<juce::Colour> fill;
    } cases[] = {
        { false, false, std::nullopt },
        { true, false, juce::Colours::orange.withMultipliedAlpha (0.625f) },
        { true, true, juce::Colours::orange },
        { false, true, juce::Colours::orange },
    };

    for (const auto& row : cases)
    {
        const auto painted = paintHeaderColumn (*lookAndFeel, header, 200, 30, row.over, row.down, 0);
        const auto rectangles = painted.context->ofKind (Kind::rectangle);

        if (! row.fill.has_value())
        {
            EXPECT_TRUE (rectangles.empty());
            continue;
        }

        ASSERT_EQ (rectangles.size(), 1u);
        EXPECT_EQ (rectangles[0].bounds, juce::Rectangle<float> (0, 0, 200, 30));
        EXPECT_EQ (rectangles[0].colour, *row.fill) << row.over << row.down;
    }
}

TEST_F (LookAndFeelTest, SortedHeaderColumnsShowATriangleAtTheRightThatPointsTheSortWay)
{
    juce::TableHeaderComponent header;
    const auto textColour = header.findColour (juce::TableHeaderComponent::textColourId);
    constexpr int width = 200, height = 30;

    // The rightmost height / 2 of the area (0..200 less 4 on each side), less 2 all round.
    const juce::Rectangle<float> arrowBox (181.0f + 2.0f, 2.0f, 15.0f - 4.0f, 26.0f);

    const struct
    {
        int flags;
        bool arrow, pointsUp;
    } cases[] = {
        { 0, false, false },
        { juce::TableHeaderComponent::sortedForwards, true, true },
        { juce::TableHeaderComponent::sortedBackwards, true, false },
    };

    for (const auto& row : cases)
    {
        const auto painted = paintHeaderColumn (*lookAndFeel, header, width, height, false, false, row.flags);
        const auto paths = painted.context->ofKind (Kind::path);
        const auto glyphs = painted.context->getGlyphAnchorBounds();

        // The column name must start between 4 and 6 pixels in, whatever the sort flags.
        EXPECT_GE (glyphs.getX(), 4.0f);
        EXPECT_LT (glyphs.getX(), 6.0f) << "left-aligned";

        if (! row.arrow)
        {
            EXPECT_TRUE (paths.empty());
            continue;
        }

        ASSERT_EQ (paths.size(), 1u) << row.flags;
        const auto& arrow = paths[0];
        EXPECT_EQ (arrow.colour, textColour);
        EXPECT_TRUE (arrowBox.expanded (0.01f).contains (arrow.bounds)) << arrow.bounds.toString();
        // The triangle fills the box's full 11-pixel width and keeps its shape, so its height is
        // set by that width.
        EXPECT_NEAR (arrow.bounds.getWidth(), 11.0f, 0.01f); // as wide as the box; kept in proportion

        // Pointing up: wide at the bottom. Pointing down: wide at the top.
        const auto b = arrow.bounds;
        // A point just inside the bottom-left corner lies in the triangle only when it points up,
        // and one just inside the top-left only when it points down.
        EXPECT_EQ (arrow.path.contains (b.getX() + 1.0f, b.getBottom() - 0.5f), row.pointsUp);
        EXPECT_EQ (arrow.path.contains (b.getX() + 1.0f, b.getY() + 0.5f), ! row.pointsUp);

        writePicture (painted.image, row.pointsUp ? "header-sorted-forwards" : "header-sorted-backwards");
    }
}

TEST_F (LookAndFeelTest, ResizerBarsShowOnlyUnderTheMouseOrWhileDragged)
{
    const struct
    {
        // The bar fills only when the mouse is over it or it is being dragged, or both.
        bool over, dragging, filled;
    } cases[] = { { false, false, false }, { true, false, true }, { false, true, true }, { true, true, true } };

    for (const auto& row : cases)
    {
        auto image = makeClearImage (8, 300);
        RecordingContext context (image);
        juce::Graphics g (context);
        lookAndFeel->drawStretchableLayoutResizerBar (g, 8, 300, true, row.over, row.dragging);

        if (! row.filled)
        {
            EXPECT_TRUE (context.fills.empty());
            continue;
        }

        ASSERT_EQ (context.fills.size(), 1u);
        EXPECT_EQ (context.fills[0].bounds, juce::Rectangle<float> (0, 0, 8, 300));
        // The single fill covers the whole bar in the accent colour at half alpha.
        EXPECT_EQ (context.fills[0].colour, juce::Colour (50, 102, 204).withAlpha (0.5f));
    }
}
