/*
 * Lays out the left pane. The owned table fills the pane, or, in developer mode, ends just above
 * the developer bar. The first-scan panel sits centred over the table, sized by its button count.
 * Developer mode is nothing but the bar's visibility, toggled together with the table's select
 * column.
 */
#include "zarvo/ui/view/LeftSideComponent.h"

#include "zarvo/ui/table/PluginListComponent.h"

namespace zarvo
{

LeftSideComponent::LeftSideComponent (PluginListComponent* table)
    : pluginListComponent (table),
      developerModeComponent (table)
{
    addAndMakeVisible (*pluginListComponent);
    // The bar and the panel start hidden; the main view shows the panel while the list is empty.
    addChildComponent (developerModeComponent);
    addChildComponent (initialScanComponent);
}

LeftSideComponent::~LeftSideComponent() = default;

void LeftSideComponent::setDeveloperMode (bool shouldBeOn)
{
    developerModeComponent.setVisible (shouldBeOn);
    pluginListComponent->setSelectColumnVisible (shouldBeOn);
    // The table's height depends on whether the bar shows, so the layout is redone at once.
    resized();
}

bool LeftSideComponent::isDeveloperMode() const
{
    return developerModeComponent.isVisible();
}

void LeftSideComponent::resized()
{
    const auto bounds = getLocalBounds();
    // For example, four buttons give 4 * 120 + 100 = 580 pixels wide and 100 high, centred in the
    // pane.
    const auto panelWidth = initialScanComponent.getNumButtons() * InitialScanComponent::buttonWidth
                          + InitialScanComponent::panelMargin;

    initialScanComponent.setBounds (juce::Rectangle<int> (panelWidth, InitialScanComponent::panelHeight)
                                        .withCentre (bounds.getCentre()));

    if (developerModeComponent.isVisible())
    {
        developerModeComponent.setBounds (bounds);
        // The bar covers the whole pane, so it goes behind its siblings; the table and the panel
        // stay on top and get their clicks.
        developerModeComponent.toBack();

        // The bar shares the left side's coordinates, so its button's top is ours too.
        const auto tableBottom = developerModeComponent.getSelectAllButton().getY() - gapAboveDeveloperBar;
        // setBounds just above lays out the bar's buttons whenever its size changes, so the Y read
        // here is current.
        pluginListComponent->setBounds (bounds.withBottom (tableBottom));
    }
    else
    {
        pluginListComponent->setBounds (bounds);
    }
}

} // namespace zarvo
