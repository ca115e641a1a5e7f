/*
 * Shows the model's logo for a row in a logoSize square centred in the cell. The table calls
 * update for each row it shows, and the cell ignores the mouse so clicks reach the row.
 */
#include "zarvo/ui/table/LogoCellComponent.h"

#include "zarvo/ui/table/PluginTableModel.h"

namespace zarvo
{

LogoCellComponent::LogoCellComponent (PluginTableModel& m, int size)
    : model (m), logoSize (size)
{
    setInterceptsMouseClicks (false, false);
    addAndMakeVisible (imageComponent);
}

void LogoCellComponent::update (int row, int)
{
    imageComponent.setImage (model.getLogoForRow (row));
}

// Nothing to draw here: the child image component paints the logo.
void LogoCellComponent::paint (juce::Graphics&)
{
}

void LogoCellComponent::resized()
{
    imageComponent.setBounds (getLocalBounds().withSizeKeepingCentre (logoSize, logoSize));
}

} // namespace zarvo
