/*
 * Tests of the plug-in table component, built through the fixture over a standard list with each
 * test calling makeComponent itself. Every check follows the same path: act on the component, its
 * header, its menus or the settings and list, then call pump() before reading anything that
 * updates later. Menus are read as MenuEntry rows, with "-" for a separator, and are acted on by
 * running an item's action, as a click would. The six status badges are read as one summary
 * string. Stored state is checked by building the component again over the same settings, or by
 * reading the settings directly.
 */
#include "TableViewTestSupport.h"

#include "support/ChangeCounter.h"
#include "ui/widgets/RecordingContext.h"

#include "zarvo/ui/widgets/LookAndFeel.h"

#include "zarvo/ui/table/MenuItemWithCount.h"

using namespace zarvo;
using namespace zarvo::test;

namespace
{
using S = ProductEntry::Status;

/** The items of a menu by their text, each with its tick and, for counted items, its count. */
struct MenuEntry
{
    // The item's own text, the name label of a counted item, or "-" for a separator.
    juce::String text;
    bool ticked = false;
    // Stays empty for items that are not MenuItemWithCount components.
    juce::String count;
};

// Walks only the menu's top level, since the iterator is built without searching submenus. The
// result keeps the menu's order, so tests can index it directly.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> result;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            // A separator keeps its slot as "-" with no tick and no count, so later indices stay
            // in step with the menu.
            result.push_back ({ "-" });
            continue;
        }

        MenuEntry entry { item.text, item.isTicked };

        // Counted items carry their name in a custom component, so item.text is replaced by that
        // component's name label. Plain items fail the cast and keep an empty count.
        if (auto* counted = dynamic_cast<MenuItemWithCount*> (item.customComponent.get()))
        {
            entry.text = counted->getNameLabel().getText();
            entry.count = counted->getCountLabel().getText();
        }

        result.push_back (entry);
    }

    return result;
}

/** Chooses an item of a menu as a click on it would: runs its action. */
void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    // The first item whose text or counted name label equals text wins. Each call takes a freshly
    // built menu, so the action reflects the component's state at the moment the menu was created.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto* counted = dynamic_cast<MenuItemWithCount*> (item.customComponent.get());

        if (item.text == text || (counted != nullptr && counted->getNameLabel().getText() == text))
        {
            // Inside a void helper, ASSERT_TRUE only returns from choose. The test itself goes on,
            // marked as failed.
            ASSERT_TRUE (item.action != nullptr) << text;
            item.action();
            return;
        }
    }

    FAIL() << "no menu item " << text;
}

// Passing true to both calls counts and indexes only visible columns. The ids therefore come out
// in display order, with hidden columns skipped.
std::vector<int> visibleColumnIds (juce::TableHeaderComponent& header)
{
    std::vector<int> ids;

    for (int i = 0; i < header.getNumColumns (true); ++i)
        ids.push_back (header.getColumnIdOfIndex (i, true));

    return ids;
}

class PluginListComponentTest : public TableViewTest
{
protected:
    // Only the list is filled here. Tests can still change the settings before they build the
    // component.
    void SetUp() override { fillStandard(); }

    // Gives one "Label=count" part per badge in a fixed status order, with "*" added when the
    // badge is toggled on, for example "Not Found=1*". The parts are joined by ", ".
    juce::String badgeSummary()
    {
        juce::StringArray parts;

        for (auto status : { S::unsynced, S::pdbNewer, S::localNewer, S::upToDate, S::notFound, S::ignore })
        {
            // The pointer is used without a check, so every one of the six statuses must have a
            // badge.
            auto* badge = component->getStatusBadge (status);
            parts.add (badge->getButtonText() + "=" + badge->getBadgeText() + (badge->getToggleState() ? "*" : ""));
        }

        return parts.joinIntoString (", ");
    }
};
} // namespace

