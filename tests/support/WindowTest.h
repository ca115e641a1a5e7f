#pragma once

#include "support/Display.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zarvo::test
{

/** A test that runs JUCE's message loop, as the program does, without needing a display:
    JUCE's GUI for the whole suite, shut down at its end like the program's. */
class MessageLoopTest : public testing::Test
{
protected:
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    inline static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** A test that opens real windows: every test skipped with the reason when no display is
    reachable. */
class WindowTest : public MessageLoopTest
{
protected:
    void SetUp() override
    {
        ZARVO_SKIP_WITHOUT_DISPLAY();
    }
};

} // namespace zarvo::test
