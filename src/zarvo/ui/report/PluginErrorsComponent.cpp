/*
 * Builds the errors pane: a summary counted from the model, above a two-column table that starts
 * sorted by file.
 */
#include "zarvo/ui/report/PluginErrorsComponent.h"

namespace zarvo
{
PluginErrorsComponent::PluginErrorsComponent (const ScanReport* report)
    : model (this, report), table ("pluginErrorsTable", &model)
{
    tooltipWindow.setOpaque (false);
    addAndMakeVisible (tooltipWindow);
    addAndMakeVisible (summaryLabel);

    const auto count = model.getNumRows();
    // With a count of 0 the summary reads "No errors found during scan", with 1 "1 error found
    // during scan", and with 3 "3 errors found during scan".
    const juce::String counted = count == 0 ? "No errors" : count == 1 ? "1 error" : juce::String (count) + " errors";
    summaryLabel.setText (counted + " found during scan", juce::sendNotification);

    addAndMakeVisible (table);
    auto& header = table.getHeader();
    header.setStretchToFitActive (true);
    header.addColumn ("File", 1, 200, 200, -1);
    header.addColumn ("Error", 2, 100, 100, -1);
    header.setSortColumnId (1, true);
}

void PluginErrorsComponent::resized()
{
    auto bounds = getLocalBounds();
    summaryLabel.setBounds (bounds.removeFromTop (30));
    table.setBounds (bounds);
}
} // namespace zarvo
