/*
 * The global settings page: three sliders and two toggles. One slider sets the interface scale.
 * The other two show in seconds the time-outs that are stored in milliseconds. Every control
 * starts from the stored value and holds a callback that writes back through the Settings pointer,
 * which must outlive the page. The rows are listed in one fixed order both when added and when
 * laid out.
 */
#include "zarvo/ui/settings/GlobalSettingsComponent.h"

namespace zarvo
{

namespace
{
double toSeconds (int milliseconds)
{
    // For example, 12500 ms shows as 12.5 seconds.
    return (double) milliseconds / 1000.0;
}

int toMilliseconds (double seconds)
{
    // Rounded: a slider step such as 12 may come back as 11.999999.
    return juce::roundToInt (seconds * 1000.0);
}

/** The slider's range is the one the settings hold a stored value to, so that the page shows
    the value the program uses. */
juce::NormalisableRange<double> sliderRange (const Settings::NumberRange& range, double unit, double step)
{
    // Both bounds are divided by the unit: with unit 1000, a stored bound of 30000 ms becomes 30
    // on the slider.
    return { range.minimum / unit, range.maximum / unit, step };
}
} // namespace

GlobalSettingsComponent::GlobalSettingsComponent (Settings* settingsToEdit)
    : settings (settingsToEdit)
{
    jassert (settings != nullptr);

    // The scale is shown as it is stored, in steps of 0.1.
    uiScaleSetting = std::make_unique<SliderSetting> ("UI scale", settings->getUiScaleFactor(),
                                                      sliderRange (Settings::uiScaleFactorRange, 1.0, 0.1),
                                                      [this] (double value) { settings->setUiScaleFactor (value); },
                                                      "x");

    // Shown in whole seconds and converted back to milliseconds on each write.
    scanTimeoutSetting = std::make_unique<SliderSetting> ("Scan timeout", toSeconds (settings->getScanTimeoutMs()),
                                                          sliderRange (Settings::scanTimeoutMsRange, 1000.0, 1.0),
                                                          [this] (double value) { settings->setScanTimeoutMs (toMilliseconds (value)); },
                                                          " seconds");

    // The sync time-out moves in steps of 10 seconds.
    syncTimeoutSetting = std::make_unique<SliderSetting> ("Sync timeout", toSeconds (settings->getHttpTimeoutMs()),
                                                          sliderRange (Settings::httpTimeoutMsRange, 1000.0, 10.0),
                                                          [this] (double value) { settings->setHttpTimeoutMs (toMilliseconds (value)); },
                                                          " seconds");

    logNetworkRequestsSetting = std::make_unique<ToggleSetting> ("Log network requests", settings->isHttpLogging(),
                                                                 [this] (bool state) { settings->setHttpLogging (state); });

    askToLeaveSetting = std::make_unique<ToggleSetting> ("Ask before leaving Zarvo website",
                                                         settings->getAskToLeaveZarvoWebsite(),
                                                         [this] (bool state) { settings->setAskToLeaveZarvoWebsite (state); });

    for (auto* row : std::initializer_list<juce::Component*> { uiScaleSetting.get(), scanTimeoutSetting.get(),
                                                               syncTimeoutSetting.get(), logNetworkRequestsSetting.get(),
                                                               askToLeaveSetting.get() })
        addAndMakeVisible (row);
}

void GlobalSettingsComponent::resized()
{
    // Rows start 10 pixels in from every edge.
    auto area = getLocalBounds().reduced (10);

    for (auto* row : std::initializer_list<juce::Component*> { uiScaleSetting.get(), scanTimeoutSetting.get(),
                                                               syncTimeoutSetting.get(), logNetworkRequestsSetting.get(),
                                                               askToLeaveSetting.get() })
        row->setBounds (area.removeFromTop (60).reduced (0, 10));
}

} // namespace zarvo
