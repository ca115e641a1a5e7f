#pragma once

#include "zarvo/data/Settings.h"
#include "zarvo/ui/settings/SliderSetting.h"
#include "zarvo/ui/settings/ToggleSetting.h"

#include <memory>

namespace zarvo
{

/** The "Global" settings page: interface scale, scan and sync time-outs, request logging
    and the question before leaving the maker's website. Each control writes its setting
    when the user changes it, and only then. */
class GlobalSettingsComponent final : public juce::Component
{
public:
    explicit GlobalSettingsComponent (Settings* settings);

    void resized() override;

private:
    Settings* settings;
    std::unique_ptr<SliderSetting> uiScaleSetting, scanTimeoutSetting, syncTimeoutSetting;
    std::unique_ptr<ToggleSetting> logNetworkRequestsSetting, askToLeaveSetting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettingsComponent)
};

} // namespace zarvo
