/*
 * The plug-in table with its filter bar: status badges on the left, then a format filter and a
 * "..." button on the right. The table model filters and counts; this component forwards setters
 * to it, mirrors its filters in the buttons, and rebuilds the badges whenever the model broadcasts
 * a change. The header layout and the format filter are read from settings at construction and
 * written back when the user changes them, and the UI scale is reapplied on each settings change.
 * Filter menus open asynchronously behind safe pointers, and a count of open menus lets the
 * destructor close them.
 */
#include "zarvo/ui/table/PluginListComponent.h"

#include "zarvo/data/OutsideText.h"
#include "zarvo/ui/table/MenuItemWithCount.h"

#include <algorithm>

namespace zarvo
{

namespace
{
// Key of the component property in which each badge keeps its status as an int, read back to map a
// badge to its filter.
constexpr const char* statusProperty = "status";
// Fill of a filter button that is toggled on.
const juce::Colour buttonOnColour { 170, 170, 170 };

/** A stored header layout is XML text from the settings file. The header reads it with
    JUCE's parser, which must only see text that JUCE wrote: the layout is read as outside
    XML and handed on as JUCE writes what was read; empty when it cannot be read. */
juce::String readableHeaderLayout (const juce::String& layout)
{
    OutsideText::Limits limits;
    // Caps the stored layout at 64 KiB and four levels of nesting.
    limits.maxBytes = 64 * 1024;
    limits.maxDepth = 4;
    // JUCE's single-line writer fails on an element after text.
    limits.allowsTextBeforeElements = false;

    // An empty setting means no layout was stored; the caller then keeps the columns as added.
    if (layout.isEmpty())
        return {};

    const auto parsed = OutsideText::parseXml (layout, limits);
    // A failed parse yields an empty string, so a corrupt layout is skipped rather than restored;
    // otherwise the element is written back on one line without an XML header.
    return parsed.failed() ? juce::String() : parsed.element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

//==============================================================================
PluginListComponent::PluginListComponent (StoredInformation& storedInformation)
    : settings (storedInformation.getSettings()),
      pluginList (storedInformation.getPluginList()),
      brandList (storedInformation.getBrandList())
{
    JUCE_ASSERT_MESSAGE_THREAD
    tableModel = std::make_unique<TableModel> (*this, &pluginList, &brandList);
    // Column moves, resizes and sort changes all store the whole header layout in settings.
    headerListener.columnsChangedCallback = [this] (juce::TableHeaderComponent&) { storeHeaderLayout(); };
    headerListener.columnsResizedCallback = headerListener.columnsChangedCallback;
    headerListener.sortOrderChangedCallback = headerListener.columnsChangedCallback;

    tooltipWindow.setOpaque (false);
    addAndMakeVisible (tooltipWindow);

    // The brand list keeps one callback, which may outlive this table; it is not withdrawn in
    // the destructor, since by then it may be a newer table's. A call after the table has gone
    // finds it gone and does nothing.
    brandList.setImageLoadedCallback ([safeThis = juce::Component::SafePointer<PluginListComponent> (this)]
    {
        // A loaded logo refreshes the rows, so each logo cell's update fetches the new image from
        // the model.
        if (safeThis != nullptr)
        {
            safeThis->table.updateContent();
            safeThis->table.repaint();
        }
    });

    auto& header = table.getHeader();
    // Each column: name, id, initial, minimum and maximum width, then property flags; a minimum
    // equal to the maximum fixes the width, as for Select, Logo, Format and Status.
    header.addColumn ("Select", TableModel::selectColumn, 50, 50, 50, 0);
    header.addColumn ("Logo", TableModel::logoColumn, 60, 60, 60, 9);
    header.addColumn ("Name", TableModel::nameColumn, 200, 100, 700, 51);
    header.addColumn ("Format", TableModel::formatColumn, 80, 80, 80, 29);
    header.addColumn ("Category", TableModel::categoryColumn, 100, 100, 200, 31);
    header.addColumn ("Developer", TableModel::developerColumn, 200, 100, 300, 31);
    header.addColumn ("Installed Version", TableModel::installedVersionColumn, 100, 100, 200, 31);
    header.addColumn ("Available Version", TableModel::availableVersionColumn, 100, 100, 200, 31);
    header.addColumn ("Status", TableModel::statusColumn, 100, 100, 100, 31);
    header.addColumn ("Last Synced", TableModel::lastSyncedColumn, 170, 100, 170, 31);

    // Restored only when readableHeaderLayout accepted the stored text.
    if (const auto layout = readableHeaderLayout (settings.getPluginListHeaderLayout()); layout.isNotEmpty())
        header.restoreFromString (layout);

    // Hidden after the restore whatever the stored layout said, and before the listener is added,
    // so neither step writes the layout back to settings.
    header.setColumnVisible (TableModel::selectColumn, false);
    header.addListener (&headerListener);

    // Model broadcasts reach changeListenerCallback, which refreshes the badges and their counts.
    tableModel->addChangeListener (this);

    table.setHeaderHeight (22);
    table.setRowHeight (60);
    table.setModel (tableModel.get());
    table.setMultipleSelectionEnabled (true);
    table.setAutoSizeMenuOptionShown (false);
    addAndMakeVisible (table);

    // Each badge carries its status, by which getStatusBadge, updateStatusBadges and
    // statusBadgeClicked find its filter.
    addStatusFilterButton (unsyncedButton, "Unsynced", ProductEntry::Status::unsynced);
    addStatusFilterButton (pdbNewerButton, "Zarvo Newer", ProductEntry::Status::pdbNewer);
    addStatusFilterButton (localNewerButton, "Local Newer", ProductEntry::Status::localNewer);
    addStatusFilterButton (upToDateButton, "Up to Date", ProductEntry::Status::upToDate);
    addStatusFilterButton (notFoundButton, "Not Found", ProductEntry::Status::notFound);
    addStatusFilterButton (ignoreButton, "Unsupported", ProductEntry::Status::ignore);

    addAndMakeVisible (formatFilterButton);
    formatFilterButton.setButtonText ("All Formats");
    formatFilterButton.setColour (juce::TextButton::buttonOnColourId, buttonOnColour);
    formatFilterButton.onClick = [this] { showPluginFormatFilterMenu(); };

    addAndMakeVisible (moreFiltersButton);
    moreFiltersButton.setButtonText ("...");
    moreFiltersButton.setColour (juce::TextButton::buttonOnColourId, buttonOnColour);
    moreFiltersButton.onClick = [this] { showMoreFiltersMenu(); };
    moreFiltersButton.changeWidthToFitText();

    // The stored filter is format names joined by "|", as setFormatFilter writes it; tokens that
    // readName rejects are dropped, and store is false so reading the setting does not rewrite it.
    if (const auto stored = settings.getPluginFormatFilter(); stored.isNotEmpty())
    {
        std::vector<PluginFormat::Type> formats;

        for (const auto& token : juce::StringArray::fromTokens (stored, "|", " "))
            if (const auto format = PluginFormat::readName (token))
                formats.push_back (*format);

        setFormatFilter (std::move (formats), false);
    }

    setSize (400, 600);
    // From here on a settings change reapplies the UI scale; the two calls below bring fonts,
    // header and badges to the current state.
    settings.addChangeListener (this);
    // Sets the header height to 30 times the scale, replacing the 22 set above.
    applyUiScale();
    updateStatusBadges();
}

PluginListComponent::~PluginListComponent()
{
    // Listeners are removed first so no broadcast reaches a component that is being torn down.
    tableModel->removeChangeListener (this);
    settings.removeChangeListener (this);
    table.getHeader().removeListener (&headerListener);

    // JUCE keeps a menu open when the component it stands below is deleted (its test compares
    // two references that are both null by then); the items would then act on nothing.
    if (numFilterMenusShown > 0)
        juce::PopupMenu::dismissAllActiveMenus();

    // The table drops its model pointer before the model is deleted, so it never holds a freed
    // model.
    table.setModel (nullptr);
    tableModel.reset();
}

//==============================================================================
void PluginListComponent::setItemCallback (ItemCallback callback)                   { itemCallback = std::move (callback); }
void PluginListComponent::setItemMenuFactory (ItemMenuFactory factory)              { itemMenuFactory = std::move (factory); }
void PluginListComponent::setMultiItemMenuFactory (MultiItemMenuFactory factory)    { multiItemMenuFactory = std::move (factory); }

// Outside listeners hear the same model broadcasts as this component.
void PluginListComponent::addTableModelListener (juce::ChangeListener* listener)    { tableModel->addChangeListener (listener); }
void PluginListComponent::removeTableModelListener (juce::ChangeListener* listener) { tableModel->removeChangeListener (listener); }

void PluginListComponent::clearPluginList()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pluginList.clear();
}

void PluginListComponent::setMarkedPlugins (const UpdateResult& updateResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tableModel->setMarkedIds (updateResult.updatedPluginIds);
    updateStatusBadges();
}

std::vector<PluginInformation> PluginListComponent::getCheckedPlugins() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return tableModel->getCheckedPlugins();
}

bool PluginListComponent::isAnyChecked() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return tableModel->isAnyChecked();
}

