#pragma once

#include "zarvo/data/Developer.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/data/UpdateResult.h"
#include "zarvo/ui/widgets/BadgeButton.h"
#include "zarvo/ui/table/PluginTableModel.h"
#include "zarvo/ui/table/TableHeaderCallbackListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zarvo
{

/** The plug-in table of the main view: a bar of status badges and filter buttons over a table
    of the plug-in list. Keeps the header layout and the format filter in the settings, follows
    the settings' UI scale, and keeps the badges (toggle and count) in step with the model.

    Rows, ticks, marks and menus always name the row's own plug-in (unique id and format); the
    selection follows plug-ins across a search, a list change or a sync. Message thread only. */
class PluginListComponent final : public juce::Component,
                                  public juce::ChangeListener,
                                  public PluginTableModel::Owner
{
public:
    using TableModel = PluginTableModel;

    /** The activation of a plug-in (a double-click on its row). */
    using ItemCallback = std::function<void (const PluginInformation&)>;

    /** The context menu of one plug-in. */
    using ItemMenuFactory = std::function<juce::PopupMenu (const PluginInformation&)>;

    /** The context menu of several selected plug-ins, in row order. */
    using MultiItemMenuFactory = std::function<juce::PopupMenu (const std::vector<PluginInformation>&)>;

    /** The stored information must outlive the component. */
    explicit PluginListComponent (StoredInformation& storedInformation);
    ~PluginListComponent() override;

    //==============================================================================
    /** An empty callable is never called: with no item callback a double-click does nothing,
        with no menu factory the row menu is empty. */
    void setItemCallback (ItemCallback callback);
    void setItemMenuFactory (ItemMenuFactory factory);
    void setMultiItemMenuFactory (MultiItemMenuFactory factory);

    /** Listeners of the model's change messages: every change of what the table shows or of
        the ticks. */
    void addTableModelListener (juce::ChangeListener* listener);
    void removeTableModelListener (juce::ChangeListener* listener);

    /** Empties the plug-in list; the list's change message updates the table. */
    void clearPluginList();

    /** Shows the plug-ins that a sync changed in bold italic, replacing earlier marks. */
    void setMarkedPlugins (const UpdateResult& updateResult);

    /** The ticked plug-ins of the list, in list order, each its own entry (unique id and
        format). */
    std::vector<PluginInformation> getCheckedPlugins() const;

    /** Whether a plug-in of the list is ticked; constant time. */
    bool isAnyChecked() const;

    void setSearchText (const juce::String& text);

    /** Shows only the plug-ins whose database entry belongs to one of these developers; an empty
        list shows every plug-in. */
    void setManufacturerFilter (std::vector<Developer> developers);

    /** Shows or hides the "Select" column of tick boxes. */
    void setSelectColumnVisible (bool shouldBeVisible);
    bool isSelectColumnVisible() const;

    /** Ticks every shown plug-in that is not excluded from sync / unticks every plug-in. */
    void checkAll();
    void uncheckAll();

    /** The formats the table shows; empty when it shows all formats. */
    const std::vector<PluginFormat::Type>& getFormatFilter() const;

    //==============================================================================
    /** The filter menus as they would be shown now; their items' actions do the work. */
    juce::PopupMenu createPluginFormatFilterMenu();
    juce::PopupMenu createMoreFiltersMenu();

    /** The menu of a row and of the other selected rows; empty for a row that shows nothing. */
    juce::PopupMenu createRowMenu (int row) override;
    void rowDoubleClicked (int row) override;

    juce::Component& getComponent() override                { return *this; }
    juce::TableListBox& getTable() override                 { return table; }
    TableModel& getTableModel() noexcept                    { return *tableModel; }

    /** The badge of a status, or nullptr for a number without badge. */
    BadgeButton* getStatusBadge (ProductEntry::Status status) noexcept;
    juce::TextButton& getFormatFilterButton() noexcept      { return formatFilterButton; }
    juce::TextButton& getMoreFiltersButton() noexcept       { return moreFiltersButton; }

    //==============================================================================
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void applyUiScale();
    void updateStatusBadges();
    void addStatusFilterButton (BadgeButton& badge, const juce::String& text, ProductEntry::Status status);
    void statusBadgeClicked (BadgeButton& badge);
    void showPluginFormatFilterMenu();
    void setFormatFilter (std::vector<PluginFormat::Type> formats, bool store);
    void showMoreFiltersMenu();
    void showFilterMenu (juce::PopupMenu menu, juce::Button& button);
    void updateMoreFiltersButton();
    juce::PopupMenu::Item createCountedMenuItem (const juce::String& name, int count, std::function<void()> action);
    void storeHeaderLayout();

    Settings& settings;
    PluginList& pluginList;
    BrandList& brandList;

    ItemCallback itemCallback;
    ItemMenuFactory itemMenuFactory;
    MultiItemMenuFactory multiItemMenuFactory;

    juce::TableListBox table;
    BadgeButton unsyncedButton, pdbNewerButton, localNewerButton, upToDateButton, notFoundButton, ignoreButton;
    juce::TextButton formatFilterButton { "All Formats" };
    juce::TextButton moreFiltersButton { "..." };
    juce::TooltipWindow tooltipWindow { this, 300 };

    std::unique_ptr<TableModel> tableModel;
    TableHeaderCallbackListener headerListener;
    int numFilterMenusShown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListComponent)
};

} // namespace zarvo
