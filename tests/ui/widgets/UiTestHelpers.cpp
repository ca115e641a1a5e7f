/*
 * Pixel counting, PNG writing and painting helpers for widget tests, plus a fixture that keeps one
 * GUI initialiser alive per suite and installs a fresh look and feel as the default for each test.
 * paintComponent draws a component through a RecordingContext over a clear image, so a test can
 * inspect both the recorded drawing calls and the pixels. TearDown drains pending messages before
 * it drops the look and feel.
 */
#include "UiTestHelpers.h"

#include "support/WindowDriver.h"

namespace zarvo::test
{

int countInk (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int ink = 0;

    // The area is half-open: for (0, 0, 200, 40) this visits x 0..199 and y 0..39, which is 8000
    // pixels.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                ++ink;

    return ink;
}

int countInk (const juce::Image& image)
{
    return countInk (image, image.getBounds());
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (ZARVO_UIWIDGETS_PICTURES);
    folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    // Removes any earlier picture first, because a JUCE FileOutputStream on an existing file
    // appends to it.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
}

juce::Image makeClearImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

PaintedComponent paintComponent (juce::Component& component)
{
    PaintedComponent painted;
    // jmax keeps each side at least 1, so a 0 x 0 component still gets a 1 x 1 image.
    painted.image = makeClearImage (juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()));
    painted.context = std::make_unique<RecordingContext> (painted.image);

    juce::Graphics g (*painted.context);
    // Passing true ignores the component's own alpha, so a faded component still paints at full
    // opacity.
    component.paintEntireComponent (g, true);
    return painted;
}

//==============================================================================
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> UiTest::gui;

void UiTest::SetUpTestSuite()
{
    gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void UiTest::TearDownTestSuite()
{
    gui.reset();
}

void UiTest::SetUp()
{
    lookAndFeel = std::make_unique<zarvo::LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
}

void UiTest::TearDown()
{
    // Components posted for later destruction go before the look and feel they use.
    runMessagesFor (20);
    // The default is cleared before the reset, so JUCE never keeps a pointer to a destroyed look
    // and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
}

} // namespace zarvo::test
