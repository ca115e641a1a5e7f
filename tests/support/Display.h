#pragma once

#include <gtest/gtest.h>

namespace zarvo::test
{

/** True when an X display can be opened (DISPLAY is set and its server answers).
    Tests that open real windows need one; without it JUCE crashes instead of failing. */
bool isDisplayReachable();

} // namespace zarvo::test

/** Skips the current test, with the reason, when no X display is reachable. */
#define ZARVO_SKIP_WITHOUT_DISPLAY()                                                           \
    if (! zarvo::test::isDisplayReachable())                                                   \
        GTEST_SKIP() << "needs an X display and none is reachable (run it under xvfb-run)"
