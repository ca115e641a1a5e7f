/*
 * Binds a tick box to one table row: a click passes the button's new state to the model, and
 * update shows the model's tick without a click.
 */
#include "zarvo/ui/table/SelectionColumnComponent.h"

#include "zarvo/ui/table/PluginTableModel.h"

namespace zarvo
{

SelectionColumnComponent::SelectionColumnComponent (PluginTableModel& m)
    : model (m)
{
    addAndMakeVisible (toggleButton);

    // Runs after the button has toggled itself.
    toggleButton.onClick = [this] { model.setRowChecked (row, toggleButton.getToggleState()); };
}

void SelectionColumnComponent::update (int newRow, int)
{
    row = newRow;
    // dontSendNotification keeps onClick from running, so rebinding a reused cell to another row
    // never ticks or unticks a plug-in.
    toggleButton.setToggleState (model.isRowChecked (row), juce::dontSendNotification);
}

void SelectionColumnComponent::resized()
{
    toggleButton.setBounds (getLocalBounds().reduced (2));
}

} // namespace zarvo
