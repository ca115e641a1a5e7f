/*
 * Checks that DefaultTypeface picks a preferred sans-serif family only when the installed list
 * holds that exact name. The parameterised cases inject the installed list; the other tests use
 * the system list. The TypefaceInk tests paint real widgets with the look and feel, count the
 * inked pixels and write pictures to look at. They fail when text comes out blank or when its
 * glyphs have no width.
 */
#include "UiTestHelpers.h"

#include "zarvo/ui/DefaultTypeface.h"

using zarvo::DefaultTypeface;
using namespace zarvo::test;

namespace
{
// One case: a description for gtest output, the injected family list, the preferred name and the
// expected result.
struct TypefaceCase
{
    const char* description;
    juce::StringArray installed;
    const char* preferred;
    juce::String expected;
};

// Makes gtest name a failing case by its description rather than by the raw bytes of the struct.
void PrintTo (const TypefaceCase& param, std::ostream* out) { *out << param.description; }

class DefaultTypefaceChoice : public testing::TestWithParam<TypefaceCase> {};

const juce::String jucesDefault; // empty: the look and feel keeps JUCE's own default

// Matching is exact: another letter case ("verdana") or a longer name ("Verdana Pro") doesn't
// count, and an empty preference gives an empty result.
INSTANTIATE_TEST_SUITE_P (Families, DefaultTypefaceChoice, testing::Values (
    TypefaceCase { "installed", { "DejaVu Sans", "Verdana" }, "Verdana", "Verdana" },
    TypefaceCase { "absent", { "DejaVu Sans", "Liberation Sans" }, "Verdana", jucesDefault },
    TypefaceCase { "only a family of another case", { "verdana" }, "Verdana", jucesDefault },
    TypefaceCase { "only a longer family name", { "Verdana Pro" }, "Verdana", jucesDefault },
    TypefaceCase { "no fonts at all", {}, "Verdana", jucesDefault },
    TypefaceCase { "nothing preferred", { "DejaVu Sans" }, "", jucesDefault }));
} // namespace

TEST_P (DefaultTypefaceChoice, UsesThePreferredFamilyOnlyWhereItIsInstalled)
{
    const auto& param = GetParam();
    // The lambda replaces the system font query with the case's list.
    const DefaultTypeface typeface ([&] { return param.installed; });

    EXPECT_EQ (typeface.getSansSerifName (param.preferred), param.expected) << param.description;
}

TEST (DefaultTypefaceSystem, TheSystemListHoldsTheFontsTheSetupInstalls)
{
    // scripts/setup.sh installs DejaVu, so text widths are alike on every machine.
    EXPECT_TRUE (DefaultTypeface::findInstalledFamilies().contains ("DejaVu Sans"));
}

//==============================================================================
class TypefaceInk : public UiTest {};

TEST_F (TypefaceInk, TheLookAndFeelsDefaultTypefaceIsOneThatIsInstalled)
{
    const auto name = DefaultTypeface().getSansSerifName (zarvo::LookAndFeel::preferredTypefaceName);
    const auto installed = DefaultTypeface::findInstalledFamilies();

    // An empty name means the look and feel keeps JUCE's own default, which passes too.
    EXPECT_TRUE (name.isEmpty() || installed.contains (name)) << name;

    const auto typeface = lookAndFeel->getTypefaceForFont (juce::Font (16.0f));
    ASSERT_NE (typeface, nullptr);
    // "Cancel" at 16 points must measure over 20 units, so the typeface has real glyph advances.
    EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("Cancel"), 20.0f);
}

TEST_F (TypefaceInk, TextDrawnWithTheLookAndFeelLeavesInk)
{
    juce::TextButton button ("Sync With Zarvo");
    button.setBounds (0, 0, 200, 40);

    auto painted = paintComponent (button);
    writePicture (painted.image, "typeface-text-button");

    // Inside the text box only: the rounded background is drawn around it.
    const auto glyphs = painted.context->getGlyphAnchorBounds();
    // The button must have drawn at least one glyph; their anchor bounds were taken from the
    // recording just above.
    ASSERT_FALSE (painted.context->ofKind (RecordingContext::Kind::glyph).empty());

    auto textOnly = makeClearImage (200, 40);
    {
        juce::Graphics g (textOnly);
        // Draws only the text onto a clear image of its own, so the ink counted leaves out the
        // button's background.
        lookAndFeel->drawButtonText (g, button, false, false);
    }
    writePicture (textOnly, "typeface-button-text-alone");

    EXPECT_GT (countInk (textOnly), 100) << "text drawn without ink: the typeface is missing";
    // The glyph anchors spread over more than 60 units only if each glyph moves the pen forward.
    EXPECT_GT (glyphs.getWidth(), 60.0f) << "glyphs are stacked: zero-width typeface";
}

TEST_F (TypefaceInk, ALabelInTheDefaultFontLeavesInk)
{
    juce::Label label ({}, "Plivenna 0.3.0.1");
    label.setBounds (0, 0, 240, 30);

    auto painted = paintComponent (label);
    writePicture (painted.image, "typeface-label");

    // Over 100 inked pixels in the label's 240 x 30 image shows that its text was drawn.
    EXPECT_GT (countInk (painted.image), 100);
}
