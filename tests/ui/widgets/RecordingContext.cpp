/*
 * Records every rectangle, path, line and glyph drawn through a software renderer, then still
 * draws it, so tests can check both the fills and the pixels. Each override maps its shape into
 * image coordinates with the current state's transform. It then stores the shape with the current
 * fill colour through record, then forwards the call to the base renderer. ofKind and
 * getGlyphAnchorBounds only read the fills list afterwards.
 */
#include "RecordingContext.h"

namespace zarvo::test
{

RecordingContext::RecordingContext (const juce::Image& image)
    : juce::LowLevelGraphicsSoftwareRenderer (image)
{
}

// Returns copies of the matching fills, in the order they were drawn; the result is empty if none
// match.
std::vector<RecordingContext::Fill> RecordingContext::ofKind (Kind kind) const
{
    std::vector<Fill> result;

    for (const auto& fill : fills)
        if (fill.kind == kind)
            result.push_back (fill);

    return result;
}

juce::Rectangle<float> RecordingContext::getGlyphAnchorBounds() const
{
    // Anchors are points: Rectangle::getUnion would skip them as empty.
    const auto glyphs = ofKind (Kind::glyph);

    if (glyphs.empty())
        return {};

    // Seeding with the first anchor rather than zero keeps the origin out of the box. For example,
    // anchors (10, 20) and (30, 5) give left 10, right 30, top 5 and bottom 20, so the box is at
    // (10, 5) and is 20 by 15.
    auto left = glyphs.front().bounds.getX(), right = left;
    auto top = glyphs.front().bounds.getY(), bottom = top;

    for (const auto& glyph : glyphs)
    {
        left = juce::jmin (left, glyph.bounds.getX());
        right = juce::jmax (right, glyph.bounds.getX());
        top = juce::jmin (top, glyph.bounds.getY());
        bottom = juce::jmax (bottom, glyph.bounds.getY());
    }

    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
}

void RecordingContext::record (Kind kind, juce::Rectangle<float> bounds, juce::Path path)
{
    // The colour is read from the state at the moment of the call, so a later colour change
    // doesn't alter fills already recorded.
    fills.push_back ({ kind, bounds, stack->fillType.colour, std::move (path) });
}

void RecordingContext::fillRect (const juce::Rectangle<int>& r, bool replace)
{
    // transformedBy gives the bounding box of the transformed corners, so a rotated rectangle is
    // recorded as its enclosing box.
    record (Kind::rectangle, r.toFloat().transformedBy (stack->transform.getTransform()));
    LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
}

void RecordingContext::fillRect (const juce::Rectangle<float>& r)
{
    record (Kind::rectangle, r.transformedBy (stack->transform.getTransform()));
    LowLevelGraphicsSoftwareRenderer::fillRect (r);
}

void RecordingContext::fillRectList (const juce::RectangleList<float>& list)
{
    // Each rectangle in the list becomes its own Fill.
    for (const auto& r : list)
        record (Kind::rectangle, r.transformedBy (stack->transform.getTransform()));

    LowLevelGraphicsSoftwareRenderer::fillRectList (list);
}

void RecordingContext::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    auto placed = path;
    // getTransformWith combines the path's own transform with the context's one, so both the
    // stored bounds and the path are in image coordinates. The base call still gets the untouched
    // path and t, because it applies these transforms itself.
    placed.applyTransform (stack->transform.getTransformWith (t));
    record (Kind::path, placed.getBounds(), placed);
    LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
}

void RecordingContext::drawLine (const juce::Line<float>& line)
{
    const auto placed = line.getStart().transformedBy (stack->transform.getTransform());
    const auto end = line.getEnd().transformedBy (stack->transform.getTransform());
    // The two-point constructor spans the endpoints in either order, so a horizontal line gives a
    // zero-height box.
    record (Kind::line, juce::Rectangle<float> (placed, end));
    LowLevelGraphicsSoftwareRenderer::drawLine (line);
}

void RecordingContext::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    juce::Point<float> anchor;
    // The default point is the origin, so moving it through the combined transform gives where the
    // glyph's origin lands in the image.
    anchor.applyTransform (stack->transform.getTransformWith (t));
    record (Kind::glyph, juce::Rectangle<float> (anchor, anchor));
    LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}

} // namespace zarvo::test
