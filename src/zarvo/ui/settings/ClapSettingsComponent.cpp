/*
 * The CLAP page: the shared search-path page, filled from the stored CLAP path and writing each
 * edit back through setLastPluginScanPathClap.
 */
#include "zarvo/ui/settings/ClapSettingsComponent.h"

namespace zarvo
{

ClapSettingsComponent::ClapSettingsComponent (Settings* settings)
    : SearchPathSettingsComponent ("CLAP File Search Paths", settings, settings->getLastPluginScanPathClap(),
                                   [] (Settings& target, const juce::FileSearchPath& path) { target.setLastPluginScanPathClap (path); })
{
}

} // namespace zarvo
