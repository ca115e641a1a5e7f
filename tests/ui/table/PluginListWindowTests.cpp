/*
 * Tests the plug-in table inside a real window. Presses go to whatever component lies under a
 * point, the same lookup the mouse uses. The fixture skips itself without a display, shows the
 * component in a document window that does not own it, and records each activation or menu request
 * as a string in `calls`. `press` finds the component at a point with `getComponentAt` and sends
 * it down, optionally double-click, then up, returning that component so tests can check which one
 * took the press. Popup menus open asynchronously, so tests wait on `isMenuOpen` through the
 * message loop. TearDown closes menus and detaches the content before the window is destroyed.
 */
#include "TableViewTestSupport.h"

#include "support/Display.h"
#include "support/WindowDriver.h"

#include "zarvo/ui/table/LogoCellComponent.h"
#include "zarvo/ui/table/StatusColumnComponent.h"

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** The table in a real window; presses go to whatever the mouse would find at a point. */
class PluginListWindowTest : public TableViewTest
{
protected:
    void SetUp() override
    {
        // A real window and mouse source need a display; the whole test is skipped without one.
        ZARVO_SKIP_WITHOUT_DISPLAY();

        fillStandard();
        makeComponent (1400, 700);
        // Records "open name/format" for each activation.
        component->setItemCallback ([this] (const PluginInformation& p) { calls.add ("open " + p.getDescription().name + "/" + p.getDescription().pluginFormatName); });
        component->setItemMenuFactory ([this] (const PluginInformation& p)
        {
            calls.add ("menu " + p.getDescription().name + "/" + p.getDescription().pluginFormatName);
            juce::PopupMenu menu;
            menu.addItem ("Show Plugin Page", [] {});
            return menu;
        });
        // Records only how many plug-ins the multi-item menu got.
        component->setMultiItemMenuFactory ([this] (const std::vector<PluginInformation>& plugins)
        {
            calls.add ("menu of " + juce::String ((int) plugins.size()));
            juce::PopupMenu menu;
            menu.addItem ("Hide Plugins", [] {});
            return menu;
        });

        window = std::make_unique<juce::DocumentWindow> ("Plug-ins", juce::Colours::black, 0);
        window->setUsingNativeTitleBar (true);
        // Non-owned content: the window never deletes the fixture's component; true resizes the
        // window to fit it.
        window->setContentNonOwned (component.get(), true);
        window->setVisible (true);
        // Lookups by point and popup menus need the component on screen, so setup waits until it
        // shows.
        ASSERT_TRUE (runMessagesUntil ([this] { return component->isShowing(); }));
    }

    void TearDown() override
    {
        // Menus left open are closed before the window they hang from goes away.
        dismissAllModals();

        // Detaches the fixture's component so destroying the window leaves it alone.
        if (window != nullptr)
            window->clearContentComponent();

        window.reset();
    }

    /** The centre of a cell, in the component's coordinates. */
    juce::Point<int> cellCentre (const juce::String& name, int columnId)
    {
        const auto row = rowOf (name);
        // With true the cell position is relative to the table, and it is then converted into the
        // component's coordinates.
        const auto inTable = table().getCellPosition (columnId, row, true).getCentre();
        return component->getLocalPoint (&table(), inTable);
    }

    /** A press (and release) of the mouse at a point, delivered to what the mouse finds there. */
    juce::Component* press (juce::Point<int> point, juce::ModifierKeys mods, int clicks = 1)
    {
        // `getComponentAt` skips children that do not intercept clicks, so a cell that lets the
        // mouse through yields the component beneath it.
        auto* target = component->getComponentAt (point);

        if (target == nullptr)
            return nullptr;

        const auto local = target->getLocalPoint (component.get(), point).toFloat();
        const auto now = juce::Time::getCurrentTime();
        // One event serves down and up; the target is both its event component and its originator,
        // and `clicks` sets the click count.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), local, mods,
                                      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY, target, target, now, local, now, clicks, false);
        target->mouseDown (event);

        // A double-click is sent between the down and the up, the order a real mouse gives.
        if (clicks == 2)
            target->mouseDoubleClick (event);

        target->mouseUp (event.withNewPosition (local));
        return target;
    }

    bool isMenuOpen()
    {
        // An open popup menu counts as a modal component, so any modal means a menu is showing.
        return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    }

    juce::StringArray calls;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F (PluginListWindowTest, ADoubleClickOnARowOpensItsOwnPlugin)
{
    // India (CLAP) shares its id with Charlie (VST3).
    press (cellCentre ("India", PluginTableModel::nameColumn), juce::ModifierKeys::leftButtonModifier, 2);
    // Both the name and the developer cell of a row activate that row's own plug-in, and the last
    // press leaves only Charlie selected.
    press (cellCentre ("Charlie", PluginTableModel::developerColumn), juce::ModifierKeys::leftButtonModifier, 2);
    EXPECT_EQ (calls.joinIntoString (", "), "open India/CLAP, open Charlie/VST3");
    EXPECT_EQ (selectedNames(), "Charlie");
}

TEST_F (PluginListWindowTest, ARightClickOnALogoSelectsTheRowAndOpensItsMenu)
{
    table().selectRow (rowOf ("Alpha"));
    // The logo lets presses through, so the target is never the logo cell; the row beneath selects
    // India alone.
    auto* target = press (cellCentre ("India", PluginTableModel::logoColumn), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (dynamic_cast<LogoCellComponent*> (target), nullptr);
    EXPECT_EQ (selectedNames(), "India");
    // The menu is built and shown asynchronously.
    ASSERT_TRUE (runMessagesUntil ([this] { return isMenuOpen(); }));
    EXPECT_EQ (calls.joinIntoString (", "), "menu India/CLAP");
    dismissAllModals();
    // The first menu must be closed before the next press opens another.
    ASSERT_TRUE (runMessagesUntil ([this] { return ! isMenuOpen(); }));

    // Within a selection of three, the menu is that of all three.
    table().deselectAllRows();
    table().selectRangeOfRows (rowOf ("Bravo"), rowOf ("Delta"));
    press (cellCentre ("Charlie", PluginTableModel::nameColumn), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (runMessagesUntil ([this] { return isMenuOpen(); }));
    // `calls[0]` holds India's menu from above, so the selection menu is the second entry.
    EXPECT_EQ (calls[1], "menu of 3");
    EXPECT_EQ (selectedNames(), "Bravo Charlie Delta");
}

TEST_F (PluginListWindowTest, PressesOnTheStatusCellOnlySelect)
{
    // The status cell takes the press itself; a right-click on it only selects the row.
    auto* target = press (cellCentre ("Bravo", PluginTableModel::statusColumn), juce::ModifierKeys::rightButtonModifier);
    EXPECT_NE (dynamic_cast<StatusColumnComponent*> (target), nullptr);
    EXPECT_EQ (selectedNames(), "Bravo");

    // Shift extends the selection from Bravo through to Echo.
    press (cellCentre ("Echo", PluginTableModel::statusColumn), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (selectedNames(), "Bravo Charlie Delta Echo");
    press (cellCentre ("Delta", PluginTableModel::statusColumn), juce::ModifierKeys::leftButtonModifier, 2);

    // Leaves time for any posted menu or activation to appear; neither may.
    runMessagesFor (200);
    EXPECT_FALSE (isMenuOpen());
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
}
