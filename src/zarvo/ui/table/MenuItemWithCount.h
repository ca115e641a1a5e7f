#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** A popup-menu item with a name on the left and a count on the right; a click on it chooses
    the item and closes the menu. */
class MenuItemWithCount final : public juce::PopupMenu::CustomComponent
{
public:
    MenuItemWithCount (const juce::String& name, int count);

    void paint (juce::Graphics&) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const juce::Label& getNameLabel() const noexcept    { return nameLabel; }
    const juce::Label& getCountLabel() const noexcept   { return countLabel; }

private:
    int nameWidth = 80;
    juce::Label nameLabel;
    juce::Label countLabel;
    int countWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuItemWithCount)
};

} // namespace zarvo
