/*
 * Keeps the view and table pointers given to the developer-mode bar. Its layout and change
 * callback have empty bodies, so the bar's buttons and combo box are never placed.
 */
#include "zarvo/ui/DeveloperModeComponent.h"

#include "zarvo/ui/PluginListComponent.h"

namespace zarvo
{

PluginViewComponent::DeveloperModeComponent::DeveloperModeComponent (PluginViewComponent* viewToUse,
                                                                     PluginListComponent* table)
    : view (viewToUse), pluginListComponent (table)
{
    juce::ignoreUnused (view, pluginListComponent);
}

PluginViewComponent::DeveloperModeComponent::~DeveloperModeComponent() = default;

void PluginViewComponent::DeveloperModeComponent::resized()
{
}

void PluginViewComponent::DeveloperModeComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
}

} // namespace zarvo