void PluginListComponent::setSearchText (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tableModel->setSearchText (text);
}

void PluginListComponent::setManufacturerFilter (std::vector<Developer> developers)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tableModel->setManufacturerFilter (std::move (developers));
}

void PluginListComponent::setSelectColumnVisible (bool shouldBeVisible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    table.getHeader().setColumnVisible (TableModel::selectColumn, shouldBeVisible);

    // The header tells the table later; the tick boxes are wanted now.
    table.updateContent();
}

bool PluginListComponent::isSelectColumnVisible() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return table.getHeader().isColumnVisible (TableModel::selectColumn);
}

void PluginListComponent::checkAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    tableModel->checkAll();
    // The table re-reads its rows so the tick boxes show the new check state.
    table.updateContent();
    table.repaint();
}

void PluginListComponent::uncheckAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    tableModel->uncheckAll();
    table.updateContent();
    table.repaint();
}

const std::vector<PluginFormat::Type>& PluginListComponent::getFormatFilter() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return tableModel->getFormatFilter();
}

BadgeButton* PluginListComponent::getStatusBadge (ProductEntry::Status status) noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (auto* badge : { &unsyncedButton, &pdbNewerButton, &localNewerButton, &upToDateButton, &notFoundButton, &ignoreButton })
        if ((int) badge->getProperties()[statusProperty] == (int) status)
            return badge;

    return nullptr;
}

