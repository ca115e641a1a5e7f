/*
 * Tests the form that turns a plug-in description into a product-entry request. It covers the
 * editors the form fills, which toggles it ticks and locks, the request it makes, screenshot
 * address checks, stored defaults and the layout. makeForm builds each form with the fixture's
 * temporary settings, a dialog without an api, and a callback that only counts creations. Helpers
 * from FormTestHelpers click toggles and describe the locked toggles, the ticked toggles and the
 * request as strings to compare. The last test paints a form to a PNG for a person to look at.
 */
#include "FormTestHelpers.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

using OperatingSystem = CreateProductRequest::OperatingSystem;

namespace
{
// Short names for the table rows below.
constexpr auto windows = OperatingSystem::Windows;
constexpr auto mac = OperatingSystem::macOS;
constexpr auto linux = OperatingSystem::Linux;

const juce::String appleSilicon { "Apple Silicon / Universal Binary" };

/** Forms without a window: construction, ticks, locks, stored defaults, the request and
    the layout. None of them sends anything. */
class CreateProductEntryFormTest : public testing::Test
{
protected:
    // One GUI initialiser per suite, needed to build components without a window; the static is
    // defined after the class.
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    std::unique_ptr<CreateProductEntryComponent> makeForm (const juce::PluginDescription& description,
                                                           OperatingSystem runningSystem = linux,
                                                           int width = 740, int height = 680)
    {
        // The running system is passed explicitly and defaults to linux here; 740 by 680 is the
        // size the layout test calls the dialog size.
        auto form = std::make_unique<CreateProductEntryComponent> (apiDialog, PluginInformation (description), stored.settings,
                                                                   [this] (const CreateProductResponse&) { ++createdCalls; },
                                                                   runningSystem);
        form->setSize (width, height);
        return form;
    }

