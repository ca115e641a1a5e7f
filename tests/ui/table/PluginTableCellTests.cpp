/*
 * Tests the table's cell components and two small helpers: the status labels, status cell colours
 * with and without a theme, the info badge, logo cells, tick boxes, a menu item with a count, and
 * a header listener. The fixture fills six plug-ins, one per status, gives only Echo a status
 * explanation, and builds the component with its own look-and-feel so tests can set a theme. The
 * component is made visible so that lookups by point work without a window. Cells are painted one
 * at a time onto transparent images, and pixels are read at fixed spots, which assumes the widths
 * checked in each test (100 for status, 60 for logo).
 */
#include "TableViewTestSupport.h"

#include "support/ChangeCounter.h"
#include "support/Display.h"

#include "zarvo/ui/widgets/InfoTipComponent.h"
#include "zarvo/ui/table/LogoCellComponent.h"
#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/ui/table/MenuItemWithCount.h"
#include "zarvo/ui/table/SelectionColumnComponent.h"
#include "zarvo/ui/table/StatusColumnComponent.h"
#include "zarvo/ui/table/TableHeaderCallbackListener.h"

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Every status gets its own background and text colour, so pixel checks can tell the statuses
// apart.
Theme makeTheme()
{
    Theme theme;
    theme.neverSyncedBg = juce::Colour (200, 200, 200);   theme.neverSyncedTxt = juce::Colour (10, 10, 10);
    theme.notFoundBg = juce::Colour (200, 40, 40);        theme.notFoundTxt = juce::Colour (255, 255, 255);
    theme.localNewerBg = juce::Colour (230, 150, 30);     theme.localNewerTxt = juce::Colour (20, 20, 20);
    theme.upToDateBg = juce::Colour (40, 160, 70);        theme.upToDateTxt = juce::Colour (250, 250, 250);
    theme.pdbNewerBg = juce::Colour (50, 100, 220);       theme.pdbNewerTxt = juce::Colour (240, 240, 255);
    theme.ignoreBg = juce::Colour (90, 90, 90);           theme.ignoreTxt = juce::Colour (180, 180, 180);
    return theme;
}

/** The cell drawn alone on a transparent image. */
juce::Image paintAlone (juce::Component& cell)
{
    // A cleared image: any pixel the cell does not paint keeps alpha 0.
    juce::Image image (juce::Image::ARGB, cell.getWidth(), cell.getHeight(), true);
    juce::Graphics g (image);
    cell.paintEntireComponent (g, true);
    return image;
}

// Counts pixels with any opacity inside `area`.
int countVisiblePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++count;

    return count;
}

class TableCellTest : public TableViewTest
{
protected:
    void SetUp() override
    {
        using S = ProductEntry::Status;
        // One plug-in per status, in the order the status labels are listed.
        fill ({ { .id = 1, .name = "Alpha", .status = S::unsynced },
                { .id = 2, .name = "Bravo", .status = S::notFound },
                { .id = 3, .name = "Charlie", .status = S::localNewer },
                { .id = 4, .name = "Delta", .status = S::pdbNewer },
                { .id = 5, .name = "Echo", .status = S::upToDate },
                { .id = 6, .name = "Foxtrot", .status = S::ignore } });
        setStatusInfo ("Echo", "Checked by hand");
        makeComponent();
        // The fixture's look-and-feel lets tests set a theme after the component is built.
        component->setLookAndFeel (&lookAndFeel);
        // Looking up the component under a point needs the top one to be visible (not on screen).
        component->setVisible (true);
    }

    void TearDown() override
    {
        // The look-and-feel member is destroyed before the base fixture's component, so the
        // component must drop its pointer to it first.
        if (component != nullptr)
            component->setLookAndFeel (nullptr);
    }

    void setStatusInfo (const juce::String& name, const juce::String& info)
    {
        for (int i = 0; i < list().size(); ++i)
        {
            // The first plug-in with that name is changed; later ones are left as they are.
            auto plugin = list().getPluginAt (i);

            if (plugin.getDescription().name == name)
            {
                auto entry = plugin.getProductEntry();
                entry.statusInfo = info;
                plugin.updateProductEntry (entry);
                // A new entry: an update replaces only the description.
                list().remove (PluginKey::of (plugin.getDescription()));
                addStored (list(), { plugin });
                // The change message and the pump make the model rebuild its rows with the new
                // entry.
                list().sendChangeMessage();
                break;
            }
        }

        pump();
    }

    zarvo::LookAndFeel lookAndFeel;
};
} // namespace

