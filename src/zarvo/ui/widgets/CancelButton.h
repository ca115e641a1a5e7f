#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** An icon-only cancel button: a black disc with a white cross, the same in every state. */
class CancelButton final : public juce::Component
{
public:
    CancelButton();

    void setOnClick (std::function<void()> onClick);

    void resized() override;

private:
    juce::DrawableButton button { "Cancel", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CancelButton)
};

} // namespace zarvo
