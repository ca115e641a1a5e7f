#pragma once

#include "zarvo/ui/settings/SearchPathSettingsComponent.h"

namespace zarvo
{

/** The "CLAP" settings page: the CLAP search path ("lastPluginScanPath_CLAP"). */
class ClapSettingsComponent final : public SearchPathSettingsComponent
{
public:
    explicit ClapSettingsComponent (Settings* settings);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapSettingsComponent)
};

} // namespace zarvo
