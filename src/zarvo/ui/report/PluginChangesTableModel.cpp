/*
 * Turns each change of a scan report into a row of four display texts plus the plug-in description
 * and its kind. It also keeps a list of pointers to the rows that the current filter lets through,
 * sorted by the header's column. The full row list is filled once in the constructor and never
 * resized, which keeps those pointers valid. Filtering and sorting only rebuild or reorder the
 * pointer list, and painting, clicks and menus reach rows by visible position.
 */
#include "zarvo/ui/report/PluginChangesTableModel.h"

#include "zarvo/data/Version.h"
#include "zarvo/ui/dialogs/FileMenuItems.h"

#include <algorithm>

namespace zarvo
{
namespace
{
// Fills the version column a change has no value for: the previous version of an added plug-in, or
// the new version of a removed one.
constexpr const char* noVersion = "-";

PluginChangesTableModel::Row makeRow (const ScanReport::Change& change)
{
    using Row = PluginChangesTableModel::Row;
    using Kind = PluginChangesTableModel::ChangeKind;

    if (const auto* added = std::get_if<ScanReport::AddedPlugin> (&change))
    {
        const auto& d = added->description;
        return Row { { d.name, d.pluginFormatName, noVersion, d.version }, d, Kind::added };
    }

    if (const auto* updated = std::get_if<ScanReport::UpdatedPlugin> (&change))
    {
        const auto& d = updated->description;
        return Row { { d.name, d.pluginFormatName, updated->previousVersion, d.version }, d, Kind::updated };
    }

    // A change that is neither added nor updated is read as a removal, whose description holds the
    // version it had before.
    const auto& d = std::get<ScanReport::RemovedPlugin> (change).description;
    return Row { { d.name, d.pluginFormatName, d.version, noVersion }, d, Kind::removed };
}

int compareNatural (const juce::String& a, const juce::String& b)
{
    // The false makes the natural comparison ignore case, so "synth 2" sorts before "Synth 10".
    return a.compareNatural (b, false);
}
} // namespace

PluginChangesTableModel::PluginChangesTableModel (juce::Component* ownerToUse, const ScanReport* reportToShow)
    : TableModel (ownerToUse), report (reportToShow)
{
    jassert (report != nullptr);

    for (const auto& change : report->changesRef())
        rows.push_back (makeRow (change));

    setFilter (allRows);
}

void PluginChangesTableModel::setFilter (int filter)
{
    visibleRows.clear();

    for (const auto& row : rows)
    {
        const auto kind = static_cast<int> (row.kind);

        // A tab filter is one more than the kind it selects, so updatedRows (2) keeps kind 1,
        // updated. A value outside 0 to 3 shows no rows.
        if (filter == allRows || (filter >= addedRows && filter <= removedRows && kind == filter - 1))
            visibleRows.push_back (&row);
    }

    sortVisibleRows();
}

int PluginChangesTableModel::getNumRows()
{
    return static_cast<int> (visibleRows.size());
}

const PluginChangesTableModel::Row* PluginChangesTableModel::getVisibleRow (int rowNumber) const
{
    // Positions outside the filtered list give null, and every caller here checks for it.
    if (rowNumber < 0 || rowNumber >= static_cast<int> (visibleRows.size()))
        return nullptr;

    return visibleRows[static_cast<size_t> (rowNumber)];
}

void PluginChangesTableModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // Column ids 1 to 4 index the row's texts 0 to 3. Any other id draws nothing.
    if (const auto* row = getVisibleRow (rowNumber); row != nullptr && columnId >= 1 && columnId <= 4)
        drawCellText (g, row->columns[static_cast<size_t> (columnId - 1)], width, height);
}

void PluginChangesTableModel::cellClicked (int rowNumber, int, const juce::MouseEvent& event)
{
    // Only a popup-menu click on an existing row opens the menu, shown asynchronously and anchored
    // to the owning component.
    if (getVisibleRow (rowNumber) != nullptr && event.mods.isPopupMenu())
        createMenuForRow (rowNumber).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (owner));
}

juce::PopupMenu PluginChangesTableModel::createMenuForRow (int rowNumber) const
{
    juce::PopupMenu menu;

    if (const auto* row = getVisibleRow (rowNumber))
        FileMenuItems::addShowInFileManager (menu, "Show in Explorer", FileMenuItems::fileFromText (row->description.fileOrIdentifier));

    return menu;
}

void PluginChangesTableModel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    sortColumnId = newSortColumnId;
    sortForwards = isForwards;
    sortVisibleRows();
}

void PluginChangesTableModel::sortVisibleRows()
{
    // Flips the sign of a comparison for a descending sort.
    const auto direction = [forwards = sortForwards] (int comparison) { return forwards ? comparison : -comparison; };

    const auto name = [] (const Row* r) -> const juce::String& { return r->columns[0]; };
    const auto format = [] (const Row* r) -> const juce::String& { return r->columns[1]; };

    switch (sortColumnId)
    {
        case 1:
            std::sort (visibleRows.begin(), visibleRows.end(), [&] (const Row* a, const Row* b)
            {
                if (const auto c = compareNatural (name (a), name (b)); c != 0)
                    return direction (c) < 0;

                // Ties on name fall back to a plain comparison of the format text, in the same
                // direction.
                return direction (format (a).compare (format (b))) < 0;
            });
            break;

        case 2:
            std::sort (visibleRows.begin(), visibleRows.end(), [&] (const Row* a, const Row* b)
            {
                if (const auto c = compareNatural (format (a), format (b)); c != 0)
                    return direction (c) < 0;

                // Ties on format are ordered by name, ascending in either direction.
                return compareNatural (name (a), name (b)) < 0;
            });
            break;

        case 3:
        case 4:
        {
            // Versions are read once, not inside the comparator.
            const auto column = static_cast<size_t> (sortColumnId - 1);
            // Each version text is parsed once per row rather than twice per comparison.
            std::vector<std::pair<Version, const Row*>> keyed;
            keyed.reserve (visibleRows.size());

            for (const auto* row : visibleRows)
                keyed.emplace_back (Version (row->columns[column]), row);

            std::sort (keyed.begin(), keyed.end(), [&] (const auto& a, const auto& b)
            {
                if (a.first != b.first)
                    return sortForwards ? a.first < b.first : b.first < a.first;

                // Equal versions are ordered by name, then by format, ascending in either
                // direction.
                if (const auto c = compareNatural (name (a.second), name (b.second)); c != 0)
                    return c < 0;

                return compareNatural (format (a.second), format (b.second)) < 0;
            });

            for (size_t i = 0; i < keyed.size(); ++i)
                visibleRows[i] = keyed[i].second;

            break;
        }

        // Column 0, the value before the header reports any sort, leaves rows in report order.
        default:
            break;
    }
}
} // namespace zarvo