//==============================================================================
TEST (StatusText, EveryNumberAsTheTableShowsIt)
{
    // Numbers 0 to 5 have labels; 6, -1 and 100 all give an empty string.
    const std::vector<std::pair<int, juce::String>> cases {
        { 0, "Unsynced" }, { 1, "Not Found" }, { 2, "Local Newer" }, { 3, "Zarvo Newer" },
        { 4, "Up to Date" }, { 5, "Unsupported" }, { 6, "" }, { -1, "" }, { 100, "" }
    };

    for (const auto& [status, text] : cases)
        EXPECT_EQ (getStatusText (status), text) << status;
}

TEST_F (TableCellTest, StatusCellsShowTheirRowsStatusInTheThemeColours)
{
    lookAndFeel.setTheme (makeTheme());
    const auto listText = component->findColour (juce::ListBox::textColourId);

    for (const auto& name : { "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot" })
    {
        SCOPED_TRACE (name);
        const auto row = rowOf (name);
        auto* cell = cellOf<StatusColumnComponent> (row, PluginTableModel::statusColumn);
        ASSERT_NE (cell, nullptr);
        EXPECT_EQ (cell->getRow(), row);
        // The pixel spots below and the badge position assume a 100-pixel cell.
        ASSERT_EQ (cell->getBounds().getWidth(), 100);

        const auto status = model().getPlugin (row)->getProductEntry().status;

        for (const bool selected : { false, true })
        {
            // Re-updates the cell as selected or not and paints it fresh each time.
            cell->update (row, PluginTableModel::statusColumn, selected);
            const auto image = paintAlone (*cell);
            auto expected = lookAndFeel.getStatusBackgroundColour (status);

            // A selected cell's background is halfway between the status colour and the list's
            // text colour.
            if (selected)
                expected = expected.interpolatedWith (listText, 0.5f);

            // A corner away from the text and the badge.
            EXPECT_EQ (image.getPixelAt (2, cell->getHeight() - 2), expected) << (selected ? "selected" : "not selected");
        }
    }
}

TEST_F (TableCellTest, WithoutAThemeTheStatusReadsInTheListsTextColourOnNoBackground)
{
    // The first start offline: no theme yet.
    const auto row = rowOf ("Bravo");
    auto* cell = cellOf<StatusColumnComponent> (row, PluginTableModel::statusColumn);
    ASSERT_NE (cell, nullptr);

    for (const bool selected : { false, true })
    {
        cell->update (row, PluginTableModel::statusColumn, selected);
        const auto image = paintAlone (*cell);
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (cell->getWidth() - 2, cell->getHeight() - 2).getAlpha(), 0);

        // The text is there, in the list's own text colour.
        EXPECT_GT (countVisiblePixels (image, cell->getLocalBounds()), 20);
        const auto listText = component->findColour (juce::ListBox::textColourId);
        bool foundTextColour = false;

        // Looks for a pixel in the list text colour, ignoring alpha but requiring above 200 so
        // faint edge pixels do not count.
        for (int y = 0; y < image.getHeight() && ! foundTextColour; ++y)
            for (int x = 0; x < image.getWidth() && ! foundTextColour; ++x)
                foundTextColour = image.getPixelAt (x, y).withAlpha (1.0f) == listText.withAlpha (1.0f)
                               && image.getPixelAt (x, y).getAlpha() > 200;

        EXPECT_TRUE (foundTextColour);
    }
}

TEST_F (TableCellTest, TheInfoBadgeShowsExactlyWhenTheDatabaseExplainedTheStatus)
{
    // Echo has an explanation and Delta has none, so the badge shows for Echo only and the tooltip
    // follows the text.
    for (const auto& [name, info] : { std::pair { "Echo", "Checked by hand" }, std::pair { "Delta", "" } })
    {
        SCOPED_TRACE (name);
        auto* cell = cellOf<StatusColumnComponent> (rowOf (name), PluginTableModel::statusColumn);
        ASSERT_NE (cell, nullptr);
        EXPECT_EQ (cell->getInfoTip().isVisible(), juce::String (info).isNotEmpty());
        EXPECT_EQ (cell->getTooltip(), info);
        // The badge is 15 by 15, at x 80, 5 pixels from the cell's right edge, and 5 down.
        EXPECT_EQ (cell->getInfoTip().getBounds(), juce::Rectangle<int> (100 - 20, 5, 15, 15));

        // The badge lets the mouse through to the cell, which holds the tooltip.
        bool tipClicks = true, tipChildClicks = true;
        // Both flags are filled in; the badge takes neither clicks nor child clicks.
        cell->getInfoTip().getInterceptsMouseClicks (tipClicks, tipChildClicks);
        EXPECT_FALSE (tipClicks || tipChildClicks);
        bool clicks = false, childClicks = false;
        cell->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_TRUE (clicks && childClicks);

        // What the tooltip window and the mouse find under the badge is the cell.
        const auto overBadge = component->getLocalPoint (cell, cell->getInfoTip().getBounds().getCentre());
        // `getComponentAt` passes over the badge, so the tooltip is found on the cell.
        EXPECT_EQ (component->getComponentAt (overBadge), cell);
    }

    // A cell reused for another row takes that row's explanation.
    auto* cell = cellOf<StatusColumnComponent> (rowOf ("Echo"), PluginTableModel::statusColumn);
    // Re-used for Alpha, which has no explanation, the cell hides the badge and empties its
    // tooltip.
    cell->update (rowOf ("Alpha"), PluginTableModel::statusColumn, false);
    EXPECT_FALSE (cell->getInfoTip().isVisible());
    EXPECT_EQ (cell->getTooltip(), "");
}

