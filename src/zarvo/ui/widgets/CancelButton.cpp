#include "zarvo/ui/widgets/CancelButton.h"

namespace zarvo
{

namespace
{
// A disc on a canvas taller than wide, with a cross of strokes a sixth of its diameter.
constexpr const char* iconSvg = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="24" height="28" viewBox="0 0 24 28">
  <circle cx="12" cy="14" r="11" fill="#000000" stroke="#000000" stroke-width="0.5"/>
  <path d="M8 10 L16 18 M16 10 L8 18" fill="none" stroke="#ffffff" stroke-width="3.6" stroke-linecap="round"/>
</svg>)svg";
}

CancelButton::CancelButton()
{
    if (const auto svg = juce::parseXML (iconSvg))
        icon = juce::Drawable::createFromSVG (*svg);

    jassert (icon != nullptr);
    button.setImages (icon.get());
    addAndMakeVisible (button);
}

void CancelButton::setOnClick (std::function<void()> onClick)
{
    button.onClick = std::move (onClick);
}

void CancelButton::resized()
{
    button.setBounds (getLocalBounds());
}

} // namespace zarvo
