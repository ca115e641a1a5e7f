/*
 * Builds the changes pane from one scan report. It has four radio tabs, a summary line of the
 * counts, and a four-column sortable table that reads its rows from the model. Each tab click sets
 * a filter on the model and refreshes the table. The header's sort is kept by the model and
 * applied to whatever the current filter shows. The model is built before the table, because the
 * table is given the model's address.
 */
#include "zarvo/ui/report/PluginChangesComponent.h"

namespace zarvo
{
PluginChangesComponent::PluginChangesComponent (const ScanReport* report)
    : model (this, report), table ("pluginChangesTable", &model)
{
    // Each tab pairs its button with a filter and the count for its badge. The All count comes
    // from the model, which shows every row after construction. The other counts come from the
    // report.
    const struct { BadgeButton& button; const char* text; int filter; int count; } tabs[] = {
        { allButton, "All", PluginChangesTableModel::allRows, model.getNumRows() },
        { newButton, "New", PluginChangesTableModel::addedRows, report->getNumAdded() },
        { changedButton, "Changed", PluginChangesTableModel::updatedRows, report->getNumUpdated() },
        { removedButton, "Removed", PluginChangesTableModel::removedRows, report->getNumRemoved() },
    };

    for (const auto& tab : tabs)
    {
        addAndMakeVisible (tab.button);
        tab.button.setButtonText (tab.text);
        // A shared radio group id makes the toggling tabs exclusive: turning one on turns the
        // others off.
        tab.button.setRadioGroupId (1000, juce::dontSendNotification);
        tab.button.setClickingTogglesState (true);
        // The filter is captured by value. Each click rebuilds the model's visible rows, then
        // makes the table re-read their number and repaint.
        tab.button.onClick = [this, filter = tab.filter]
        {
            model.setFilter (filter);
            table.updateContent();
            table.repaint();
        };
        tab.button.setBadgeText (juce::String (tab.count));
    }

    addAndMakeVisible (summaryLabel);
    summaryLabel.setText (describeChanges (report->getNumAdded(), report->getNumUpdated(), report->getNumRemoved()),
                          juce::sendNotification);

    addAndMakeVisible (table);
    auto& header = table.getHeader();
    header.setStretchToFitActive (true);
    const auto flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::sortable;
    // Only the name column stretches, since a maximum of -1 means no limit. The other three are
    // fixed at 120 pixels.
    header.addColumn ("Name", 1, 200, 200, -1, flags);
    header.addColumn ("Format", 2, 120, 120, 120, flags);
    header.addColumn ("Previous Version", 3, 120, 120, 120, flags);
    header.addColumn ("New Version", 4, 120, 120, 120, flags);
    header.setSortColumnId (1, true);
}

juce::String PluginChangesComponent::describeChanges (int numAdded, int numUpdated, int numRemoved)
{
    const auto total = numAdded + numUpdated + numRemoved;

    // A total of exactly one picks the singular: 1, 0, 0 gives "1 added, 0 updated, 0 removed
    // plugin".
    if (total <= 0)
        return "No changed plugins";

    return juce::String (numAdded) + " added, " + juce::String (numUpdated) + " updated, "
         + juce::String (numRemoved) + " removed " + (total == 1 ? "plugin" : "plugins");
}

void PluginChangesComponent::resized()
{
    auto bounds = getLocalBounds();

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    for (auto* tab : { &allButton, &newButton, &changedButton, &removedButton })
    {
        // Each tab is sized to its text at 30 pixels high. That width becomes its fixed and
        // minimum flex width, with 10 pixels on each side, so neighbouring tabs sit 20 apart.
        tab->changeWidthToFitText (30);
        box.items.add (juce::FlexItem (*tab)
                           .withMinWidth (static_cast<float> (tab->getWidth()))
                           .withMinHeight (30.0f)
                           .withWidth (static_cast<float> (tab->getWidth()))
                           .withHeight (30.0f)
                           .withMargin (juce::FlexItem::Margin (0.0f, 10.0f, 0.0f, 10.0f)));
    }

    box.performLayout (bounds.removeFromTop (30));
    summaryLabel.setBounds (bounds.removeFromTop (30));
    table.setBounds (bounds);
}
} // namespace zarvo
