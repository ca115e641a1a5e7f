#pragma once

#include "zarvo/data/ScanReport.h"
#include "zarvo/ui/report/TableModel.h"

#include <array>
#include <vector>

namespace zarvo
{
/** The rows of the changes table: one per change of a scan report, filtered by kind (the
    tabs) and sorted by the header. Only reads the report. */
class PluginChangesTableModel final : public TableModel
{
public:
    enum class ChangeKind : int32_t
    {
        added = 0,
        updated = 1,
        removed = 2
    };

    struct Row
    {
        /** Name, format, previous version, new version: columns 1 to 4. */
        std::array<juce::String, 4> columns;
        juce::PluginDescription description;
        ChangeKind kind = ChangeKind::added;
    };

    /** The filters of `setFilter`, one per tab. */
    enum Filter
    {
        allRows = 0,
        addedRows = 1,
        updatedRows = 2,
        removedRows = 3
    };

    PluginChangesTableModel (juce::Component* owner, const ScanReport* report);

    /** Shows the rows that the filter lets through, in the order the header last asked for
        (report order before the first sort). */
    void setFilter (int filter);

    int getNumRows() override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    /** The row shown at that position; null outside the visible rows. */
    const Row* getVisibleRow (int rowNumber) const;

    /** "Show in Explorer" for the row's file; empty outside the visible rows. */
    juce::PopupMenu createMenuForRow (int rowNumber) const;

private:
    void sortVisibleRows();

    const ScanReport* report;
    std::vector<Row> rows;
    std::vector<const Row*> visibleRows;

    // The header's sort, kept so that a tab click shows its rows in the order the user chose.
    int sortColumnId = 0;
    bool sortForwards = true;
};
} // namespace zarvo
