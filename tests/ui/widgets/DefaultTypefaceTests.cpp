/*
 * Checks how the typeface helper picks the default sans-serif family and the slanted style for an
 * italic request, and that the faces it leads to really draw slanted, bold and visible text. The
 * helper takes callbacks that list the installed families and a family's styles, so table-driven
 * cases can feed it made-up font lists and compare its answer, where an empty string means JUCE's
 * own choice stands. Other tests use the real system lists and typefaces and measure glyph
 * outlines, widths and painted ink. One test clears and reinstalls the look and feel to check that
 * faces JUCE cached earlier do not win over the slanted ones.
 */
#include "UiTestHelpers.h"

#include "zarvo/ui/widgets/DefaultTypeface.h"

#include <limits>

using zarvo::DefaultTypeface;
using namespace zarvo::test;

namespace
{
// One family-choice case: the families reported as installed, the family asked for, and the name
// the helper must return.
struct TypefaceCase
{
    const char* description;
    juce::StringArray installed;
    const char* preferred;
    juce::String expected;
};

// Google Test finds this overload by argument lookup and prints only the description, so a failing
// case is named by its words and not by a dump of its fields.
void PrintTo (const TypefaceCase& param, std::ostream* out) { *out << param.description; }

class DefaultTypefaceChoice : public testing::TestWithParam<TypefaceCase> {};

const juce::String jucesDefault; // empty: the look and feel keeps JUCE's own default

// Together the cases show that a family is used only on an exact, case-sensitive match of the
// whole name: "verdana" and "Verdana Pro" do not stand for "Verdana". An empty font list or an
// empty preferred name both give the empty result.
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
    // The installed-families callback is the constructor's only argument here, so no real font
    // lookup takes part.
    const DefaultTypeface typeface ([&] { return param.installed; });

    EXPECT_EQ (typeface.getSansSerifName (param.preferred), param.expected) << param.description;
}

//==============================================================================
namespace
{
// One slanted-style case: the styles the family reports, the style JUCE asks for, and the style
// name the helper must return instead.
struct StyleCase
{
    const char* description;
    juce::StringArray familyStyles;
    const char* asked;
    juce::String expected;
};

void PrintTo (const StyleCase& param, std::ostream* out) { *out << param.description; }

class SlantedStyleChoice : public testing::TestWithParam<StyleCase> {};

const juce::String jucesChoice; // empty: JUCE's own lookup stands

// The styles of DejaVu Sans in the order JUCE lists them.
const juce::StringArray dejaVuSans { "Book", "Bold", "Bold Oblique", "Condensed Bold", "Condensed Bold Oblique",
                                     "Condensed", "Condensed Oblique", "ExtraLight", "Oblique" };
// A family with true italics, used for the cases where the helper must leave JUCE's lookup alone.
const juce::StringArray withItalics { "Regular", "Bold", "Bold Italic", "Italic" };

// These cases show that the weight and width words of the asked style must be kept. "Bold Italic"
// maps only to a slanted face that is bold, not semi-bold. "Italic" maps only to a slanted face
// that is not bold but may be light. Upright requests are never rewritten. Oblique, Slanted and
// any-case italic all count as slanted, and an empty style list leaves JUCE's choice.
INSTANTIATE_TEST_SUITE_P (Families, SlantedStyleChoice, testing::Values (
    StyleCase { "italic in an oblique family", dejaVuSans, "Italic", "Oblique" },
    StyleCase { "bold italic in an oblique family", dejaVuSans, "Bold Italic", "Bold Oblique" },
    StyleCase { "a narrower italic keeps its width", dejaVuSans, "Condensed Italic", "Condensed Oblique" },
    StyleCase { "italic in a family that has it", withItalics, "Italic", jucesChoice },
    StyleCase { "bold italic in a family that has it", withItalics, "Bold Italic", jucesChoice },
    StyleCase { "upright", dejaVuSans, "Regular", jucesChoice },
    StyleCase { "bold upright", dejaVuSans, "Bold", jucesChoice },
    StyleCase { "only a lighter weight is slanted", { "Regular", "Bold", "Light Oblique" }, "Italic", "Light Oblique" },
    StyleCase { "no slanted face of the bold weight", { "Regular", "Bold", "Oblique" }, "Bold Italic", jucesChoice },
    StyleCase { "no bold slant for an upright weight", { "Regular", "Bold Oblique" }, "Italic", jucesChoice },
    StyleCase { "semi-bold is not bold", { "Regular", "SemiBold Oblique", "Bold Oblique", "Oblique" }, "Bold Italic", "Bold Oblique" },
    StyleCase { "semi-bold is not plain either", { "Regular", "SemiBold Oblique", "Oblique" }, "Italic", "Oblique" },
    StyleCase { "italic spelt in lower case", { "Regular", "italic" }, "Italic", "italic" },
    StyleCase { "slanted", { "Regular", "Bold", "Slanted", "Bold Slanted" }, "Bold Italic", "Bold Slanted" },
    StyleCase { "oblique asked of an italic family", withItalics, "Oblique", "Italic" },
    StyleCase { "no slanted face at all", { "Regular", "Bold" }, "Italic", jucesChoice },
    StyleCase { "family unknown", {}, "Italic", jucesChoice }));
} // namespace

