#pragma once

#include "zarvo/ui/widgets/BadgeButton.h"
#include "zarvo/ui/report/PluginChangesTableModel.h"

namespace zarvo
{
/** The changes pane of the scan report: tabs that filter the changes by kind, each with its
    count, a summary line, and the table. Must not outlive the report it was given. */
class PluginChangesComponent final : public juce::Component
{
public:
    explicit PluginChangesComponent (const ScanReport* report);

    void resized() override;

    /** "2 added, 1 updated, 0 removed plugins": each kind counted on its own, as the tabs do. */
    static juce::String describeChanges (int numAdded, int numUpdated, int numRemoved);

    PluginChangesTableModel& getModel() noexcept { return model; }

private:
    BadgeButton allButton, newButton, changedButton, removedButton;
    juce::Label summaryLabel;
    PluginChangesTableModel model;
    juce::TableListBox table;
};
} // namespace zarvo
