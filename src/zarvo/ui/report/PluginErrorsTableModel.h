#pragma once

#include "zarvo/data/ScanReport.h"
#include "zarvo/ui/report/TableModel.h"

#include <vector>

namespace zarvo
{
/** "Plugin " name " with version " ... : the text of a duplicate plug-in entry. */
juce::String describeDuplicatePluginError (const ScanReport::DuplicatePluginError& error);

/** The rows of the errors table: the report's error entries, in its order until the header
    sorts them. */
class PluginErrorsTableModel final : public TableModel
{
public:
    PluginErrorsTableModel (juce::Component* owner, const ScanReport* report);

    int getNumRows() override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    /** The cell's whole text, since a long path or message is cut off in its column. */
    juce::String getCellTooltip (int rowNumber, int columnId) override;

    /** The entry's file (column 1) and error (column 2) texts; empty outside the rows. */
    juce::String getFileText (int rowNumber) const;
    juce::String getErrorText (int rowNumber) const;

    /** The row's menu; empty outside the rows. */
    juce::PopupMenu createMenuForRow (int rowNumber) const;

    /** Shows the scan log of a failed scan's row; a duplicate plug-in's row has none. */
    void showLogForRow (int rowNumber) const;

    /** Builds the menu of one entry. */
    struct MenuVisitor
    {
        juce::PopupMenu operator() (const ScanReport::ScanError&) const;
        juce::PopupMenu operator() (const ScanReport::DuplicatePluginError&) const;
    };

private:
    const ScanReport::Error* getEntry (int rowNumber) const;

    std::vector<ScanReport::Error> errors;
};
} // namespace zarvo