TEST_P (SlantedStyleChoice, UsesTheFamilysOwnSlantedFaceOfTheSameWeight)
{
    const auto& param = GetParam();
    juce::StringArray askedFamilies;
    // The styles callback records every family it is asked about, so the test can check that the
    // helper looks up only the family it was given.
    const DefaultTypeface typeface (DefaultTypeface::findInstalledFamilies, [&] (const juce::String& family) {
        askedFamilies.add (family);
        return param.familyStyles;
    });

    EXPECT_EQ (typeface.getSlantedStyleName ("Some Sans", param.asked), param.expected) << param.description;

    // With no lookup made the loop checks nothing, so a case that needs no style list also passes.
    for (const auto& family : askedFamilies)
        EXPECT_EQ (family, "Some Sans");
}

TEST (DefaultTypefaceSystem, TheSystemListHoldsTheFontsTheSetupInstalls)
{
    // scripts/setup.sh installs DejaVu, so text widths are alike on every machine.
    EXPECT_TRUE (DefaultTypeface::findInstalledFamilies().contains ("DejaVu Sans"));

    // The reason the look and feel chooses slanted faces itself: JUCE asks for "Italic".
    const auto styles = DefaultTypeface::findFamilyStyles ("DejaVu Sans");
    EXPECT_TRUE (styles.contains ("Oblique")) << styles.joinIntoString (", ");
    EXPECT_TRUE (styles.contains ("Bold Oblique")) << styles.joinIntoString (", ");
    EXPECT_FALSE (styles.contains ("Italic", true)) << styles.joinIntoString (", ");
}

//==============================================================================
class TypefaceInk : public UiTest {};

// The name may be empty, which leaves JUCE's default. Either way the face the look and feel
// returns for a plain 16-pixel font must give "Cancel" a width over 20, which a face without glyph
// widths could not.
TEST_F (TypefaceInk, TheLookAndFeelsDefaultTypefaceIsOneThatIsInstalled)
{
    const auto name = DefaultTypeface().getSansSerifName (zarvo::LookAndFeel::preferredTypefaceName);
    const auto installed = DefaultTypeface::findInstalledFamilies();

    EXPECT_TRUE (name.isEmpty() || installed.contains (name)) << name;

    const auto typeface = lookAndFeel->getTypefaceForFont (juce::Font (16.0f));
    ASSERT_NE (typeface, nullptr);
    EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("Cancel"), 20.0f);
}

TEST_F (TypefaceInk, TextDrawnWithTheLookAndFeelLeavesInk)
{
    // A full button paint records where glyphs land, and a second picture of the text alone keeps
    // the filled background out of the ink count.
    juce::TextButton button ("Sync With Zarvo");
    button.setBounds (0, 0, 200, 40);

    auto painted = paintComponent (button);
    writePicture (painted.image, "typeface-text-button");

    // Inside the text box only: the rounded background is drawn around it.
    const auto glyphs = painted.context->getGlyphAnchorBounds();
    // A paint with no glyph records at all would make the ink and width checks below meaningless,
    // so the test stops here.
    ASSERT_FALSE (painted.context->ofKind (RecordingContext::Kind::glyph).empty());

    auto textOnly = makeClearImage (200, 40);
    {
        juce::Graphics g (textOnly);
        // Only the text is drawn into a clear image, so every pixel that countInk finds comes from
        // glyphs.
        lookAndFeel->drawButtonText (g, button, false, false);
    }
    writePicture (textOnly, "typeface-button-text-alone");

    EXPECT_GT (countInk (textOnly), 100) << "text drawn without ink: the typeface is missing";
    // Over 60 pixels of spread for a 15-letter label means the glyph positions advance, which they
    // do not when every glyph has zero width.
    EXPECT_GT (glyphs.getWidth(), 60.0f) << "glyphs are stacked: zero-width typeface";
}

