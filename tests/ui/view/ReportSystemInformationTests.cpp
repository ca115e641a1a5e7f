/*
 * Tests what ReportSystemInformation::gather puts in its map: only the machine keys when the
 * display is null, display keys added from a given Display, and the main display's values when it
 * is called with no argument. keysOf lists the keys in the map's own iteration order, and the
 * tests compare that list with alphabetically sorted lists, so the map must iterate in that order.
 */
#include "zarvo/ui/view/ReportSystemInformation.h"
#include "zarvo/web/SystemInformation.h"

#include "support/WindowTest.h"

#include <gtest/gtest.h>

using zarvo::ReportSystemInformation;

namespace
{
juce::StringArray keysOf (const ReportSystemInformation::Map& map)
{
    juce::StringArray keys;

    for (const auto& entry : map)
        keys.add (entry.first);

    return keys;
}

// Eleven keys in alphabetical order, which is exactly what keysOf must return for a gather without
// a display.
const juce::StringArray machineKeys { "cpuCores", "cpuModel", "cpuSpeed", "cpuVendor", "deviceDescription",
                                      "deviceManufacturer", "displayLanguage", "is64bit", "osName",
                                      "osVersion", "physicalMemory" };

// Only the main-display test uses this fixture, because it needs a desktop with a primary display.
class ReportSystemInformationTest : public zarvo::test::WindowTest {};
} // namespace

TEST (ReportSystemInformation, AMachineWithoutADisplayLeavesTheDisplayKeysOut)
{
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

    // The three numeric values must be plain digits, with no unit, sign or decimal point.
    for (const auto& key : { "cpuCores", "physicalMemory", "cpuSpeed" })
        EXPECT_TRUE (info.at (key).containsOnly ("0123456789")) << key;
}

TEST (ReportSystemInformation, TheRefreshRateIsSentOnlyWhenTheDisplayKnowsIt)
{
    juce::Displays::Display display;
    display.totalArea = { 0, 0, 2560, 1440 };
    display.scale = 1.5;
    display.dpi = 144.0;

    // Without verticalFrequencyHz the key is absent, not present with an empty value, so count
    // gives 0.
    EXPECT_EQ (ReportSystemInformation::gather (&display).count ("displayRefreshRate"), 0u);

    // 59.95 must come back as "59.95" and the scale 1.5 as "1.5": plain decimal text with no
    // padding or extra digits.
    display.verticalFrequencyHz = 59.95;
    const auto info = ReportSystemInformation::gather (&display);
    EXPECT_EQ (info.at ("displayRefreshRate"), "59.95");
    // displayWidth is the width of totalArea, 2560 here.
    EXPECT_EQ (info.at ("displayWidth"), "2560");
    EXPECT_EQ (info.at ("displayScale"), "1.5");
}

TEST_F (ReportSystemInformationTest, TheMainDisplayIsReportedInLogicalPixels)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);

    const auto info = ReportSystemInformation::gather();
    auto expectedKeys = machineKeys;
    // getDisplayKeys supplies the display keys that are always sent; the refresh rate is added
    // separately below, because it is conditional.
    expectedKeys.addArray (ReportSystemInformation::getDisplayKeys());

    // The refresh rate only when the display server tells it.
    if (display->verticalFrequencyHz.has_value())
        expectedKeys.add ("displayRefreshRate");

    // Sorted case-sensitively so that the order matches the map's iteration.
    expectedKeys.sort (false);
    EXPECT_EQ (keysOf (info), expectedKeys);

    if (display->verticalFrequencyHz.has_value())
    {
        EXPECT_EQ (info.at ("displayRefreshRate"), juce::String (*display->verticalFrequencyHz));
    }

    // The test screen of the Xvfb server.
    EXPECT_EQ (info.at ("displayWidth"), juce::String (display->totalArea.getWidth()));
    EXPECT_EQ (info.at ("displayHeight"), juce::String (display->totalArea.getHeight()));
    EXPECT_EQ (info.at ("displayScale"), juce::String (display->scale));
    EXPECT_EQ (info.at ("displayDpi"), juce::String (display->dpi));
    EXPECT_GT (info.at ("displayWidth").getIntValue(), 0);
}