//==============================================================================
void PluginListComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Both sources are checked on their own, so each broadcast runs only its own refresh.
    if (source == tableModel.get())
        updateStatusBadges();

    if (source == &settings)
        applyUiScale();
}

void PluginListComponent::applyUiScale()
{
    // The 16-pixel font and the 30-pixel header scale together; at 1.5 they become 24 and 45.
    const auto scale = static_cast<float> (settings.getUiScaleFactor());
    tableModel->setFontHeight (16.0f * scale);
    // The cast truncates: a scale of 1.25 gives 37.5, so 37 pixels.
    table.setHeaderHeight (static_cast<int> (30.0f * scale));
    table.repaint();
}

void PluginListComponent::updateStatusBadges()
{
    // The table is refreshed first so the rows match the filter the badges are about to show.
    table.updateContent();
    table.repaint();

    const auto& statusFilters = tableModel->getStatusFilter();
    const auto counts = tableModel->getStatusCounts();

    for (auto* badge : { &unsyncedButton, &pdbNewerButton, &localNewerButton, &upToDateButton, &notFoundButton, &ignoreButton })
    {
        const auto status = static_cast<ProductEntry::Status> ((int) badge->getProperties()[statusProperty]);
        const bool isFiltered = std::find (statusFilters.begin(), statusFilters.end(), status) != statusFilters.end();
        // Set without notifying, so the badge's click handler does not run again.
        badge->setToggleState (isFiltered, juce::dontSendNotification);

        const auto count = counts.find (status);
        // A status the model did not count shows 0.
        badge->setBadgeText (juce::String (count != counts.end() ? count->second : 0));
    }

    // A new count can change a badge's width, so the filter bar is laid out again.
    resized();
}

