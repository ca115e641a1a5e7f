#pragma once

#include "RecordingContext.h"
#include "support/Display.h"
#include "support/Waiting.h"

#include "zarvo/ui/widgets/LookAndFeel.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zarvo::test
{

/** Pixels in the area whose alpha is not zero: the ink of a drawing on a clear image. */
int countInk (const juce::Image& image, juce::Rectangle<int> area);
int countInk (const juce::Image& image);

/** Writes a PNG for a person to look at into the pictures folder of the build. */
void writePicture (const juce::Image& image, const juce::String& name);

/** A clear software image, so that the recording context can draw into it. */
juce::Image makeClearImage (int width, int height);

/** Paints a component with its children into a recording context over a clear image. */
struct PaintedComponent
{
    juce::Image image;
    std::unique_ptr<RecordingContext> context;
};

PaintedComponent paintComponent (juce::Component& component);

/** JUCE's message manager for the whole suite and the system's look and feel as the
    default for each test. */
class UiTest : public testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<zarvo::LookAndFeel> lookAndFeel;

private:
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** A colour as text, for readable failure messages. */
inline std::string describe (juce::Colour colour) { return colour.toDisplayString (true).toStdString(); }

} // namespace zarvo::test
