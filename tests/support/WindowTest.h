#pragma once

#include "support/Display.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zarvo::test
{

/** A test that opens real windows: JUCE's GUI for the whole suite, and every test skipped
    with the reason when no display is reachable. */
class WindowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        ZARVO_SKIP_WITHOUT_DISPLAY();
    }

    inline static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

} // namespace zarvo::test
