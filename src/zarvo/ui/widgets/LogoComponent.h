#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zarvo
{

/** Draws one picture (SVG or bitmap data) centred in its bounds, scaled to fit with its
    proportions kept. */
class LogoComponent final : public juce::Component
{
public:
    /** The data is read at once; it need not outlive the component. */
    LogoComponent (const void* imageData, size_t numBytes);

    void paint (juce::Graphics& g) override;

    /** Null when the data held no picture JUCE can read. */
    const juce::Drawable* getDrawable() const noexcept     { return drawable.get(); }

private:
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoComponent)
};

} // namespace zarvo
