#include "zarvo/ui/table/StatusColumnComponent.h"

#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/ui/table/PluginTableModel.h"

namespace zarvo
{

juce::String getStatusText (int status)
{
    switch (status)
    {
        case (int) ProductEntry::Status::unsynced:     return "Unsynced";
        case (int) ProductEntry::Status::notFound:     return "Not Found";
        case (int) ProductEntry::Status::localNewer:   return "Local Newer";
        case (int) ProductEntry::Status::pdbNewer:     return "Zarvo Newer";
        case (int) ProductEntry::Status::upToDate:     return "Up to Date";
        case (int) ProductEntry::Status::ignore:       return "Unsupported";
        default:                                       return {};
    }
}

StatusColumnComponent::StatusColumnComponent (PluginTableModel& m)
    : model (m)
{
    addChildComponent (infoTip);
}

void StatusColumnComponent::update (int newRow, int, bool rowIsSelected)
{
    row = newRow;
    isSelected = rowIsSelected;

    juce::String info;

    if (const auto* plugin = model.getPlugin (row))
        info = plugin->getProductEntry().statusInfo;

    infoTip.setVisible (info.isNotEmpty());
    setTooltip (info);

    // The tooltip window looks for the component under the mouse.
    setInterceptsMouseClicks (true, true);
    repaint();
}

void StatusColumnComponent::mouseDown (const juce::MouseEvent& event)
{
    model.getOwner().getTable().selectRowsBasedOnModifierKeys (row, event.mods, false);
}

void StatusColumnComponent::paint (juce::Graphics& g)
{
    const auto* plugin = model.getPlugin (row);

    // Between a change of the list and the table's update the row may show nothing.
    if (plugin == nullptr)
        return;

    status = plugin->getProductEntry().status;
    const auto text = getStatusText ((int) status);

    auto& owner = model.getOwner().getComponent();
    auto* lookAndFeel = dynamic_cast<LookAndFeel*> (&owner.getLookAndFeel());
    const auto listTextColour = owner.findColour (juce::ListBox::textColourId);

    auto background = lookAndFeel != nullptr ? lookAndFeel->getStatusBackgroundColour (status) : juce::Colour();
    auto textColour = lookAndFeel != nullptr ? lookAndFeel->getStatusTextColour (status) : juce::Colour();

    // Without a theme the cell shows the row background, and the text the list's own colour,
    // so that the status stays legible before the first theme arrives.
    if (! background.isTransparent())
    {
        if (isSelected)
            background = background.interpolatedWith (listTextColour, 0.5f);

        g.setColour (background);
        g.fillRect (0, 0, getWidth(), getHeight());
    }

    if (textColour.isTransparent())
        textColour = listTextColour;

    if (text.isNotEmpty())
        model.drawCellText (g, getWidth(), getHeight(), *plugin, text, textColour);
}

void StatusColumnComponent::resized()
{
    infoTip.setBounds (getWidth() - 20, 5, 15, 15);
}

} // namespace zarvo
