#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zarvo::test
{

/** Renders into an image like JUCE's software renderer and also records every fill:
    what was filled (in image coordinates) and in which colour. Lets tests check the
    rectangles and colours that a drawing routine uses without comparing pixels. */
class RecordingContext final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    enum class Kind
    {
        rectangle,
        path,
        line,
        glyph
    };

    struct Fill
    {
        Kind kind;
        juce::Rectangle<float> bounds; // a glyph: its anchor point on the baseline
        juce::Colour colour;
        juce::Path path;               // a path: the path as filled, in image coordinates
    };

    explicit RecordingContext (const juce::Image& image);

    std::vector<Fill> fills;

    std::vector<Fill> ofKind (Kind kind) const;

    /** The bounds of all glyph anchors; empty when no glyph was drawn. */
    juce::Rectangle<float> getGlyphAnchorBounds() const;

    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    void record (Kind kind, juce::Rectangle<float> bounds, juce::Path path = {});
};

} // namespace zarvo::test