TEST_F (TypefaceInk, ALabelInTheDefaultFontLeavesInk)
{
    // The Label gets an empty component name and only the text is set, so its painting uses the
    // look and feel's default label font.
    juce::Label label ({}, "Plivenna 0.3.0.1");
    label.setBounds (0, 0, 240, 30);

    auto painted = paintComponent (label);
    writePicture (painted.image, "typeface-label");

    EXPECT_GT (countInk (painted.image), 100);
}

//==============================================================================
namespace
{
/** The shape of one letter of a typeface, in units of the font height. */
juce::Path outlineOf (juce::Typeface& typeface, const juce::String& letter)
{
    // getGlyphPositions fills the glyph numbers and their x offsets. Only the first glyph is used,
    // so a longer string still gives one letter's outline.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (letter, glyphs, offsets);

    juce::Path outline;

    // When the typeface maps the letter to no glyph, the path stays empty.
    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);

    return outline;
}

/** How far an upright stroke leans right: the shift of its middle between the bottom and
    the top tenth of its height, per unit of height. About 0 for upright faces. */
float leanOf (const juce::Path& stroke)
{
    // For a path 1.0 high the band is 0.1, so only points in the top and bottom tenth are counted.
    const auto bounds = stroke.getBounds();
    const auto band = bounds.getHeight() * 0.1f;

    // Each span starts inverted, with left at the largest float and right at the lowest, so the
    // first add sets both ends to that point.
    struct Span
    {
        float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();

        void add (float x) { left = juce::jmin (left, x); right = juce::jmax (right, x); }
        float middle() const { return (left + right) * 0.5f; }
    };

    Span top, bottom;

    // The outline is flattened into straight segments with a tolerance of 0.001, fine enough for a
    // shape only about one unit high, and both ends of each segment are sorted into the bands.
    for (juce::PathFlatteningIterator segment (stroke, {}, 0.001f); segment.next();)
        for (const auto p : { juce::Point<float> (segment.x1, segment.y1), juce::Point<float> (segment.x2, segment.y2) })
        {
            if (p.y <= bounds.getY() + band)
                top.add (p.x);
            else if (p.y >= bounds.getBottom() - band)
                bottom.add (p.x);
        }

    // Example: top middle at 0.30, bottom middle at 0.10 and height 1.0 give a lean of 0.2. That
    // passes the slanted test's 0.1 and fails the upright test's 0.02.
    return (top.middle() - bottom.middle()) / bounds.getHeight();
}

// One style of the DejaVu family: the JUCE style flags to request, and whether the face that comes
// back must be slanted and bold.
struct FaceCase
{
    const char* description;
    int styleFlags;
    bool slanted;
    bool bold;
};

void PrintTo (const FaceCase& param, std::ostream* out) { *out << param.description; }

class DejaVuFaces : public UiTest,
                    public testing::WithParamInterface<FaceCase>
{
protected:
    // The font names DejaVu Sans explicitly at 16 pixels, so the look and feel's face choice is
    // tested apart from the default-family choice.
    juce::Typeface::Ptr faceFor (int styleFlags) const
    {
        return lookAndFeel->getTypefaceForFont (juce::Font ("DejaVu Sans", 16.0f, styleFlags));
    }
};

INSTANTIATE_TEST_SUITE_P (Styles, DejaVuFaces, testing::Values (
    FaceCase { "plain", juce::Font::plain, false, false },
    FaceCase { "bold", juce::Font::bold, false, true },
    FaceCase { "italic", juce::Font::italic, true, false },
    FaceCase { "bold italic", juce::Font::bold | juce::Font::italic, true, true }));
} // namespace

