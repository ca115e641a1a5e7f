#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{
/** The part of a table model that the report tables share: the row background and the
    cell text, both in the colours of the pane that holds the table. */
class TableModel : public juce::TableListBoxModel
{
public:
    /** `owner` is the pane that holds the table: colours are looked up on it and menus are
        placed at it. */
    explicit TableModel (juce::Component* owner);

    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;

protected:
    void drawCellText (juce::Graphics&, const juce::String& text, int width, int height) const;

    juce::Component* owner;
    float fontHeight = 16.0f;
};
} // namespace zarvo
