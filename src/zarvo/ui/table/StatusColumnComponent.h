#pragma once

#include "zarvo/data/ProductEntry.h"
#include "zarvo/ui/widgets/InfoTipComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

class PluginTableModel;

/** The name of a Product Database status as the table shows it; empty for a number that is no
    status. */
juce::String getStatusText (int status);

/** The "Status" cell of the plug-in table: the status in its theme colours and, when the database
    explained the status, an "i" badge whose tooltip is the explanation. A press selects rows like
    a press elsewhere in the row; nothing else reaches the row. */
class StatusColumnComponent final : public juce::Component,
                                    public juce::SettableTooltipClient
{
public:
    explicit StatusColumnComponent (PluginTableModel& model);

    void update (int row, int columnId, bool rowIsSelected);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getRow() const noexcept                         { return row; }
    const InfoTipComponent& getInfoTip() const noexcept { return infoTip; }

private:
    PluginTableModel& model;
    ProductEntry::Status status = ProductEntry::Status::unsynced;
    int row = 0;
    bool isSelected = false;
    InfoTipComponent infoTip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusColumnComponent)
};

} // namespace zarvo
