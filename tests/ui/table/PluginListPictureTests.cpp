/*
 * Writes PNG pictures of the table for a person to look at, and checks that marked and excluded
 * rows use typefaces of their own. The fixture fills seven plug-ins covering every status, with
 * one marked and one excluded. It then gives the unsupported plug-in an explanation by replacing
 * its list entry. It installs the fixture's look and feel as the default, and TearDown undoes
 * this. Pictures are judged only by existing with more than 1000 bytes, never by content.
 */
#include "TableViewTestSupport.h"

#include "zarvo/ui/widgets/LookAndFeel.h"

using namespace zarvo;
using namespace zarvo::test;

namespace
{
using S = ProductEntry::Status;

/** Pictures of the table for a person to look at, in the build folder; they are not compared. */
class PluginListPictureTest : public TableViewTest
{
protected:
    void SetUp() override
    {
        // The two id 3 entries differ in format, VST3 and CLAP, so they are two keys.
        fill ({ { .id = 1, .format = "VST3", .name = "Alpha Compressor", .maker = "Acme Audio", .category = "Dynamics", .version = "1.2.0", .status = S::unsynced },
                { .id = 2, .format = "CLAP", .name = "Bravo Delay (marked)", .maker = "Bolt", .category = "Delay", .version = "2.0", .status = S::pdbNewer, .pdbVersion = "2.1", .lastSyncedMs = 1765600000000 },
                { .id = 3, .format = "VST3", .name = "Charlie Reverb", .maker = "Acme Audio", .category = "Reverb", .version = "3.1", .status = S::localNewer, .pdbVersion = "3.0", .lastSyncedMs = 1765600000000 },
                { .id = 4, .format = "Kontakt", .name = "Delta Strings", .maker = "Dune Samples", .category = "Instrument", .version = "1.0", .status = S::upToDate, .pdbVersion = "1.0", .lastSyncedMs = 1765600000000 },
                { .id = 5, .format = "VST3", .name = "Echo Chamber (excluded)", .maker = "Bolt", .category = "Delay", .status = S::notFound, .excluded = true },
                { .id = 6, .format = "VST3", .name = "Foxtrot Analyser", .maker = "Dune Samples", .category = "Analyser", .status = S::ignore },
                { .id = 3, .format = "CLAP", .name = "India Reverb", .maker = "Bolt", .category = "Reverb", .status = S::upToDate, .pdbVersion = "1.4", .lastSyncedMs = 1765600000000 } });

        // An explained status shows the "i" badge.
        auto plugin = *list().find (PluginKey { 6, PluginFormat::Type::VST3 });
        // The entry is edited on a copy of the plug-in. The list entry is then replaced by
        // removing it by key and adding the copy, and the change message with pump() lets the
        // table see the change.
        auto entry = plugin.getProductEntry();
        entry.statusInfo = "Not a product the database lists";
        plugin.updateProductEntry (entry);
        list().remove (PluginKey::of (plugin.getDescription()));
        addStored (list(), { plugin });
        list().sendChangeMessage();
        pump();

        // As in the program: text finds its typeface through the default look and feel.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    // Clears both references to lookAndFeel, so nothing still points to it once the fixture is
    // destroyed.
    void TearDown() override
    {
        if (component != nullptr)
            component->setLookAndFeel (nullptr);

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Snapshots the whole component at scale 1 into the folder named at build time, replacing any
    // old file. The file is returned so callers can check its size.
    juce::File writePicture (const juce::String& name)
    {
        const auto image = component->createComponentSnapshot (component->getLocalBounds(), true, 1.0f);
        const auto folder = juce::File (ZARVO_UITABLEVIEW_PICTURES);
        EXPECT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
        return file;
    }

    // Gives each status its own background and text colour.
    static Theme makeTheme()
    {
        Theme theme;
        theme.neverSyncedBg = juce::Colour (0xff6c6c6c);   theme.neverSyncedTxt = juce::Colour (0xffffffff);
        theme.notFoundBg = juce::Colour (0xffb23b3b);      theme.notFoundTxt = juce::Colour (0xffffffff);
        theme.localNewerBg = juce::Colour (0xffd9912b);    theme.localNewerTxt = juce::Colour (0xff202020);
        theme.upToDateBg = juce::Colour (0xff3c9a4e);      theme.upToDateTxt = juce::Colour (0xffffffff);
        theme.pdbNewerBg = juce::Colour (0xff3266cc);      theme.pdbNewerTxt = juce::Colour (0xffffffff);
        theme.ignoreBg = juce::Colour (0xff404040);        theme.ignoreTxt = juce::Colour (0xffb0b0b0);
        return theme;
    }

    zarvo::LookAndFeel lookAndFeel;
};
} // namespace

TEST_F (PluginListPictureTest, TheThemedTableWithEveryStatusBadgesMarksAndExclusion)
{
    // The theme is set before the component is built and given the look and feel.
    lookAndFeel.setTheme (makeTheme());
    makeComponent (1500, 620);
    component->setLookAndFeel (&lookAndFeel);
    component->setSelectColumnVisible (true);
    // Marks the plug-in with id 2, Bravo. One row is also ticked and another selected, so the
    // picture shows every row state.
    component->setMarkedPlugins ({ { 2 }, {} });
    model().setRowChecked (rowOf ("Delta Strings"), true);
    table().selectRow (rowOf ("Charlie Reverb"));
    pump();

    const auto file = writePicture ("plugin-table-themed");
    // More than 1000 bytes is taken as a sign that something was drawn.
    EXPECT_GT (file.getSize(), 1000);

    // The same first start offline, before any theme arrived.
    zarvo::LookAndFeel plain;
    component->setLookAndFeel (&plain);
    EXPECT_GT (writePicture ("plugin-table-without-theme").getSize(), 1000);

    // A window so narrow that the badges wrap.
    component->setLookAndFeel (&lookAndFeel);
    // At 520 px wide the badges wrap. A top that is a multiple of 40 and over 40 means at least
    // two badge rows.
    component->setSize (520, 520);
    EXPECT_EQ (table().getY() % 40, 0);
    EXPECT_GT (table().getY(), 40);
    EXPECT_GT (writePicture ("plugin-table-narrow").getSize(), 1000);
}

TEST_F (PluginListPictureTest, MarkedAndExcludedRowsAreDrawnInFacesOfTheirOwn)
{
    makeComponent (1500, 620);
    component->setMarkedPlugins ({ { 2 }, {} });
    pump();

    // The shape of one letter, so that a face that only carries the asked style's name
    // over an upright face does not pass.
    const auto letterOf = [this] (const juce::String& name) {
        const auto* plugin = model().getPlugin (rowOf (name));
        EXPECT_NE (plugin, nullptr) << name;

        juce::Path outline;

        if (plugin != nullptr)
        {
            const auto typeface = model().getCellFont (*plugin).getTypefacePtr();
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions ("l", glyphs, offsets);
            typeface->getOutlineForGlyph (glyphs.getFirst(), outline);
        }

        return outline.toString();
    };

    const auto plain = letterOf ("Alpha Compressor");
    const auto marked = letterOf ("Bravo Delay (marked)");
    const auto excluded = letterOf ("Echo Chamber (excluded)");

    EXPECT_FALSE (plain.isEmpty());
    // All three faces must differ pairwise: plain, marked and excluded.
    EXPECT_NE (marked, plain);
    EXPECT_NE (excluded, plain);
    EXPECT_NE (marked, excluded);
}
