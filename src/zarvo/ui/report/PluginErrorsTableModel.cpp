/*
 * Lists a scan report's errors, each either a failed scan or a duplicate plug-in. Small visitor
 * structs give each kind its file text, error text, log action and context menu, so the public
 * methods only fetch the entry at a row and visit it. Sorting reorders the model's own list, so
 * row numbers always index the current order.
 */
#include "zarvo/ui/report/PluginErrorsTableModel.h"

#include "zarvo/ui/dialogs/FileMenuItems.h"
#include "zarvo/ui/report/ScanLog.h"

#include <algorithm>

namespace zarvo
{
namespace
{
struct FileText
{
    // A failed scan gives its file's full path. A duplicate gives the duplicate's file text as
    // stored.
    juce::String operator() (const ScanReport::ScanError& e) const                { return e.result.getFile().getFullPathName(); }
    juce::String operator() (const ScanReport::DuplicatePluginError& e) const     { return e.duplicate.file; }
};

struct ErrorText
{
    juce::String operator() (const ScanReport::ScanError& e) const                { return e.message; }
    juce::String operator() (const ScanReport::DuplicatePluginError& e) const     { return describeDuplicatePluginError (e); }
};

// A duplicate plug-in is not a failed scan: it has no scan log to show.
struct ShowLog
{
    void operator() (const ScanReport::ScanError& e) const                { showScanLog (e.result); }
    void operator() (const ScanReport::DuplicatePluginError&) const       {}
};
} // namespace

juce::String describeDuplicatePluginError (const ScanReport::DuplicatePluginError& error)
{
    // For example, name Foo, duplicate version 2.0, and existing file Foo.vst3 at version 1.0 give
    // "Plugin Foo with version 2.0 was also found in file Foo.vst3 with version 1.0".
    return "Plugin " + error.name + " with version " + error.duplicate.version
         + " was also found in file " + error.existing.file + " with version " + error.existing.version;
}

PluginErrorsTableModel::PluginErrorsTableModel (juce::Component* ownerToUse, const ScanReport* report)
    : TableModel (ownerToUse)
{
    jassert (report != nullptr);
    // The model holds its own list, so sorting reorders it without touching the report.
    errors = report->getErrors();
}

const ScanReport::Error* PluginErrorsTableModel::getEntry (int rowNumber) const
{
    // Positions outside the list give null, so the text getters return empty strings and the
    // actions do nothing.
    if (rowNumber < 0 || rowNumber >= static_cast<int> (errors.size()))
        return nullptr;

    return &errors[static_cast<size_t> (rowNumber)];
}

int PluginErrorsTableModel::getNumRows()
{
    return static_cast<int> (errors.size());
}

juce::String PluginErrorsTableModel::getFileText (int rowNumber) const
{
    const auto* entry = getEntry (rowNumber);
    return entry != nullptr ? std::visit (FileText{}, *entry) : juce::String();
}

juce::String PluginErrorsTableModel::getErrorText (int rowNumber) const
{
    const auto* entry = getEntry (rowNumber);
    return entry != nullptr ? std::visit (ErrorText{}, *entry) : juce::String();
}

void PluginErrorsTableModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // Column 1 shows the file; any other column id shows the error text.
    if (getEntry (rowNumber) != nullptr)
        drawCellText (g, columnId == 1 ? getFileText (rowNumber) : getErrorText (rowNumber), width, height);
}

juce::String PluginErrorsTableModel::getCellTooltip (int rowNumber, int columnId)
{
    // The tooltip carries the cell's whole text, chosen by column in the same way as painting.
    return columnId == 1 ? getFileText (rowNumber) : getErrorText (rowNumber);
}

void PluginErrorsTableModel::cellClicked (int rowNumber, int, const juce::MouseEvent& event)
{
    if (getEntry (rowNumber) != nullptr && event.mods.isPopupMenu())
        createMenuForRow (rowNumber).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (owner));
}

void PluginErrorsTableModel::cellDoubleClicked (int rowNumber, int, const juce::MouseEvent&)
{
    showLogForRow (rowNumber);
}

void PluginErrorsTableModel::showLogForRow (int rowNumber) const
{
    if (const auto* entry = getEntry (rowNumber))
        std::visit (ShowLog{}, *entry);
}

juce::PopupMenu PluginErrorsTableModel::createMenuForRow (int rowNumber) const
{
    const auto* entry = getEntry (rowNumber);
    return entry != nullptr ? std::visit (MenuVisitor{}, *entry) : juce::PopupMenu();
}

juce::PopupMenu PluginErrorsTableModel::MenuVisitor::operator() (const ScanReport::ScanError& error) const
{
    juce::PopupMenu menu;
    const auto file = error.result.getFile();

    FileMenuItems::addShowInFileManager (menu, "Show in Explorer", file);
    // The path and the scan result are captured by value, so the items still work after a later
    // sort has reordered the list.
    menu.addItem ("Copy file path to clipboard", [path = file.getFullPathName()]
    {
        juce::SystemClipboard::copyTextToClipboard (path);
    });
    menu.addItem ("Show log", [result = error.result] { showScanLog (result); });
    return menu;
}

juce::PopupMenu PluginErrorsTableModel::MenuVisitor::operator() (const ScanReport::DuplicatePluginError& error) const
{
    juce::PopupMenu menu;
    // The existing copy comes first, then the duplicate, each labelled with the plug-in name and
    // its own version.
    FileMenuItems::addShowInFileManager (menu, "Show " + error.name + " " + error.existing.version + " in Explorer",
                                         FileMenuItems::fileFromText (error.existing.file));
    FileMenuItems::addShowInFileManager (menu, "Show duplicate " + error.name + " " + error.duplicate.version + " in Explorer",
                                         FileMenuItems::fileFromText (error.duplicate.file));
    return menu;
}

void PluginErrorsTableModel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    if (newSortColumnId != 1 && newSortColumnId != 2)
    {
        // Only the File and Error columns exist. Any other id asserts in debug builds and leaves
        // the order unchanged.
        jassertfalse;
        return;
    }

    // Texts are made once, not inside the comparator.
    std::vector<std::pair<juce::String, size_t>> keyed;
    keyed.reserve (errors.size());

    for (size_t i = 0; i < errors.size(); ++i)
    {
        const auto row = static_cast<int> (i);
        // The file key is the full path of the file made from the text. When that yields a
        // default-constructed File, the raw text is used instead.
        const auto file = FileMenuItems::fileFromText (getFileText (row));
        keyed.emplace_back (newSortColumnId == 2 ? getErrorText (row)
                                                 : (file == juce::File() ? getFileText (row) : file.getFullPathName()), i);
    }

    std::sort (keyed.begin(), keyed.end(), [&] (const auto& a, const auto& b)
    {
        // Paths compare naturally and without case, error texts by plain comparison. A descending
        // sort only swaps the sign test.
        const auto c = newSortColumnId == 1 ? a.first.compareNatural (b.first, false) : a.first.compare (b.first);
        return isForwards ? c < 0 : c > 0;
    });

    std::vector<ScanReport::Error> sorted;
    sorted.reserve (errors.size());

    // Each index appears once in the keyed list, so every entry is moved out of the old list
    // exactly once before the new list replaces it.
    for (const auto& [key, index] : keyed)
        sorted.push_back (std::move (errors[index]));

    errors = std::move (sorted);
}
} // namespace zarvo
