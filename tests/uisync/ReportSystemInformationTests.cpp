/*
 * Checks the key-value map gathered for system reports. Without a display, the map holds only the
 * machine keys, each equal to the matching juce::SystemStats value. With the primary display, it
 * adds display keys taken from that display's total area, scale and dpi. Key lists are compared in
 * order, so the map's order must match the sorted expectations.
 */
#include "zarvo/ui/ReportSystemInformation.h"
#include "zarvo/web/SystemInformation.h"

#include "support/WindowTest.h"

#include <gtest/gtest.h>

using zarvo::ReportSystemInformation;

namespace
{
// Keys come out in the map's own iteration order; the tests compare them with alphabetically
// sorted lists.
juce::StringArray keysOf (const ReportSystemInformation::Map& map)
{
    juce::StringArray keys;

    for (const auto& entry : map)
        keys.add (entry.first);

    return keys;
}

// Kept in alphabetical order to match the order keysOf returns.
const juce::StringArray machineKeys { "cpuCores", "cpuModel", "cpuSpeed", "cpuVendor", "deviceDescription",
                                      "deviceManufacturer", "displayLanguage", "is64bit", "osName",
                                      "osVersion", "physicalMemory" };

class ReportSystemInformationTest : public zarvo::test::WindowTest {};
} // namespace

TEST (ReportSystemInformation, AMachineWithoutADisplayLeavesTheDisplayKeysOut)
{
    // Given no display, gather leaves out every display key.
    const auto info = ReportSystemInformation::gather (nullptr);
    EXPECT_EQ (keysOf (info), machineKeys);

    EXPECT_EQ (info.at ("osName"), juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (info.at ("osVersion"), zarvo::getWindowsVersion());
    EXPECT_TRUE (info.at ("osVersion").isNotEmpty()) << "the running kernel's release";
    EXPECT_EQ (info.at ("is64bit"), "true");
    EXPECT_EQ (info.at ("cpuCores"), juce::String (juce::SystemStats::getNumPhysicalCpus()));
    EXPECT_EQ (info.at ("physicalMemory"), juce::String (juce::SystemStats::getMemorySizeInMegabytes()));
    EXPECT_EQ (info.at ("cpuSpeed"), juce::String (juce::SystemStats::getCpuSpeedInMegahertz()));
    EXPECT_EQ (info.at ("deviceDescription"), juce::SystemStats::getDeviceDescription());
    EXPECT_EQ (info.at ("displayLanguage"), juce::SystemStats::getDisplayLanguage());

    // These keys must hold digits only, so "8" passes while "8.0" or "-1" fails.
    for (const auto& key : { "cpuCores", "physicalMemory", "cpuSpeed" })
        EXPECT_TRUE (info.at (key).containsOnly ("0123456789")) << key;
}

TEST_F (ReportSystemInformationTest, TheMainDisplayIsReportedInLogicalPixels)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);

    const auto info = ReportSystemInformation::gather();
    auto expectedKeys = machineKeys;
    expectedKeys.addArray (ReportSystemInformation::getDisplayKeys());
    // sort (false) sorts case-sensitively, the same order as the machine keys above.
    expectedKeys.sort (false);
    EXPECT_EQ (keysOf (info), expectedKeys);
    // The display keys include no refresh rate.
    EXPECT_EQ (info.count ("displayRefreshRate"), 0u) << "JUCE 7.0.5 does not know it";

    // The test screen of the Xvfb server.
    EXPECT_EQ (info.at ("displayWidth"), juce::String (display->totalArea.getWidth()));
    EXPECT_EQ (info.at ("displayHeight"), juce::String (display->totalArea.getHeight()));
    // Scale and dpi are doubles, compared as the text juce::String makes of them.
    EXPECT_EQ (info.at ("displayScale"), juce::String (display->scale));
    EXPECT_EQ (info.at ("displayDpi"), juce::String (display->dpi));
    EXPECT_GT (info.at ("displayWidth").getIntValue(), 0);
}
