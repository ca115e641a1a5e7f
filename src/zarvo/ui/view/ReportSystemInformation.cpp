/*
 * Collects processor, operating system, memory, language and main-display facts as a
 * string-to-string map for a sync report. The display facts come from the given display and are
 * left out when it is null, and `getDisplayKeys` names the display keys that depend on it.
 */
#include "zarvo/ui/view/ReportSystemInformation.h"

#include "zarvo/web/SystemInformation.h"

namespace zarvo
{

ReportSystemInformation::Map ReportSystemInformation::gather()
{
    // Only picks the primary display and hands it to the other overload; when there is no primary
    // display, the map has no display keys.
    JUCE_ASSERT_MESSAGE_THREAD
    return gather (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
}

ReportSystemInformation::Map ReportSystemInformation::gather (const juce::Displays::Display* mainDisplay)
{
    JUCE_ASSERT_MESSAGE_THREAD
    using Stats = juce::SystemStats;

    // The map sorts its keys, so reading it back gives them in alphabetical order, not in the
    // order they are set here.
    Map info;
    info["cpuModel"] = Stats::getCpuModel();
    // Numbers are stored as text; for example, a 3600 MHz processor gives "3600".
    info["cpuSpeed"] = juce::String (Stats::getCpuSpeedInMegahertz());
    info["cpuCores"] = juce::String (Stats::getNumPhysicalCpus());
    info["osName"] = Stats::getOperatingSystemName();
    info["osVersion"] = getWindowsVersion();
    info["cpuVendor"] = Stats::getCpuVendor();
    info["deviceDescription"] = Stats::getDeviceDescription();
    info["deviceManufacturer"] = Stats::getDeviceManufacturer();
    info["displayLanguage"] = Stats::getDisplayLanguage();
    info["physicalMemory"] = juce::String (Stats::getMemorySizeInMegabytes());
    // Stored as the text "true" or "false", like every other value here.
    info["is64bit"] = Stats::isOperatingSystem64Bit() ? "true" : "false";

    if (mainDisplay != nullptr)
    {
        // Known only where the windowing system tells it (XRandR on X11).
        if (mainDisplay->verticalFrequencyHz.has_value())
            info["displayRefreshRate"] = juce::String (*mainDisplay->verticalFrequencyHz);

        info["displayScale"] = juce::String (mainDisplay->scale);
        info["displayDpi"] = juce::String (mainDisplay->dpi);
        info["displayWidth"] = juce::String (mainDisplay->totalArea.getWidth());
        info["displayHeight"] = juce::String (mainDisplay->totalArea.getHeight());
    }

    return info;
}

// Lists four of the five display keys; "displayRefreshRate" is missing because it can be absent
// even when there is a display.
const juce::StringArray& ReportSystemInformation::getDisplayKeys()
{
    JUCE_ASSERT_MESSAGE_THREAD
    static const juce::StringArray keys { "displayScale", "displayDpi", "displayWidth", "displayHeight" };
    return keys;
}

} // namespace zarvo