void PluginListComponent::addStatusFilterButton (BadgeButton& badge, const juce::String& text, ProductEntry::Status status)
{
    addAndMakeVisible (badge);
    badge.setButtonText (text);
    badge.setToggleable (true);
    // A click flips the toggle state before onClick runs, so statusBadgeClicked sees the new
    // state.
    badge.setClickingTogglesState (true);
    badge.getProperties().set (statusProperty, (int) status);
    // The badge is a member, so the captured reference lives as long as this component.
    badge.onClick = [this, &badge] { statusBadgeClicked (badge); };
    badge.setColour (juce::TextButton::buttonOnColourId, buttonOnColour);
    badge.setBadgeText ("0");
}

void PluginListComponent::statusBadgeClicked (BadgeButton& badge)
{
    auto statusFilters = tableModel->getStatusFilter();
    const auto status = static_cast<ProductEntry::Status> ((int) badge.getProperties()[statusProperty]);

    // Turning a badge off removes only its status; a shift-click adds the status to the filter
    // once; a plain click replaces the filter with this status alone. With {unsynced},
    // shift-clicking "Not Found" gives {unsynced, notFound}, and a plain click gives {notFound}.
    if (! badge.getToggleState())
    {
        std::erase (statusFilters, status);
    }
    else if (juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        if (std::find (statusFilters.begin(), statusFilters.end(), status) == statusFilters.end())
            statusFilters.push_back (status);
    }
    else
    {
        statusFilters = { status };
    }

    // Selected rows are indices into the filtered list, so the selection is cleared before the
    // filter changes which plug-in each index means.
    table.deselectAllRows();
    tableModel->setStatusFilter (std::move (statusFilters));
}

//==============================================================================
juce::PopupMenu::Item PluginListComponent::createCountedMenuItem (const juce::String& name, int count, std::function<void()> action)
{
    juce::PopupMenu::Item item;
    // A non-zero id, since a menu result of 0 means dismissal; the work is done by the action, so
    // every item can share -1.
    item.itemID = -1;
    item.text = name;
    // The item's custom component is reference-counted, so the item owns the new component.
    item.customComponent = new MenuItemWithCount (name, count);
    item.action = std::move (action);
    return item;
}

juce::PopupMenu PluginListComponent::createPluginFormatFilterMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto pluginStats = pluginList.getStatistics();
    const auto currentFormatFilters = tableModel->getFormatFilter();
    // Menu actions run after the menu closes, so they reach this component only through this safe
    // pointer.
    const auto safeThis = juce::Component::SafePointer<PluginListComponent> (this);

    juce::PopupMenu menu;

    auto allFormatsItem = createCountedMenuItem ("All Formats", pluginStats.numPlugins, [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->setFormatFilter ({}, true);
    });
    // Ticked exactly when no format filter is set; choosing it clears the filter.
    allFormatsItem.isTicked = currentFormatFilters.empty();
    menu.addItem (std::move (allFormatsItem));
    menu.addSeparator();

    for (const auto format : PluginFormat::getScannableTypes())
    {
        const auto count = pluginStats.numByFormat.find (format);
        const bool formatInFilters = std::find (currentFormatFilters.begin(), currentFormatFilters.end(), format) != currentFormatFilters.end();

        auto pluginFormatItem = createCountedMenuItem (PluginFormat::toString (format),
                                                       count != pluginStats.numByFormat.end() ? count->second : 0,
                                                       [safeThis, currentFormatFilters, format, formatInFilters]
        {
            if (safeThis == nullptr)
                return;

            auto newFormatFilters = currentFormatFilters;

            if (formatInFilters)
                std::erase (newFormatFilters, format);
            else
                newFormatFilters.push_back (format);

            safeThis->setFormatFilter (std::move (newFormatFilters), true);
        });

        pluginFormatItem.isTicked = formatInFilters;
        menu.addItem (std::move (pluginFormatItem));
    }

    return menu;
}

void PluginListComponent::showPluginFormatFilterMenu()
{
    showFilterMenu (createPluginFormatFilterMenu(), formatFilterButton);
}

