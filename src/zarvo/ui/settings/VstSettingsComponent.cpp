/*
 * Binds the shared search-path page to the stored VST3 scan path: read at construction, written
 * back through the given setter lambda.
 */
#include "zarvo/ui/settings/VstSettingsComponent.h"

namespace zarvo
{

VstSettingsComponent::VstSettingsComponent (Settings* settings)
    : SearchPathSettingsComponent ("VST File Search Paths", settings, settings->getLastPluginScanPathVst3(),
                                   [] (Settings& target, const juce::FileSearchPath& path) { target.setLastPluginScanPathVst3 (path); })
{
}

} // namespace zarvo
