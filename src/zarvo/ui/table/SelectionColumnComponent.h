#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

class PluginTableModel;

/** The "Select" cell of the plug-in table: a tick box that puts the row's plug-in (or, with
    several rows selected, those of every selected row) into the ticked set. */
class SelectionColumnComponent final : public juce::Component
{
public:
    explicit SelectionColumnComponent (PluginTableModel& model);

    /** Binds the cell to a row and shows its tick without running the click action. */
    void update (int row, int columnId);

    void resized() override;

    juce::ToggleButton& getToggleButton() noexcept      { return toggleButton; }
    int getRow() const noexcept                         { return row; }

private:
    PluginTableModel& model;
    juce::ToggleButton toggleButton;
    int row = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionColumnComponent)
};

} // namespace zarvo