void PluginListComponent::setFormatFilter (std::vector<PluginFormat::Type> formats, bool store)
{
    // The model gets a copy, as formats is still needed for the button text and the setting.
    tableModel->setFormatFilter (formats);

    if (formats.empty())
    {
        formatFilterButton.setToggleState (false, juce::dontSendNotification);
        formatFilterButton.setButtonText ("All Formats");
    }
    else
    {
        formatFilterButton.setToggleState (true, juce::dontSendNotification);
        // One format shows its name and more show their number, so three give "3 Formats".
        formatFilterButton.setButtonText (formats.size() == 1 ? PluginFormat::toString (formats.front())
                                                              : juce::String ((int) formats.size()) + " Formats");
    }

    // Only user choices are written back; the constructor passes false.
    if (store)
    {
        juce::StringArray names;

        for (const auto format : formats)
            names.add (PluginFormat::toString (format));

        settings.setPluginFormatFilter (names.joinIntoString ("|"));
    }

    table.deselectAllRows();
    // The button text may change its width, so the bar is laid out again.
    resized();
}

juce::PopupMenu PluginListComponent::createMoreFiltersMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto safeThis = juce::Component::SafePointer<PluginListComponent> (this);
    // Wraps each change so it runs only while this component exists, then clears the selection and
    // updates the "..." button's toggle.
    const auto then = [safeThis] (std::function<void (PluginListComponent&)> change)
    {
        return [safeThis, change = std::move (change)]
        {
            if (safeThis == nullptr)
                return;

            change (*safeThis);
            safeThis->table.deselectAllRows();
            safeThis->updateMoreFiltersButton();
        };
    };

    juce::PopupMenu menu;

    juce::PopupMenu::Item clearItem ("Clear filters");
    clearItem.itemID = -1;
    clearItem.action = then ([] (PluginListComponent& c)
    {
        // Clearing turns off both show-only filters at once.
        c.tableModel->setShowOnlyExcluded (false);
        c.tableModel->setShowOnlyHidden (false);
    });
    menu.addItem (std::move (clearItem));
    menu.addSeparator();

    juce::PopupMenu::Item excludedItem ("Show only plugins excluded from sync");
    excludedItem.itemID = -1;
    excludedItem.isTicked = tableModel->getShowOnlyExcluded();
    // Toggled from the model's state at click time, not the ticked state captured when the menu
    // was built.
    excludedItem.action = then ([] (PluginListComponent& c) { c.tableModel->setShowOnlyExcluded (! c.tableModel->getShowOnlyExcluded()); });
    menu.addItem (std::move (excludedItem));

    juce::PopupMenu::Item hiddenItem ("Show only hidden plugins");
    hiddenItem.itemID = -1;
    hiddenItem.isTicked = tableModel->getShowOnlyHidden();
    hiddenItem.action = then ([] (PluginListComponent& c) { c.tableModel->setShowOnlyHidden (! c.tableModel->getShowOnlyHidden()); });
    menu.addItem (std::move (hiddenItem));

    return menu;
}

void PluginListComponent::showMoreFiltersMenu()
{
    showFilterMenu (createMoreFiltersMenu(), moreFiltersButton);
}

void PluginListComponent::showFilterMenu (juce::PopupMenu menu, juce::Button& button)
{
    // Stays above zero while any filter menu is open, which the destructor checks before closing
    // all menus.
    numFilterMenusShown++;
    const auto safeThis = juce::Component::SafePointer<PluginListComponent> (this);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button).withDeletionCheck (*this),
                        [safeThis] (int)
                        {
                            // Runs whenever the menu closes, chosen item or not; the safe pointer
                            // skips the decrement once this component is gone.
                            if (safeThis != nullptr)
                                safeThis->numFilterMenusShown--;
                        });
}

void PluginListComponent::updateMoreFiltersButton()
{
    // The "..." button shows as on while either show-only filter is active.
    moreFiltersButton.setToggleState (tableModel->getShowOnlyExcluded() || tableModel->getShowOnlyHidden(),
                                      juce::dontSendNotification);
}

//==============================================================================
juce::PopupMenu PluginListComponent::createRowMenu (int row)
{
    const auto* plugin = tableModel->getPlugin (row);

    // A row with no plug-in gets an empty menu.
    if (plugin == nullptr)
        return {};

    // With several rows selected, the menu covers all selected plug-ins, skipping rows with none;
    // without a multi-item factory there is no menu.
    if (table.getNumSelectedRows() > 1)
    {
        if (multiItemMenuFactory == nullptr)
            return {};

        std::vector<PluginInformation> plugins;
        const auto selected = table.getSelectedRows();

        for (int i = 0; i < selected.size(); ++i)
            if (const auto* selectedPlugin = tableModel->getPlugin (selected[i]))
                plugins.push_back (*selectedPlugin);

        return multiItemMenuFactory (plugins);
    }

    if (itemMenuFactory == nullptr)
        return {};

    return itemMenuFactory (*plugin);
}