TEST_F (TableCellTest, TheInfoBadgeIsABlueDiscWithAWhiteLetter)
{
    InfoTipComponent tip;
    tip.setSize (15, 15);
    bool clicks = true, childClicks = true;
    tip.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    const auto image = paintAlone (tip);
    // Pixel (7, 9) is on the white stem, (3, 7) is inside the disc, and the corner lies outside
    // it.
    EXPECT_EQ (image.getPixelAt (7, 9), juce::Colours::white);     // the stem
    EXPECT_EQ (image.getPixelAt (3, 7), InfoTipComponent::badgeColour);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);              // outside the disc
}

TEST_F (TableCellTest, APressOnTheStatusCellSelectsRowsAndOpensNoMenu)
{
    // Mouse events need JUCE's mouse source, which needs a display.
    ZARVO_SKIP_WITHOUT_DISPLAY();

    int menus = 0, activations = 0;
    component->setItemMenuFactory ([&] (const PluginInformation&) { ++menus; return juce::PopupMenu(); });
    component->setMultiItemMenuFactory ([&] (const std::vector<PluginInformation>&) { ++menus; return juce::PopupMenu(); });
    component->setItemCallback ([&] (const PluginInformation&) { ++activations; });

    // Calls the status cell's `mouseDown` directly, with no lookup by point.
    const auto press = [this] (const juce::String& name, juce::ModifierKeys mods, int clicks = 1)
    {
        auto* cell = cellOf<StatusColumnComponent> (rowOf (name), PluginTableModel::statusColumn);
        ASSERT_NE (cell, nullptr);
        cell->mouseDown (mouseEventOn (*cell, mods, clicks));
    };

    press ("Bravo", juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (selectedNames(), "Bravo");
    // Shift extends from Bravo to Delta, ctrl adds Alpha, and a right-click selects Echo alone.
    press ("Delta", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (selectedNames(), "Bravo Charlie Delta");
    press ("Alpha", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (selectedNames(), "Alpha Bravo Charlie Delta");
    press ("Echo", juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (selectedNames(), "Echo");
    press ("Echo", juce::ModifierKeys::leftButtonModifier, 2);

    // Pumps so that any menu or activation posted by the presses would run; both counts must stay
    // 0.
    pump();
    EXPECT_EQ (menus, 0);
    EXPECT_EQ (activations, 0);
}

TEST_F (TableCellTest, LogoCellsShowTheirRowsLogoCentredAndLetTheMouseThrough)
{
    for (int row = 0; row < model().getNumRows(); ++row)
    {
        auto* cell = cellOf<LogoCellComponent> (row, PluginTableModel::logoColumn);
        ASSERT_NE (cell, nullptr) << row;
        EXPECT_EQ (cell->getBounds().getWidth(), 60);
        // The logo has a 5-pixel margin on every side: 60 minus 10 gives 50.
        EXPECT_EQ (cell->getImageComponent().getBounds(), juce::Rectangle<int> (5, 5, 50, 50));
        EXPECT_TRUE (cell->getImageComponent().getImage() == model().getLogoForRow (row));

        bool clicks = true, childClicks = true;
        cell->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks);

        // A press on the logo reaches the row, as anywhere else in it.
        auto* under = component->getComponentAt (component->getLocalPoint (cell, juce::Point<int> (30, 30)));
        EXPECT_NE (under, nullptr);
        EXPECT_TRUE (under != cell && ! cell->isParentOf (under));
        EXPECT_TRUE (under->isParentOf (cell));
    }
}

TEST_F (TableCellTest, ATickChecksOnlyItsOwnRowWhenAtMostOneRowIsSelected)
{
    component->setSelectColumnVisible (true);
    ChangeCounter changes (model());
    // A single row other than Bravo is selected, so a tick on Bravo acts on Bravo alone.
    table().selectRow (rowOf ("Delta"));

    auto* cell = cellOf<SelectionColumnComponent> (rowOf ("Bravo"), PluginTableModel::selectColumn);
    ASSERT_NE (cell, nullptr);
    // The toggle fills the cell less 2 pixels on each side.
    EXPECT_EQ (cell->getToggleButton().getBounds(), cell->getLocalBounds().reduced (2));
    EXPECT_FALSE (cell->getToggleButton().getToggleState());

    cell->getToggleButton().triggerClick();
    pump();
    EXPECT_EQ (namesOf (component->getCheckedPlugins()), "Bravo");
    EXPECT_GE (changes.count, 1);
    EXPECT_TRUE (cellOf<SelectionColumnComponent> (rowOf ("Bravo"), PluginTableModel::selectColumn)->getToggleButton().getToggleState());

    // With several rows selected one tick checks them all.
    table().selectRangeOfRows (rowOf ("Charlie"), rowOf ("Echo"));
    cellOf<SelectionColumnComponent> (rowOf ("Delta"), PluginTableModel::selectColumn)->getToggleButton().triggerClick();
    pump();
    EXPECT_EQ (namesOf (component->getCheckedPlugins()), "Bravo Charlie Delta Echo");

    for (const auto& name : { "Charlie", "Delta", "Echo", "Bravo" })
        EXPECT_TRUE (cellOf<SelectionColumnComponent> (rowOf (name), PluginTableModel::selectColumn)->getToggleButton().getToggleState()) << name;

    EXPECT_FALSE (cellOf<SelectionColumnComponent> (rowOf ("Alpha"), PluginTableModel::selectColumn)->getToggleButton().getToggleState());
}

//==============================================================================
TEST (MenuItemWithCountTest, IdealSizeAndLabels)
{
    // This test runs without the fixture, so it sets up JUCE's GUI itself for fonts and labels.
    juce::ScopedJuceInitialiser_GUI gui;

    for (const auto count : { 0, 7, 12345 })
    {
        MenuItemWithCount item ("VST3", count);
        EXPECT_EQ (item.getCountLabel().getText(), juce::String (count));
        EXPECT_EQ (item.getNameLabel().getText(), "VST3");
        EXPECT_EQ (item.getNameLabel().getJustificationType(), juce::Justification::centredLeft);
        EXPECT_EQ (item.getCountLabel().getJustificationType(), juce::Justification::centredRight);

        // The count's width in the name label's font, rounded up.
        const auto countWidth = (int) std::ceil (item.getNameLabel().getFont().getStringWidthFloat (juce::String (count)));
        int width = 0, height = 0;
        item.getIdealSize (width, height);
        // 14-pixel margins on both sides: the name starts at 14 and is 80 wide, and the count
        // starts at 94 and is its width plus 28. With count width w, the ideal width is 80 + w +
        // 56, which ends 14 pixels past the count label.
        EXPECT_EQ (width, 80 + countWidth + 56);
        EXPECT_EQ (height, 20);

        item.setSize (width, height);
        EXPECT_EQ (item.getNameLabel().getBounds(), juce::Rectangle<int> (14, 0, 80, 20));
        EXPECT_EQ (item.getCountLabel().getBounds(), juce::Rectangle<int> (94, 0, countWidth + 28, 20));
    }
}

TEST (TableHeaderCallbackListenerTest, CallsEachSetCallbackWithTheHeaderAndSkipsEmptyOnes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TableHeaderComponent header;
    header.addColumn ("A", 1, 50);
    header.addColumn ("B", 2, 50, 30, 100, juce::TableHeaderComponent::defaultFlags);

    juce::StringArray calls;
    // The one callback given here answers column, resize and sort changes alike, so three changes
    // give three calls.
    TableHeaderCallbackListener listener ([&] (juce::TableHeaderComponent& h) { calls.add (h.toString().isNotEmpty() ? "call" : "?"); });
    header.addListener (&listener);

    header.setColumnWidth (2, 80);
    header.setSortColumnId (2, true);
    header.setColumnVisible (1, false);
    // Runs the message loop so that header notifications posted asynchronously arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (calls.size(), 3);

    // Empty callbacks are left alone.
    listener.columnsChangedCallback = {};
    listener.columnsResizedCallback = {};
    listener.sortOrderChangedCallback = {};
    header.setColumnWidth (2, 60);
    header.setSortColumnId (2, false);
    header.setColumnVisible (1, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (calls.size(), 3);

    // Removed before the listener goes out of scope ahead of the header.
    header.removeListener (&listener);
}
