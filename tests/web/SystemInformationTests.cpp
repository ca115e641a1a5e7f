#include "zarvo/web/SystemInformation.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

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