void PluginListComponent::rowDoubleClicked (int row)
{
    if (const auto* plugin = tableModel->getPlugin (row); plugin != nullptr && itemCallback != nullptr)
    {
        // The callback may change the list: it gets its own copy.
        const auto copy = *plugin;
        itemCallback (copy);
    }
}

//==============================================================================
void PluginListComponent::storeHeaderLayout()
{
    // Stores the whole header as the text that readableHeaderLayout accepts on the next start.
    settings.setPluginListHeaderLayout (table.getHeader().toString());
}

void PluginListComponent::resized()
{
    const juce::FlexItem::Margin buttonMargin (0.0f, 5.0f, 10.0f, 5.0f);
    // Top 0 and bottom 10, so buttons are 30 high and each wrapped row takes 40.
    const auto buttonHeight = 40.0f - buttonMargin.bottom - buttonMargin.top;

    // Both boxes wrap into rows packed at the top; the left box packs from the left and the right
    // one against the right edge.
    const auto makeBox = [] (juce::FlexBox::JustifyContent justification)
    {
        juce::FlexBox box;
        box.flexDirection = juce::FlexBox::Direction::row;
        box.flexWrap = juce::FlexBox::Wrap::wrap;
        box.alignContent = juce::FlexBox::AlignContent::flexStart;
        box.alignItems = juce::FlexBox::AlignItems::flexStart;
        box.justifyContent = justification;
        return box;
    };

    auto filterBarLeftBox = makeBox (juce::FlexBox::JustifyContent::flexStart);

    for (auto* badge : { &unsyncedButton, &pdbNewerButton, &localNewerButton, &upToDateButton, &notFoundButton, &ignoreButton })
    {
        // A hidden badge takes no space in the bar.
        if (! badge->isVisible())
            continue;

        // A badge never shrinks below its label and count: when the row is too narrow,
        // badges wrap into the next row instead.
        badge->changeWidthToFitText ((int) buttonHeight);
        filterBarLeftBox.items.add (juce::FlexItem (*badge)
                                        .withWidth ((float) badge->getWidth())
                                        .withMinWidth ((float) badge->getWidth())
                                        .withHeight (buttonHeight)
                                        .withMargin (buttonMargin));
    }

    auto filterBarRightBox = makeBox (juce::FlexBox::JustifyContent::flexEnd);
    float filterBarRightBoxWidth = 0.0f;

    for (auto* button : { &formatFilterButton, &moreFiltersButton })
    {
        if (! button->isVisible())
            continue;

        button->changeWidthToFitText ((int) buttonHeight);
        filterBarRightBox.items.add (juce::FlexItem (*button)
                                         .withWidth ((float) button->getWidth() - 10.0f)
                                         .withHeight (buttonHeight)
                                         .withMargin (buttonMargin));
        // The right box is reserved first, each button counting its width plus 10 pixels of side
        // margins; the badges wrap in what remains.
        filterBarRightBoxWidth += (float) button->getWidth() + buttonMargin.left + buttonMargin.right;
    }

    auto filterBarBoxBounds = getLocalBounds();
    // A 5-pixel gap at the left edge.
    filterBarBoxBounds.removeFromLeft (5);
    const auto filterBarRightBoxBounds = filterBarBoxBounds.removeFromRight ((int) filterBarRightBoxWidth);

    filterBarRightBox.performLayout (filterBarRightBoxBounds);
    filterBarLeftBox.performLayout (filterBarBoxBounds);

    float lowestBottom = 0.0f;

    // Only the badge rows are measured, since they are the ones that wrap.
    for (const auto& item : filterBarLeftBox.items)
        lowestBottom = std::max (lowestBottom, item.currentBounds.getBottom());

    // The table starts below the lowest badge plus its margin: one row ends at 30, so the table
    // starts at 40; a second row ends at 70, so the table starts at 80.
    table.setBounds (getLocalBounds().withTop ((int) (lowestBottom + buttonMargin.bottom)));
}

} // namespace zarvo