//==============================================================================
TEST_F (PluginListComponentTest, FirstStartShowsEveryColumnButSelectSortedByNameWithBadgesOff)
{
    makeComponent();
    pump();

    auto& header = table().getHeader();
    // Nine columns, ids 2 to 10, show. The select column is not among them.
    EXPECT_EQ (visibleColumnIds (header), (std::vector<int> { 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (header.getSortColumnId(), PluginTableModel::nameColumn);
    EXPECT_TRUE (header.isSortedForwards());
    // Seven names show, and the badge counts 1+1+1+2+1+1 add up to the same seven.
    EXPECT_EQ (shownNames(), "Alpha Bravo Charlie Delta Echo Foxtrot India");

    EXPECT_EQ (component->getFormatFilterButton().getButtonText(), "All Formats");
    EXPECT_FALSE (component->getFormatFilterButton().getToggleState());
    EXPECT_FALSE (component->getMoreFiltersButton().getToggleState());
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=1, Local Newer=1, Up to Date=2, Not Found=1, Unsupported=1");

    // The badges stand left to right in that order, the filter buttons at the right end.
    int lastX = -1;

    for (auto status : { S::unsynced, S::pdbNewer, S::localNewer, S::upToDate, S::notFound, S::ignore })
    {
        const auto bounds = component->getStatusBadge (status)->getBounds();
        EXPECT_GT (bounds.getX(), lastX);
        EXPECT_EQ (bounds.getY(), 0);
        EXPECT_EQ (bounds.getHeight(), 30);
        lastX = bounds.getX();
    }

    // The rightmost filter button ends 5 px inside the 1200 px width.
    EXPECT_EQ (component->getMoreFiltersButton().getRight(), 1200 - 5);
    EXPECT_LT (component->getFormatFilterButton().getRight(), component->getMoreFiltersButton().getX());
    // The table starts 40 px down, below the 30 px badge row, and fills the remaining 660 px of a
    // 700 px tall component.
    EXPECT_EQ (table().getBounds(), juce::Rectangle<int> (0, 40, 1200, 660));
    EXPECT_EQ (table().getRowHeight(), 60);
    EXPECT_EQ (table().getHeaderHeight(), 30);
    EXPECT_FLOAT_EQ (model().getFontHeight(), 16.0f);
}

TEST_F (PluginListComponentTest, TheHeaderLayoutIsStoredAndRestoredWithSelectAlwaysHidden)
{
    makeComponent();
    // The select column is shown before the layout is stored, to prove that restoring hides it
    // anyway.
    component->setSelectColumnVisible (true);
    EXPECT_TRUE (component->isSelectColumnVisible());
    auto& header = table().getHeader();
    // With select still visible the order is 1,2,3,... and moving developer to visible index 2
    // gives 1,2,6,3,... Restored without select, this becomes 2,6,3,...
    header.moveColumn (PluginTableModel::developerColumn, 2);
    header.setColumnWidth (PluginTableModel::nameColumn, 321);
    // Descending by developer. After the restore, Foxtrot comes first.
    header.setSortColumnId (PluginTableModel::developerColumn, false);
    pump();

    const auto stored = settings().getPluginListHeaderLayout();
    ASSERT_TRUE (stored.isNotEmpty());

    // A second makeComponent replaces the first, so the new header can only get its layout from
    // the settings.
    makeComponent();
    pump();
    auto& restored = table().getHeader();
    EXPECT_FALSE (component->isSelectColumnVisible());
    EXPECT_EQ (visibleColumnIds (restored), (std::vector<int> { 2, 6, 3, 4, 5, 7, 8, 9, 10 }));
    EXPECT_EQ (restored.getColumnWidth (PluginTableModel::nameColumn), 321);

    // The restored sort reaches the model.
    EXPECT_EQ (model().getSortColumnId(), PluginTableModel::developerColumn);
    EXPECT_FALSE (model().isSortedForwards());
    EXPECT_EQ (shownNames().upToFirstOccurrenceOf (" ", false, false), "Foxtrot");
}

TEST_F (PluginListComponentTest, AnUnreadableHeaderLayoutLeavesTheColumnsAsAdded)
{
    // Two hundred unclosed nested tags.
    juce::String deep;

    for (int i = 0; i < 200; ++i)
        deep << "<a>";

    // Five layouts the header cannot use: not XML, a character reference to zero, very deep
    // nesting, an entity declaration, and the wrong root tag. Each must leave the default columns,
    // the name sort and a name width of 200.
    const juce::StringArray layouts { "not a layout", "<TABLELAYOUT sortedCol=\"6\">&#0;</TABLELAYOUT>", deep,
                                      "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><TABLELAYOUT/>",
                                      "<OTHER><COLUMN id=\"6\" visible=\"0\"/></OTHER>" };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.substring (0, 40));
        settings().setPluginListHeaderLayout (layout);
        makeComponent();
        pump();
        EXPECT_EQ (visibleColumnIds (table().getHeader()), (std::vector<int> { 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
        EXPECT_EQ (model().getSortColumnId(), PluginTableModel::nameColumn);
        EXPECT_EQ (table().getHeader().getColumnWidth (PluginTableModel::nameColumn), 200);
    }
}

TEST_F (PluginListComponentTest, TheFormatMenuCountsTheWholeListAndStoresItsChoice)
{
    makeComponent();
    // A row is selected so the test can show that choosing a format clears the selection.
    table().selectRow (rowOf ("Alpha"));

    const auto entries = entriesOf (component->createPluginFormatFilterMenu());
    // The menu has "All Formats", a separator, then one counted item per format. The counts 3 + 1
    // + 5 give the 9 on "All Formats", two more than the seven rows shown.
    ASSERT_EQ (entries.size(), 5u);
    // Hidden and "Apple" plug-ins count here, unlike on the badges.
    EXPECT_EQ (entries[0].text, "All Formats");  EXPECT_EQ (entries[0].count, "9");  EXPECT_TRUE (entries[0].ticked);
    EXPECT_EQ (entries[1].text, "-");
    EXPECT_EQ (entries[2].text, "CLAP");         EXPECT_EQ (entries[2].count, "3");  EXPECT_FALSE (entries[2].ticked);
    EXPECT_EQ (entries[3].text, "Kontakt");      EXPECT_EQ (entries[3].count, "1");
    EXPECT_EQ (entries[4].text, "VST3");         EXPECT_EQ (entries[4].count, "5");

    choose (component->createPluginFormatFilterMenu(), "CLAP");
    EXPECT_EQ (component->getFormatFilterButton().getButtonText(), "CLAP");
    EXPECT_TRUE (component->getFormatFilterButton().getToggleState());
    EXPECT_EQ (settings().getPluginFormatFilter(), "CLAP");
    EXPECT_EQ (table().getNumSelectedRows(), 0);

    const auto menu = component->createPluginFormatFilterMenu();
    EXPECT_FALSE (entriesOf (menu)[0].ticked);
    EXPECT_TRUE (entriesOf (menu)[2].ticked);
    // A second choice adds to the filter rather than replacing it. The button reads "2 Formats"
    // and the setting joins the names with "|".
    choose (menu, "VST3");
    EXPECT_EQ (component->getFormatFilterButton().getButtonText(), "2 Formats");
    EXPECT_EQ (settings().getPluginFormatFilter(), "CLAP|VST3");
    pump();
    // Delta drops out once Kontakt is unchosen, and the Up to Date badge falls from 2 to 1 with
    // it.
    EXPECT_EQ (shownNames(), "Alpha Bravo Charlie Echo Foxtrot India");
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=1, Local Newer=1, Up to Date=1, Not Found=1, Unsupported=1");

    // A restart restores the filter.
    makeComponent();
    pump();
    // The restored filter keeps the stored order, CLAP then VST3.
    EXPECT_EQ (component->getFormatFilter(), (std::vector { PluginFormat::Type::CLAP, PluginFormat::Type::VST3 }));
    EXPECT_EQ (component->getFormatFilterButton().getButtonText(), "2 Formats");
    EXPECT_EQ (shownNames(), "Alpha Bravo Charlie Echo Foxtrot India");

    // Choosing a ticked format takes it out.
    choose (component->createPluginFormatFilterMenu(), "CLAP");
    EXPECT_EQ (settings().getPluginFormatFilter(), "VST3");

    // "All Formats" empties the filter, stores an empty string and turns the button off.
    choose (component->createPluginFormatFilterMenu(), "All Formats");
    EXPECT_EQ (settings().getPluginFormatFilter(), "");
    EXPECT_EQ (component->getFormatFilterButton().getButtonText(), "All Formats");
    EXPECT_FALSE (component->getFormatFilterButton().getToggleState());
    EXPECT_TRUE (component->getFormatFilter().empty());
}

TEST_F (PluginListComponentTest, AStoredFormatFilterSkipsNamesOfNoFormat)
{
    // Each case gives a stored setting, the formats it should parse to, and the button text that
    // follows.
    struct Case { const char* stored; std::vector<PluginFormat::Type> formats; const char* buttonText; };
    const std::vector<Case> cases {
        { "", {}, "All Formats" },
        { "Kontakt", { PluginFormat::Type::Kontakt }, "Kontakt" },
        { "Bogus|VST3", { PluginFormat::Type::VST3 }, "VST3" },
        { "VST3|CLAP", { PluginFormat::Type::VST3, PluginFormat::Type::CLAP }, "2 Formats" },
        { "vst3|Nothing", {}, "All Formats" },
    };

    // Unknown names are skipped and matching is case-sensitive. "Bogus|VST3" keeps only VST3, and
    // "vst3|Nothing" parses to nothing, which shows as "All Formats". Order follows the stored
    // string.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        settings().setPluginFormatFilter (c.stored);
        makeComponent();
        EXPECT_EQ (component->getFormatFilter(), c.formats);
        EXPECT_EQ (component->getFormatFilterButton().getButtonText(), c.buttonText);
        // Reading the stored filter does not write it.
        EXPECT_EQ (settings().getPluginFormatFilter(), c.stored);
    }
}

TEST_F (PluginListComponentTest, BadgesFilterByOneStatusOrWithShiftBySeveral)
{
    makeComponent();
    table().selectRow (rowOf ("Alpha"));

    // A plain click on an inactive badge shows that status alone and clears the selection.
    clickBadge (S::notFound);
    EXPECT_EQ (shownNames(), "Echo");
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=1, Local Newer=1, Up to Date=2, Not Found=1*, Unsupported=1");
    EXPECT_EQ (table().getNumSelectedRows(), 0);

    // Shift adds a status, so the filter becomes unsynced or notFound.
    clickBadge (S::unsynced, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (shownNames(), "Alpha Echo");
    EXPECT_EQ (badgeSummary(), "Unsynced=1*, Zarvo Newer=1, Local Newer=1, Up to Date=2, Not Found=1*, Unsupported=1");

    // A plain click on a badge that is already on removes just that status and leaves unsynced
    // showing.
    clickBadge (S::notFound);
    EXPECT_EQ (shownNames(), "Alpha");
    EXPECT_EQ (badgeSummary(), "Unsynced=1*, Zarvo Newer=1, Local Newer=1, Up to Date=2, Not Found=1, Unsupported=1");

    // A plain click on another badge shows that status alone.
    clickBadge (S::upToDate);
    EXPECT_EQ (shownNames(), "Delta India");
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=1, Local Newer=1, Up to Date=2*, Not Found=1, Unsupported=1");

    // Clicking the only active badge again turns status filtering off and shows all seven rows.
    clickBadge (S::upToDate);
    EXPECT_EQ (shownNames(), "Alpha Bravo Charlie Delta Echo Foxtrot India");
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=1, Local Newer=1, Up to Date=2, Not Found=1, Unsupported=1");
}

TEST_F (PluginListComponentTest, BadgeCountsIgnoreSearchAndStatusButFollowFormatHiddenAndApple)
{
    makeComponent();
    // The starting summary, used to show that search and the status filter leave the counts alone.
    const auto all = badgeSummary();

    // The search hides every row, yet the counts stay as they were.
    component->setSearchText ("zzz");
    pump();
    EXPECT_EQ (shownNames(), "");
    EXPECT_EQ (badgeSummary(), all);
    component->setSearchText ({});

    clickBadge (S::ignore);
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=1, Local Newer=1, Up to Date=2, Not Found=1, Unsupported=1*");
    clickBadge (S::ignore);

    // With only hidden plug-ins shown, the counts cover Golf alone, which is unsynced.
    choose (component->createMoreFiltersMenu(), "Show only hidden plugins");
    pump();
    EXPECT_EQ (shownNames(), "Golf");
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=0, Local Newer=0, Up to Date=0, Not Found=0, Unsupported=0");
    choose (component->createMoreFiltersMenu(), "Show only hidden plugins");

    choose (component->createPluginFormatFilterMenu(), "VST3");
    pump();
    // Hotel ("Apple") never counts.
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=0, Local Newer=1, Up to Date=0, Not Found=1, Unsupported=1");

    // A change of the list updates the counts.
    list().setHidden (PluginKey { 5, PluginFormat::Type::VST3 }, true);
    pump();
    EXPECT_EQ (badgeSummary(), "Unsynced=1, Zarvo Newer=0, Local Newer=1, Up to Date=0, Not Found=0, Unsupported=1");
}

TEST_F (PluginListComponentTest, TheMoreFiltersMenuTogglesShowOnlyFlagsAndClearKeepsTheOtherFilters)
{
    // The exclusion is set before the component exists, so the component must pick it up from the
    // list.
    list().setExcludedFromSync (PluginKey { 5, PluginFormat::Type::VST3 }, true);
    pump();
    makeComponent();

    auto entries = entriesOf (component->createMoreFiltersMenu());
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].text, "Clear filters");
    EXPECT_EQ (entries[1].text, "-");
    EXPECT_EQ (entries[2].text, "Show only plugins excluded from sync");
    EXPECT_EQ (entries[3].text, "Show only hidden plugins");
    EXPECT_FALSE (entries[2].ticked || entries[3].ticked);

    // A format, a status and a selection are set up first, to show what "Clear filters" keeps.
    choose (component->createPluginFormatFilterMenu(), "VST3");
    clickBadge (S::notFound);
    table().selectRow (0);

    choose (component->createMoreFiltersMenu(), "Show only plugins excluded from sync");
    pump();
    EXPECT_EQ (shownNames(), "Echo");
    EXPECT_TRUE (component->getMoreFiltersButton().getToggleState());
    EXPECT_TRUE (entriesOf (component->createMoreFiltersMenu())[2].ticked);
    EXPECT_EQ (table().getNumSelectedRows(), 0);

    // The two flags combine. Only Echo is excluded and it is not hidden, so nothing shows.
    choose (component->createMoreFiltersMenu(), "Show only hidden plugins");
    pump();
    EXPECT_EQ (shownNames(), "");
    entries = entriesOf (component->createMoreFiltersMenu());
    EXPECT_TRUE (entries[2].ticked && entries[3].ticked);

    // Only the two show-only flags are reset. The VST3 format and notFound status remain, so Echo
    // shows again.
    choose (component->createMoreFiltersMenu(), "Clear filters");
    pump();
    EXPECT_FALSE (component->getMoreFiltersButton().getToggleState());
    EXPECT_FALSE (model().getShowOnlyExcluded() || model().getShowOnlyHidden());
    EXPECT_EQ (component->getFormatFilter(), std::vector { PluginFormat::Type::VST3 });
    EXPECT_EQ (model().getStatusFilter(), std::vector { S::notFound });
    EXPECT_EQ (shownNames(), "Echo");

    // Neither flag is stored.
    choose (component->createMoreFiltersMenu(), "Show only hidden plugins");
    makeComponent();
    EXPECT_FALSE (model().getShowOnlyHidden());
    EXPECT_FALSE (component->getMoreFiltersButton().getToggleState());
}

TEST_F (PluginListComponentTest, TheUiScaleSetsTheCellFontAndHeaderButNotTheRows)
{
    makeComponent();

    // The font is 16 × scale and the header is (int)(30 × scale), for example 24 and 45 at 1.5,
    // while rows stay 60 px. The last scale, 2.0, remains in the settings, so the rebuilt
    // component starts at 32.
    for (const auto scale : { 1.5, 1.0, 2.0 })
    {
        settings().setUiScaleFactor (scale);
        pump();
        EXPECT_FLOAT_EQ (model().getFontHeight(), (float) (16.0 * scale));
        EXPECT_EQ (table().getHeaderHeight(), (int) (30.0 * scale));
        EXPECT_EQ (table().getRowHeight(), 60);
    }

    makeComponent();
    EXPECT_FLOAT_EQ (model().getFontHeight(), 32.0f);
}

TEST_F (PluginListComponentTest, BadgesWrapIntoMoreRowsAndTheTableMovesDown)
{
    makeComponent();

    // Counts the distinct tops among the six badges, which is the number of badge rows.
    const auto badgeRows = [this]
    {
        std::set<int> tops;

        for (auto status : { S::unsynced, S::pdbNewer, S::localNewer, S::upToDate, S::notFound, S::ignore })
            tops.insert (component->getStatusBadge (status)->getY());

        return (int) tops.size();
    };

    std::map<int, int> seen;

    // Each badge row pushes the table down by 40 px while its bottom stays at 600. try_emplace
    // keeps the widest width seen for each row count.
    for (int width = 1200; width >= 200; width -= 10)
    {
        component->setSize (width, 600);
        const auto rows = badgeRows();
        EXPECT_EQ (table().getY(), rows * 40) << width;
        EXPECT_EQ (table().getBottom(), 600);
        seen.try_emplace (rows, width);
    }

    // One, two and more rows were all met on the way.
    EXPECT_TRUE (seen.contains (1));
    EXPECT_TRUE (seen.contains (2));
    EXPECT_GE (seen.rbegin()->first, 3);
}

TEST_F (PluginListComponentTest, EveryBadgeHoldsItsLabelAndItsCountAtEveryWidth)
{
    // A real look and feel gives the font the label check measures with.
    zarvo::LookAndFeel lookAndFeel;
    makeComponent().setLookAndFeel (&lookAndFeel);

    // Down to below the table's width in the smallest window.
    for (int width = 1200; width >= 200; width -= 10)
    {
        component->setSize (width, 600);

        for (auto status : { S::unsynced, S::pdbNewer, S::localNewer, S::upToDate, S::notFound, S::ignore })
        {
            auto& badge = *component->getStatusBadge (status);
            const auto trace = badge.getButtonText() + " at " + juce::String (width);

            // A transparent image of the badge's size. The recording context keeps every glyph
            // drawn, with its colour and bounds.
            juce::Image image (juce::Image::ARGB, badge.getWidth(), badge.getHeight(), true);
            RecordingContext context (image);

            {
                juce::Graphics g (context);
                badge.paintEntireComponent (g, false);
            }

            // The label's glyphs in its own colour, the count's in the badge's.
            const auto labelColour = badge.findColour (juce::TextButton::textColourOffId);
            // Both start at the badge's width, meaning none found. The ASSERT below catches a
            // label that was never drawn.
            float labelLeft = (float) badge.getWidth(), countLeft = labelLeft;

            for (const auto& glyph : context.ofKind (RecordingContext::Kind::glyph))
            {
                if (glyph.colour == labelColour)
                    labelLeft = juce::jmin (labelLeft, glyph.bounds.getX());
                else if (glyph.colour == BadgeButton::badgeTextColour)
                    countLeft = juce::jmin (countLeft, glyph.bounds.getX());
            }

            // The label's right edge is estimated as its leftmost glyph plus its text width in the
            // button font at badge height.
            const auto font = lookAndFeel.getTextButtonFont (badge, badge.getHeight());
            const auto labelRight = labelLeft + font.getStringWidthFloat (badge.getButtonText());
            const auto badgeArea = badge.getBadgeArea().toFloat();

            ASSERT_LT (labelLeft, (float) badge.getWidth()) << trace << ": no label drawn";
            EXPECT_LE (labelRight, badgeArea.getX()) << trace << ": the label runs into the count";
            EXPECT_GE (countLeft, badgeArea.getX()) << trace;
            // The count area must fit the count text in a 12 pt bold font.
            EXPECT_GE (badgeArea.getWidth(), juce::Font (12.0f, juce::Font::bold).getStringWidthFloat (badge.getBadgeText())) << trace;
        }
    }

    // Clears the component's reference before the local look and feel is destroyed.
    component->setLookAndFeel (nullptr);
}

TEST_F (PluginListComponentTest, BadgeCountsFollowTheirOwnNumbersInWidth)
{
    makeComponent();
    // The width while the unsynced count is still one digit.
    const auto narrow = component->getStatusBadge (S::unsynced)->getWidth();

    std::vector<PluginInformation> many;

    // Ids 100 to 1099 add 1000 plug-ins, which with the existing one gives 1001 unsynced.
    for (int id = 100; id < 1100; ++id)
        many.push_back (makePlugin ({ .id = id, .name = "Many" }));

    addStored (list(), many);

    list().sendChangeMessage();
    pump();
    EXPECT_EQ (component->getStatusBadge (S::unsynced)->getBadgeText(), "1001");
    EXPECT_GT (component->getStatusBadge (S::unsynced)->getWidth(), narrow);
    // The next badge moves right past the widened one instead of overlapping it.
    EXPECT_GT (component->getStatusBadge (S::pdbNewer)->getX(), component->getStatusBadge (S::unsynced)->getRight());
}

TEST_F (PluginListComponentTest, ClearPluginListEmptiesTheTableAndTheCounts)
{
    makeComponent();
    component->clearPluginList();
    // The list is already empty before pump(). The table rows and counts follow only afterwards.
    EXPECT_EQ (list().size(), 0);
    pump();
    EXPECT_EQ (model().getNumRows(), 0);
    EXPECT_EQ (badgeSummary(), "Unsynced=0, Zarvo Newer=0, Local Newer=0, Up to Date=0, Not Found=0, Unsupported=0");
}

TEST_F (PluginListComponentTest, TheDeveloperFilterShowsOnlyThoseDevelopersPlugins)
{
    // Kilo carries developer id 42. Lima has no such id, only the brand "Lemon".
    addStored (list(), { makePlugin ({ .id = 40, .name = "Kilo", .pdbDevId = 42 }),
                         makePlugin ({ .id = 41, .name = "Lima", .brand = "Lemon" }) });
    list().sendChangeMessage();
    pump();
    makeComponent();

    component->setManufacturerFilter ({ Developer (42, "Forty-Two", {}) });
    EXPECT_EQ (shownNames(), "Kilo");
    // The second developer matches Lima through the brand names in its third argument, not through
    // its id.
    component->setManufacturerFilter ({ Developer (42, "Forty-Two", {}), Developer (7, "Other", juce::StringArray { "Lemon" }) });
    EXPECT_EQ (shownNames(), "Kilo Lima");
    component->setManufacturerFilter ({});
    // An empty filter shows all 9 rows: the standard seven plus Kilo and Lima.
    EXPECT_EQ (model().getNumRows(), 9);
}

TEST_F (PluginListComponentTest, ModelListenersHearTicksAndFilterChangesUntilRemoved)
{
    makeComponent();
    ChangeCounter listener (model());
    // Counts each change callback it receives.
    struct Recorder final : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } recorder;

    component->addTableModelListener (&recorder);
    component->checkAll();
    pump();
    // checkAll yields one callback by the time pump() returns, and the search change a second one.
    EXPECT_EQ (recorder.count, 1);
    component->setSearchText ("a");
    pump();
    EXPECT_EQ (recorder.count, 2);

    component->removeTableModelListener (&recorder);
    component->uncheckAll();
    pump();
    // After removal, uncheckAll reaches the recorder no more.
    EXPECT_EQ (recorder.count, 2);
}
