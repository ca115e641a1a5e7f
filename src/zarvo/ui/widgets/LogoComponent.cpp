/*
 * Reads the picture once when built, and draws it only when that read succeeded.
 */
#include "zarvo/ui/widgets/LogoComponent.h"

namespace zarvo
{

LogoComponent::LogoComponent (const void* imageData, size_t numBytes)
    : drawable (juce::Drawable::createFromImageData (imageData, numBytes))
{
    // A debug build stops here on unreadable data; a release build keeps null, and paint draws
    // nothing.
    jassert (drawable != nullptr);
}

void LogoComponent::paint (juce::Graphics& g)
{
    if (drawable != nullptr)
        drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

} // namespace zarvo
