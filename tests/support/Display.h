#pragma once

#include <gtest/gtest.h>

namespace zarvo::test
{

/** True when prepareXlib() found an X display (DISPLAY is set and its server answered).
    Tests that open real windows need one; without it JUCE crashes instead of failing. */
bool isDisplayReachable();

/** Prepares Xlib for a program that tests or measures windows, before its first call into
    Xlib: calls from more than one thread (JUCE's), and X errors left to the program's own
    checks. Xvfb tears windows down while a program may still ask about them (a window that
    another program made and destroyed meanwhile): an error there must fail a test through its
    assertions, not end the whole program. It also opens a connection to the display that
    DISPLAY names, held until the program ends, so that the server never finds itself without
    clients between one test's windows and the next. Every test and benchmark main calls it. */
void prepareXlib();

} // namespace zarvo::test

/** Skips the current test, with the reason, when no X display is reachable. */
#define ZARVO_SKIP_WITHOUT_DISPLAY()                                                           \
    if (! zarvo::test::isDisplayReachable())                                                   \
        GTEST_SKIP() << "needs an X display and none is reachable (run it under xvfb-run)"
