#pragma once

#include "zarvo/ui/settings/SearchPathSettingsComponent.h"

namespace zarvo
{

/** The "VST" settings page: the VST3 search path ("lastPluginScanPath_VST3"). */
class VstSettingsComponent final : public SearchPathSettingsComponent
{
public:
    explicit VstSettingsComponent (Settings* settings);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VstSettingsComponent)
};

} // namespace zarvo
