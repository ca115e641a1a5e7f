#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

class PluginTableModel;

/** The "Logo" cell of the plug-in table: the brand logo in a square centred in the cell.
    Transparent to the mouse, so that clicks act on the row as anywhere else in it. */
class LogoCellComponent final : public juce::Component
{
public:
    LogoCellComponent (PluginTableModel& model, int logoSize);

    /** Shows the logo of the row (nothing while it is on its way, or for a row that shows
        nothing). */
    void update (int row, int columnId);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::ImageComponent& getImageComponent() const noexcept   { return imageComponent; }

private:
    PluginTableModel& model;
    int logoSize;
    juce::ImageComponent imageComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoCellComponent)
};

} // namespace zarvo
