#pragma once

#include "zarvo/ui/report/PluginErrorsTableModel.h"

namespace zarvo
{
/** The errors pane of the scan report: a summary line above the table of error entries.
    Must not outlive the report it was given. */
class PluginErrorsComponent final : public juce::Component
{
public:
    explicit PluginErrorsComponent (const ScanReport* report);

    void resized() override;

    PluginErrorsTableModel& getModel() noexcept { return model; }

private:
    juce::Label summaryLabel;
    PluginErrorsTableModel model;
    juce::TableListBox table;

    // The report covers the plug-in table and its tooltips: the cells' whole texts need
    // a tooltip window of their own.
    juce::TooltipWindow tooltipWindow { this, 300 };
};
} // namespace zarvo
