#pragma once

#include "zarvo/data/BrandList.h"
#include "zarvo/data/Developer.h"
#include "zarvo/data/PluginKey.h"
#include "zarvo/data/PluginList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zarvo
{

/** A filter of the plug-in table: true leaves the plug-in out. */
using PluginFilter = std::function<bool (const PluginInformation&)>;

/** Leaves out the plug-ins whose manufacturer name is exactly one of these (case-sensitive). */
PluginFilter createManufacturerFilter (std::vector<juce::String> manufacturerNames);

/** The model behind the plug-in table: which plug-ins of the list the table shows, in which
    order, how their text cells look, and the two sets the list does not know, the ticked
    plug-ins and the marked ones (whose database entry changed in the last sync).

    A row is a position in the plug-in list, taken when the rows were last computed. The rows
    are computed again on the list's change message; until then each read of a row finds its
    plug-in again by key when the list has changed, so no read goes out of range or shows
    another plug-in, and a row whose plug-in is gone reads as nothing. Ticks and marks are kept
    by plug-in key (unique id and format); the table's selection follows the plug-ins across
    every refilter and sort, dropping those that are no longer shown.

    Every change of what the table shows and every change of the ticks ends in a change message
    of the model. Message thread only. */
class PluginTableModel final : public juce::TableListBoxModel,
                               public juce::ChangeBroadcaster
{
public:
    enum ColumnId
    {
        selectColumn = 1,
        logoColumn,
        nameColumn,
        formatColumn,
        categoryColumn,
        developerColumn,
        installedVersionColumn,
        availableVersionColumn,
        statusColumn,
        lastSyncedColumn
    };

    /** What the model needs from the component that shows it. */
    class Owner
    {
    public:
        virtual ~Owner() = default;

        /** The component whose colours and look and feel the cells use; menus close with it. */
        virtual juce::Component& getComponent() = 0;

        /** The table that shows the model. While it does, the model keeps its content and
            selection in step with the rows. */
        virtual juce::TableListBox& getTable() = 0;

        /** The context menu of a row (and of the other selected rows). */
        virtual juce::PopupMenu createRowMenu (int row) = 0;

        virtual void rowDoubleClicked (int row) = 0;
    };

    /** The list and the brand list are not owned and must outlive the model. */
    PluginTableModel (Owner& owner, PluginList* pluginList, BrandList* brandList);
    ~PluginTableModel() override;

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;

    /** Sorts the rows and brings the table's content up to date, cell components included. */
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    /** The Delete key does nothing in the table. */
    void deleteKeyPressed (int lastRowSelected) override;

    //==============================================================================
    /** The plug-in of a row: none outside the rows, or when the list has lost it since the rows
        were computed. Valid until the list next changes. */
    const PluginInformation* getPlugin (int row) const;

    /** The plug-in of a row by key, also when the list has lost it. */
    std::optional<PluginKey> getPluginKey (int row) const;

    /** The row showing a plug-in, if one does. Linear in the number of rows. */
    std::optional<int> findRow (const PluginKey& key) const;

    /** The brand logo, the shared dark grey placeholder, or a null image while a logo is on its way. */
    juce::Image getLogoForRow (int row) const;

    //==============================================================================
    bool isRowChecked (int row) const;

    /** Ticks or unticks the row's plug-in or, when several rows are selected, those of every
        selected row. */
    void setRowChecked (int row, bool checked);

    /** Ticks every shown plug-in that is not excluded from sync. */
    void checkAll();

    /** Unticks every plug-in, shown or not. */
    void uncheckAll();

    /** Whether a plug-in of the list is ticked. Ticks of plug-ins that left the list are
        dropped; those of plug-ins that are only filtered out stay. */
    bool isAnyChecked() const;
    std::vector<PluginKey> getCheckedKeys() const;

    /** The ticked plug-ins of the list, in list order. */
    std::vector<PluginInformation> getCheckedPlugins() const;

    /** Marks the plug-ins whose database entry a sync changed, replacing the marks. The answer
        names them by id; each id marks the entry the answer was applied to, the first with that
        id. No change message: the owner repaints. */
    void setMarkedIds (const std::vector<int32_t>& uniqueIds);
    bool isMarked (const PluginInformation& plugin) const;

    //==============================================================================
    void setSearchText (const juce::String& text);
    void setManufacturerFilter (std::vector<Developer> developers);
    void setFormatFilter (std::vector<PluginFormat::Type> formats);
    void setStatusFilter (std::vector<ProductEntry::Status> statuses);
    void setShowOnlyExcluded (bool shouldShowOnlyExcluded);
    void setShowOnlyHidden (bool shouldShowOnlyHidden);

    const std::vector<PluginFormat::Type>& getFormatFilter() const;
    const std::vector<ProductEntry::Status>& getStatusFilter() const;
    bool getShowOnlyExcluded() const;
    bool getShowOnlyHidden() const;
    int getSortColumnId() const;
    bool isSortedForwards() const;

    /** Per status, the plug-ins that pass the manufacturer, hidden and format filters, whatever
        the search, brand, status and sync-exclusion filters are. */
    std::unordered_map<ProductEntry::Status, int32_t> getStatusCounts() const;

    Owner& getOwner() const noexcept                    { return owner; }

    float getFontHeight() const noexcept                { return fontHeight; }
    void setFontHeight (float newHeight) noexcept       { fontHeight = newHeight; }

    /** The text a text column shows for a row; empty for the component columns and for a row
        whose plug-in is gone. */
    juce::String getCellText (int row, int columnId) const;

    /** Plain; bold italic for a marked plug-in; italic alone for one excluded from sync. */
    juce::Font getCellFont (const PluginInformation& plugin) const;

    /** The text of a cell, in the font, style and place shared by every text cell. */
    void drawCellText (juce::Graphics&, int width, int height, const PluginInformation& plugin,
                       const juce::String& text, juce::Colour colour) const;

    /** The filters every table starts with: the system's own manufacturer is left out. */
    static std::vector<PluginFilter> createDefaultFilters();

private:
    using KeySet = std::unordered_set<PluginKey, PluginKey::Hash>;

    /** Drops ticks and marks of plug-ins that left the list since the last look. */
    void forgetRemovedPlugins() const;

    Owner& owner;
    PluginList& pluginList;
    float fontHeight = 16.0f;
    mutable KeySet checkedKeys;
    mutable KeySet markedKeys;
    mutable uint64_t keysCheckedAtRevision = 0;

    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginTableModel)
};

} // namespace zarvo