TEST_P (DejaVuFaces, EachStyleGetsAFaceOfItsOwnSlantAndWeight)
{
    const auto& param = GetParam();
    const auto regular = faceFor (juce::Font::plain);
    const auto face = faceFor (param.styleFlags);
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (face, nullptr);

    // Every style must keep the family name. The style string must name Oblique and Bold only
    // where the case asks for them, checked as whole words so a partial match does not count.
    EXPECT_EQ (face->getName(), "DejaVu Sans");

    const auto style = face->getStyle();
    EXPECT_EQ (style.containsWholeWord ("Oblique"), param.slanted) << style;
    EXPECT_EQ (style.containsWholeWord ("Bold"), param.bold) << style;

    // The face's own letters, not only its name: JUCE names a typeface after the style
    // asked for even where it loaded the family's first face instead.
    const auto lean = leanOf (outlineOf (*face, "l"));
    const auto regularLean = leanOf (outlineOf (*regular, "l"));
    // The plain face must itself stand upright, or the lean checks below would compare against a
    // slanted reference.
    EXPECT_NEAR (regularLean, 0.0f, 0.02f);

    if (param.slanted)
        EXPECT_GT (lean, 0.1f) << "the letter l stands upright in the " << param.description << " face";
    else
        EXPECT_NEAR (lean, 0.0f, 0.02f);

    // The same word set in the same family: bold must run at least 5% wider than plain, and any
    // other style within 2% of it.
    const auto widthRatio = face->getStringWidth ("Plugins") / regular->getStringWidth ("Plugins");

    if (param.bold)
        EXPECT_GT (widthRatio, 1.05f) << "the " << param.description << " face is not bold";
    else
        EXPECT_NEAR (widthRatio, 1.0f, 0.02f);
}

TEST_F (TypefaceInk, ItalicTableFontsReachTheSlantedFacesThroughJucesFontCache)
{
    // The plug-in table's fonts: the default family, bold italic for marked rows, italic
    // for excluded ones, resolved as drawing resolves them (through the default look and
    // feel and JUCE's typeface cache).
    const auto regular = juce::Font (16.0f).getTypefacePtr();
    // These fonts give no family name, so getTypefacePtr resolves them by the route normal drawing
    // takes rather than through the look and feel directly.
    const auto italic = juce::Font (16.0f, juce::Font::italic).getTypefacePtr();
    const auto boldItalic = juce::Font (16.0f, juce::Font::bold | juce::Font::italic).getTypefacePtr();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (italic, nullptr);
    ASSERT_NE (boldItalic, nullptr);

    EXPECT_NEAR (leanOf (outlineOf (*regular, "l")), 0.0f, 0.02f);
    EXPECT_GT (leanOf (outlineOf (*italic, "l")), 0.1f) << italic->getName() << " " << italic->getStyle();
    EXPECT_GT (leanOf (outlineOf (*boldItalic, "l")), 0.1f) << boldItalic->getName() << " " << boldItalic->getStyle();
    // Bold italic must be more than 5% wider than italic, which shows it reached a bold slanted
    // face and not the same italic face again.
    EXPECT_GT (boldItalic->getStringWidth ("Plugins"), italic->getStringWidth ("Plugins") * 1.05f);
}

TEST_F (TypefaceInk, FacesCachedBeforeTheLookAndFeelDoNotHideItsSlantedFaces)
{
    // Text drawn before the program's look and feel is installed fills JUCE's typeface
    // cache with JUCE's own choice, the upright face under the name "Italic".
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // The default look and feel is cleared before the object is destroyed, so JUCE never keeps a
    // pointer to a deleted look and feel. The italic font resolved next fills the cache with
    // JUCE's own face.
    lookAndFeel.reset();
    const auto before = juce::Font (16.0f, juce::Font::italic).getTypefacePtr();
    ASSERT_NE (before, nullptr);

    // Only after the program's look and feel is installed as the default must the same italic
    // request reach a slanted face, even though an italic face was already cached.
    lookAndFeel = std::make_unique<zarvo::LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    const auto after = juce::Font (16.0f, juce::Font::italic).getTypefacePtr();
    ASSERT_NE (after, nullptr);
    EXPECT_GT (leanOf (outlineOf (*after, "l")), 0.1f) << after->getName() << " " << after->getStyle();
}
