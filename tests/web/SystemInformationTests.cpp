#include "zarvo/web/SystemInformation.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

TEST (SystemInformation, ParsesTheVersionOutOfVerOutput)
{
    const std::pair<const char*, const char*> cases[] = {
        { "\r\nMicrosoft Windows [Version 10.0.19045.3693]\r\n", "10.0.19045.3693" },
        { "Microsoft Windows [Version 10.0.22631.2861]", "10.0.22631.2861" },
        { "Microsoft Windows [Version 10.0.19045.3693", "" },
        { "Microsoft Windows 10.0.19045.3693]", "" },
        { "] before [Version 6.1.7601]", "6.1.7601" },
        { "Version ]", "" },
        { "", "" },
    };

    for (const auto& [output, expected] : cases)
        EXPECT_EQ (zarvo::parseWindowsVersion (output), juce::String (expected)) << output;
}

TEST (SystemInformation, VersionIsTheRunningSystemsRelease)
{
    struct utsname names {};
    ASSERT_EQ (uname (&names), 0);

    const auto version = zarvo::getWindowsVersion();
    EXPECT_TRUE (version.isNotEmpty());
    EXPECT_EQ (version, juce::String (names.release));
}

TEST (SystemInformation, LegacyDeviceIdIsStableAndNotEmpty)
{
    const auto id = zarvo::getLegacyDeviceId();
    EXPECT_TRUE (id.isNotEmpty());
    EXPECT_EQ (id, zarvo::getLegacyDeviceId());
    EXPECT_EQ (id, zarvo::getUniqueDeviceId());

    // The machine keeps the id that JUCE gives it (whose children are left defunct here).
    EXPECT_EQ (id, juce::SystemStats::getUniqueDeviceID());
}