    void storeDefaults (const juce::String& text)
    {
        // Writes raw text under the settings key, bypassing saveDefaults, so malformed or foreign
        // XML can be tried.
        stored.file.setValue ("createEntryDefaults", text);
    }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    TemporarySettings stored;
    // Has no api, so nothing any form does here reaches a server.
    MyZarvoApiDialog apiDialog { nullptr, nullptr };
    int createdCalls = 0;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> CreateProductEntryFormTest::gui;
} // namespace

//==============================================================================
TEST_F (CreateProductEntryFormTest, RunsOnLinuxHere)
{
    // The suite expects to run on Linux.
    EXPECT_EQ (CreateProductEntryComponent::getRunningOperatingSystem(), OperatingSystem::Linux);

    PluginInformation plugin { makeDescription ("VST3", false) };
    // Without a running-system argument, the form locks Linux on this machine.
    CreateProductEntryComponent form { apiDialog, plugin, stored.settings, [] (const CreateProductResponse&) {} };

    // Locked are the plug-in's kind, the running system, its format, and Apple Silicon, which
    // stays locked while macOS is unticked.
    EXPECT_EQ (lockedToggles (form), "Effect,Apple Silicon / Universal Binary,Linux,VST3");
    // describe() gives the request's os, oses, formats, types, options and primary type as one
    // line.
    EXPECT_EQ (describe (form.makeRequest()), "os=Linux oses=Linux formats=VST3 types=Effect options= type=effect");
}

TEST_F (CreateProductEntryFormTest, FilledFromTheDescription)
{
    auto form = makeForm (makeDescription ("VST3", false));

    EXPECT_EQ (findEditor (*form, "Name").getText(), "Alpha Verb");
    EXPECT_EQ (findEditor (*form, "Categories").getText(), "Fx|Reverb");
    EXPECT_EQ (findEditor (*form, "Price").getText(), "");
    EXPECT_EQ (findEditor (*form, "Screenshot URL").getText(), "");
    // Price and Screenshot URL start empty; only Name and Categories come from the description.
    EXPECT_EQ (findEditor (*form, "Categories").getTextToShowWhenEmpty(),
               "Comma or pipe separated list of categories, e.g. Reverb,Convolution Reverb");
    EXPECT_EQ (findEditor (*form, "Price").getTooltip(),
               juce::String::fromUTF8 ("Examples: $99.99 or \xe2\x82\xac" "99.99 or Free or $99.99 / \xe2\x82\xac" "99.99 / \xc2\xa3" "109.99, etc."));
    EXPECT_EQ (findEditor (*form, "Screenshot URL").getTooltip(),
               "URL to a screenshot of your plugin. This will be used as the default screenshot for your product.");
    // Section labels are 4 larger than a default label's font.
    EXPECT_EQ (findLabel (*form, "Operating Systems").getFont().getHeight(), juce::Label().getFont().getHeight() + 4.0f);
    EXPECT_EQ (findLabel (*form, "Plugin Formats").getFont().getHeight(), juce::Label().getFont().getHeight() + 4.0f);

    // Escape and Return reach the dialog window.
    for (auto* label : { "Name", "Categories", "Price", "Screenshot URL" })
    {
        // false means the editor leaves the key unhandled, so it passes up to the window.
        EXPECT_FALSE (findEditor (*form, label).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << label;
        EXPECT_FALSE (findEditor (*form, label).keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << label;
    }
}

TEST_F (CreateProductEntryFormTest, FocusOrder)
{
    auto form = makeForm (makeDescription ("VST3", false));
    juce::StringArray inOrder;

    // Pairs of explicit focus order and control text, sorted by order.
    std::vector<std::pair<int, juce::String>> controls;

    for (auto* child : form->getChildren())
    {
        // Labels are skipped; only buttons and editors are counted.
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            continue;

        const auto text = [child]() -> juce::String
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
                return button->getButtonText();

            // An editor is named by the label that comes right after it among the form's children.
            const auto& children = child->getParentComponent()->getChildren();
            return dynamic_cast<juce::Label*> (children[children.indexOf (child) + 1])->getText();
        }();

        controls.emplace_back (child->getExplicitFocusOrder(), text);
    }

    std::sort (controls.begin(), controls.end());

    for (auto& [order, text] : controls)
        inOrder.add (juce::String (order) + " " + text);

    // Twenty controls in one unbroken order, 0 to 19.
    EXPECT_EQ (inOrder.joinIntoString (", "),
               "0 Name, 1 Categories, 2 Price, 3 Screenshot URL, 4 Instrument, 5 Effect, 6 Windows, 7 macOS, "
               "8 Apple Silicon / Universal Binary, 9 Linux, 10 VST3, 11 VST2, 12 Audio Unit, 13 AAX, 14 CLAP, "
               "15 Standalone, 16 Save Defaults, 17 Clear Defaults, 18 Create PDB Entry, 19 Cancel");
}

//==============================================================================
TEST_F (CreateProductEntryFormTest, LocksAndTheRequestTheyMake)
{
    // Each row builds a form for a format name and kind on a running system, clicks toggles in
    // order, then compares the locked toggles and the request. Systems and formats are listed in a
    // fixed order whatever the click order. Type is instrument whenever Instrument is ticked.
    // Format names match exactly, with VST meaning VST2, AudioUnit meaning Audio Unit, Standalone
    // App meaning Standalone, and Kontakt or clap matching nothing. With macOS ticked, Apple
    // Silicon unlocks, and ticking it adds MacArm.
    const struct
    {
        const char* name;
        const char* formatName;
        bool isInstrument;
        OperatingSystem runningSystem;
        std::vector<const char*> clicks;
        const char* locked;
        const char* request;
    } cases[] {
        { "effect VST3 on Linux", "VST3", false, linux, {},
          "Effect,Apple Silicon / Universal Binary,Linux,VST3",
          "os=Linux oses=Linux formats=VST3 types=Effect options= type=effect" },
        { "effect VST3 on Windows", "VST3", false, windows, {},
          "Effect,Windows,Apple Silicon / Universal Binary,VST3",
          "os=Windows oses=Windows formats=VST3 types=Effect options= type=effect" },
        { "instrument CLAP on macOS: Apple Silicon is free", "CLAP", true, mac, {},
          "Instrument,macOS,CLAP",
          "os=macOS oses=macOS formats=CLAP types=Instrument options= type=instrument" },
        { "Apple Silicon on macOS", "CLAP", true, mac, { "Apple Silicon / Universal Binary" },
          "Instrument,macOS,CLAP",
          "os=macOS oses=macOS formats=CLAP types=Instrument options=MacArm type=instrument" },
        { "both kinds: instrument first", "CLAP", true, linux, { "Effect" },
          "Instrument,Apple Silicon / Universal Binary,Linux,CLAP",
          "os=Linux oses=Linux formats=CLAP types=Instrument,Effect options= type=instrument" },
        { "an effect also as instrument", "VST3", false, linux, { "Instrument" },
          "Effect,Apple Silicon / Universal Binary,Linux,VST3",
          "os=Linux oses=Linux formats=VST3 types=Instrument,Effect options= type=instrument" },
        { "macOS then Apple Silicon", "VST3", false, linux, { "macOS", "Apple Silicon / Universal Binary" },
          "Effect,Linux,VST3",
          "os=Linux oses=macOS,Linux formats=VST3 types=Effect options=MacArm type=effect" },
        { "unticking macOS drops Apple Silicon", "VST3", false, linux,
          { "macOS", "Apple Silicon / Universal Binary", "macOS" },
          "Effect,Apple Silicon / Universal Binary,Linux,VST3",
          "os=Linux oses=Linux formats=VST3 types=Effect options= type=effect" },
        { "systems in their order", "VST3", false, linux, { "macOS", "Windows" },
          "Effect,Linux,VST3",
          "os=Linux oses=Windows,macOS,Linux formats=VST3 types=Effect options= type=effect" },
        { "formats in their order", "VST3", false, linux, { "Standalone", "AAX", "CLAP", "Audio Unit", "VST2" },
          "Effect,Apple Silicon / Universal Binary,Linux,VST3",
          "os=Linux oses=Linux formats=VST3,VST2,AudioUnit,CLAP,AAX,Standalone types=Effect options= type=effect" },
        { "VST locks VST2", "VST", false, linux, {},
          "Effect,Apple Silicon / Universal Binary,Linux,VST2",
          "os=Linux oses=Linux formats=VST2 types=Effect options= type=effect" },
        { "AudioUnit", "AudioUnit", true, linux, {},
          "Instrument,Apple Silicon / Universal Binary,Linux,Audio Unit",
          "os=Linux oses=Linux formats=AudioUnit types=Instrument options= type=instrument" },
        { "AAX", "AAX", false, linux, {},
          "Effect,Apple Silicon / Universal Binary,Linux,AAX",
          "os=Linux oses=Linux formats=AAX types=Effect options= type=effect" },
        { "a name that contains a format", "Standalone App", false, linux, {},
          "Effect,Apple Silicon / Universal Binary,Linux,Standalone",
          "os=Linux oses=Linux formats=Standalone types=Effect options= type=effect" },
        { "Kontakt locks no format", "Kontakt", true, linux, {},
          "Instrument,Apple Silicon / Universal Binary,Linux",
          "os=Linux oses=Linux formats= types=Instrument options= type=instrument" },
        { "names are case-sensitive", "clap", false, linux, {},
          "Effect,Apple Silicon / Universal Binary,Linux",
          "os=Linux oses=Linux formats= types=Effect options= type=effect" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto form = makeForm (makeDescription (c.formatName, c.isInstrument), c.runningSystem);

        // Clicks go in the listed order; "unticking macOS drops Apple Silicon" ticks and then
        // unticks macOS.
        for (auto* text : c.clicks)
            click (findToggle (*form, text));

        EXPECT_EQ (lockedToggles (*form), c.locked);
        EXPECT_EQ (describe (form->makeRequest()), c.request);
    }
}

TEST_F (CreateProductEntryFormTest, AppleSiliconFollowsMacOS)
{
    auto form = makeForm (makeDescription ("VST3", false));
    auto& macOS = findToggle (*form, "macOS");
    auto& arm = findToggle (*form, appleSilicon);

    // Apple Silicon stays disabled until macOS is ticked; unticking macOS disables it again and
    // clears its tick.
    EXPECT_FALSE (arm.isEnabled());
    click (macOS);
    EXPECT_TRUE (arm.isEnabled());
    click (arm);
    EXPECT_TRUE (arm.getToggleState());
    click (macOS);
    EXPECT_FALSE (arm.isEnabled());
    EXPECT_FALSE (arm.getToggleState());
}

TEST_F (CreateProductEntryFormTest, TheProductComesFromTheEditorsAndTheDescription)
{
    auto form = makeForm (makeDescription ("VST3", true));
    findEditor (*form, "Name").setText ("Alpha Verb Deluxe");
    findEditor (*form, "Categories").setText ("Reverb,Convolution Reverb");
    findEditor (*form, "Price").setText (juce::String::fromUTF8 ("$99.99 / \xe2\x82\xac" "99.99"));
    findEditor (*form, "Screenshot URL").setText ("https://images.example.com/alpha.png");

    const auto request = form->makeRequest();
    ASSERT_EQ (request.products.size(), 1u);
    const auto& product = request.products.front();

    // uid, brand, version, format and filename come from the description; name, category, price
    // and image from the editors; type is instrument because the description is one.
    EXPECT_EQ (product.uid, 0x0a1b2c3d);
    EXPECT_EQ (product.name, "Alpha Verb Deluxe");
    EXPECT_EQ (product.brand, "Alpha");
    EXPECT_EQ (product.version, "1.2.3");
    EXPECT_EQ (product.format, "VST3");
    EXPECT_EQ (product.filename, "/home/someone/.vst3/Alpha Verb.vst3");
    EXPECT_EQ (product.type, "instrument");
    EXPECT_EQ (product.category, "Reverb,Convolution Reverb");
    EXPECT_EQ (product.price, juce::String::fromUTF8 ("$99.99 / \xe2\x82\xac" "99.99"));
    EXPECT_EQ (product.image, "https://images.example.com/alpha.png");
}

//==============================================================================
TEST_F (CreateProductEntryFormTest, ScreenshotAddresses)
{
    // Empty is valid. Otherwise the text needs http or https in any case and a non-empty host,
    // with an optional user part, IPv4 or bracketed IPv6 host, and a numeric port after any colon.
    // Spaces, controls, angle brackets, empty brackets and relative forms are all refused.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] {
        { "", true },
        { "https://www.example.com/shots/alpha.png", true },
        { "http://example.com", true },
        { "HTTPS://Example.COM/a?b=c#d", true },
        { "https://example.com:8443/a.png", true },
        { "https://user@example.com/a.png", true },
        { "http://127.0.0.1/a.png", true },
        { "http://[::1]:8080/a.png", true },
        { "?x=1", false },
        { "#shot", false },
        { "example.com/a.png", false },
        { "www.example.com", false },
        { "/shots/a.png", false },
        { "ftp://example.com/a.png", false },
        { "file:///home/someone/a.png", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///a.png", false },
        { "https://?a", false },
        { "https://:80/a.png", false },
        { "https://example.com:/a.png", false },
        { "https://example.com:http/a.png", false },
        { "https://exa mple.com/a.png", false },
        { " https://example.com/a.png", false },
        { "https://example.com/a b.png", false },
        { "https://example.com/a.png\n", false },
        { "https://ex<ample>.com/", false },
        { "http://[]/a.png", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CreateProductEntryComponent::isValidScreenshotUrl (c.text), c.valid) << '"' << c.text << '"';
}

//==============================================================================
TEST_F (CreateProductEntryFormTest, StoredDefaultsChangeOnlyTheFreeBoxesTheyName)
{
    // Stored defaults apply only to unlocked boxes they name. Text that is not XML, or has another
    // root, is ignored. A locked box keeps its state whatever is stored, and Apple Silicon stays
    // off unless macOS ends up ticked. clap="yes" ticks CLAP just as "1" ticks AAX.
    const struct
    {
        const char* name;
        const char* stored;             // nullptr: nothing stored
        OperatingSystem runningSystem;
        const char* ticked;
        // Whether Clear Defaults is enabled, which happens only when stored text parsed as the
        // right root element.
        bool clearEnabled;
    } cases[] {
        { "nothing stored", nullptr, linux, "Effect,Linux,VST3", false },
        { "not XML", "<CreateProductEntryDefaults><Oper", linux, "Effect,Linux,VST3", false },
        { "another element", R"(<Defaults><OperatingSystems windows="1"/></Defaults>)", linux, "Effect,Linux,VST3", false },
        { "macOS and Apple Silicon",
          R"(<CreateProductEntryDefaults><OperatingSystems windows="0" mac="1" macArm="1" linux="0"/></CreateProductEntryDefaults>)",
          linux, "Effect,macOS,Apple Silicon / Universal Binary,Linux,VST3", true },
        { "Apple Silicon without macOS stays off",
          R"(<CreateProductEntryDefaults><OperatingSystems macArm="1"/></CreateProductEntryDefaults>)",
          linux, "Effect,Linux,VST3", true },
        { "a locked Windows stays ticked",
          R"(<CreateProductEntryDefaults><OperatingSystems windows="0" linux="1"/></CreateProductEntryDefaults>)",
          windows, "Effect,Windows,Linux,VST3", true },
        { "a locked macOS keeps Apple Silicon free",
          R"(<CreateProductEntryDefaults><OperatingSystems mac="0" macArm="1"/></CreateProductEntryDefaults>)",
          mac, "Effect,macOS,Apple Silicon / Universal Binary,VST3", true },
        { "formats only; a locked format stays ticked",
          R"(<CreateProductEntryDefaults><PluginFormats vst3="0" clap="yes" aax="1" standalone="0"/></CreateProductEntryDefaults>)",
          linux, "Effect,Linux,VST3,AAX,CLAP", true },
        { "no children", R"(<CreateProductEntryDefaults/>)", linux, "Effect,Linux,VST3", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removed so each case starts from nothing stored.
        stored.file.removeValue ("createEntryDefaults");

        if (c.stored != nullptr)
            storeDefaults (c.stored);

        auto form = makeForm (makeDescription ("VST3", false), c.runningSystem);
        EXPECT_EQ (tickedToggles (*form), c.ticked);
        EXPECT_EQ (findTextButton (*form, "Clear Defaults").isEnabled(), c.clearEnabled);
    }
}

TEST_F (CreateProductEntryFormTest, SaveAndClearDefaults)
{
    // Windows is the running system, so Windows and VST3 are locked on.
    auto form = makeForm (makeDescription ("VST3", false), windows);
    auto& clear = findTextButton (*form, "Clear Defaults");
    EXPECT_FALSE (clear.isEnabled());

    click (findToggle (*form, "macOS"));
    click (findToggle (*form, appleSilicon));
    click (findToggle (*form, "CLAP"));
    findEditor (*form, "Price").setText ("Free");
    // Stores all four systems and all six formats, including the locked Windows and VST3 as 1.
    form->saveDefaults();

    // The locked boxes are stored too; the kinds and editors never are.
    const auto storedXml = stored.settings.getCreateEntryDefaultsXml();
    ASSERT_NE (storedXml, nullptr);
    EXPECT_EQ (storedXml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<CreateProductEntryDefaults><OperatingSystems windows="1" mac="1" macArm="1" linux="0"/>)"
               R"(<PluginFormats vst3="1" vst="0" au="0" clap="1" aax="0" standalone="0"/></CreateProductEntryDefaults>)");
    EXPECT_TRUE (clear.isEnabled());

    // The next entry, for an instrument CLAP plug-in on Linux, starts from them.
    auto next = makeForm (makeDescription ("CLAP", true), linux);
    // The Linux CLAP instrument gets Windows, macOS, Apple Silicon and VST3 from the defaults,
    // plus its own locked Linux and CLAP. Price stays empty because editors are not stored.
    EXPECT_EQ (tickedToggles (*next), "Instrument,Windows,macOS,Apple Silicon / Universal Binary,Linux,VST3,CLAP");
    EXPECT_EQ (findEditor (*next, "Price").getText(), "");
    EXPECT_TRUE (findTextButton (*next, "Clear Defaults").isEnabled());

    // Removes the stored key and disables Clear Defaults at once on this form.
    next->clearDefaults();
    EXPECT_EQ (stored.settings.getCreateEntryDefaultsXml(), nullptr);
    EXPECT_FALSE (stored.file.containsKey ("createEntryDefaults"));
    EXPECT_FALSE (findTextButton (*next, "Clear Defaults").isEnabled());

    auto afterClear = makeForm (makeDescription ("CLAP", true), linux);
    // Only the locked boxes are ticked once the defaults are gone.
    EXPECT_EQ (tickedToggles (*afterClear), "Instrument,Linux,CLAP");
}

//==============================================================================
namespace
{
struct ExpectedBounds
{
    const char* control;
    juce::Rectangle<int> bounds;
};

// Searches the form's direct buttons and labels by text; "X editor" drops its last 7 characters to
// find the editor for X. Anything else throws, which the test reports as a failure.
juce::Component& findControl (juce::Component& form, const juce::String& text)
{
    for (auto* child : form.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return *child;

        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return *child;
    }

    if (text.endsWith (" editor"))
        return findEditor (form, text.dropLastCharacters (7));

    throw std::runtime_error (("no control " + text).toStdString());
}
} // namespace

TEST_F (CreateProductEntryFormTest, LayoutAtTheDialogSize)
{
    // Rows of 40 with 10 below each inside a margin of 10; the two columns of 300 side by
    // side; the buttons of 150 with margins of 10 and a gap of 40 fill exactly the 720
    // inside the margins, in the bottom 42.
    const ExpectedBounds expected[] {
        { "Name", { 10, 10, 120, 40 } },                    { "Name editor", { 130, 10, 600, 40 } },
        { "Categories", { 10, 60, 120, 40 } },              { "Categories editor", { 130, 60, 600, 40 } },
        { "Price", { 10, 110, 120, 40 } },                  { "Price editor", { 130, 110, 600, 40 } },
        { "Screenshot URL", { 10, 160, 120, 40 } },         { "Screenshot URL editor", { 130, 160, 600, 40 } },
        { "Type", { 10, 210, 120, 40 } },
        { "Instrument", { 130, 210, 138, 40 } },            { "Effect", { 268, 210, 138, 40 } },
        { "Operating Systems", { 10, 260, 300, 40 } },
        { "Windows", { 10, 300, 300, 40 } },                { "macOS", { 10, 340, 300, 40 } },
        { "Apple Silicon / Universal Binary", { 30, 380, 280, 40 } },
        { "Linux", { 10, 420, 300, 40 } },
        { "Plugin Formats", { 310, 260, 300, 40 } },
        { "VST3", { 310, 300, 300, 40 } },                  { "VST2", { 310, 340, 300, 40 } },
        { "Audio Unit", { 310, 380, 300, 40 } },            { "AAX", { 310, 420, 300, 40 } },
        { "CLAP", { 310, 460, 300, 40 } },                  { "Standalone", { 310, 500, 300, 40 } },
        { "Save Defaults", { 20, 629, 150, 40 } },          { "Clear Defaults", { 190, 629, 150, 40 } },
        { "Create PDB Entry", { 400, 629, 150, 40 } },      { "Cancel", { 570, 629, 150, 40 } },
    };

    // The bottom row works out as 10 + 150 + 20 + 150 + 60 + 150 + 20 + 150 + 10 = 720, and y 629
    // = 680 − 10 − 42 + 1.
    auto form = makeForm (makeDescription ("VST3", false), linux, 740, 680);

    for (const auto& e : expected)
        EXPECT_EQ (findControl (*form, e.control).getBounds(), e.bounds) << e.control;
}

TEST_F (CreateProductEntryFormTest, LayoutOfANarrowerDialog)
{
    // At 640 wide the editors are 640 − 130 − 10 = 500 wide.
    auto form = makeForm (makeDescription ("VST3", false), linux, 640, 600);

    // The editors give up the width; the columns keep theirs.
    const ExpectedBounds expected[] {
        { "Name editor", { 130, 10, 500, 40 } },            { "Screenshot URL editor", { 130, 160, 500, 40 } },
        { "Effect", { 268, 210, 138, 40 } },
        { "Linux", { 10, 420, 300, 40 } },                  { "Standalone", { 310, 500, 300, 40 } },
    };

    for (const auto& e : expected)
        EXPECT_EQ (findControl (*form, e.control).getBounds(), e.bounds) << e.control;

    // The buttons shrink alike, not below 120, and stay in their order inside the form,
    // centred in the bottom 42.
    juce::Rectangle<int> previous;

    for (auto* text : { "Save Defaults", "Clear Defaults", "Create PDB Entry", "Cancel" })
    {
        const auto bounds = findControl (*form, text).getBounds();
        SCOPED_TRACE (text);
        EXPECT_GE (bounds.getWidth(), 120);
        EXPECT_LT (bounds.getWidth(), 150);
        EXPECT_EQ (bounds.getWidth(), findControl (*form, "Cancel").getWidth());
        // 600 − 10 − 42 + 1 = 549.
        EXPECT_EQ (bounds.getY(), 600 - 10 - 42 + 1);
        EXPECT_EQ (bounds.getHeight(), 40);
        // previous starts empty with right edge 0, so the first button must begin at x 10 or
        // later.
        EXPECT_GE (bounds.getX(), previous.getRight() + 10);
        // 630 is the right edge inside the 10 margin of a 640 form.
        EXPECT_LE (bounds.getRight(), 630);
        previous = bounds;
    }

    // The wider gap between Clear Defaults and Create PDB Entry stays at least 40.
    EXPECT_GE (findControl (*form, "Create PDB Entry").getX() - findControl (*form, "Clear Defaults").getRight(), 40);
}

TEST_F (CreateProductEntryFormTest, PictureForAPerson)
{
    // Stored defaults tick macOS, Apple Silicon and CLAP, so the picture shows defaults applied.
    storeDefaults (R"(<CreateProductEntryDefaults><OperatingSystems mac="1" macArm="1"/><PluginFormats clap="1"/></CreateProductEntryDefaults>)");
    auto form = makeForm (makeDescription ("VST3", false));
    findEditor (*form, "Price").setText ("$49");

    // A cleared ARGB image the size of the form.
    juce::Image image { juce::Image::ARGB, form->getWidth(), form->getHeight(), true };
    {
        // The Graphics ends with this scope, before the image is written out.
        juce::Graphics g { image };
        form->paintEntireComponent (g, true);
    }

    const auto file = juce::File (ZARVO_UIENTRYFORM_PICTURE_FOLDER).getChildFile ("CreateProductEntryComponent.png");
    // Deleted first because a FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream out { file };
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    out.flush();
    // More than 1000 bytes shows a real picture was written.
    EXPECT_GT (file.getSize(), 1000);
}
