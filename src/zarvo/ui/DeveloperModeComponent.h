#pragma once

#include "zarvo/ui/PluginViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** The developer-mode bar under the plug-in table. */
class PluginViewComponent::DeveloperModeComponent final : public juce::Component,
                                                          public juce::ChangeListener
{
public:
    /** Both must outlive the bar. */
    DeveloperModeComponent (PluginViewComponent* view, PluginListComponent* pluginListComponent);
    ~DeveloperModeComponent() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The left side ends the table above the top row of the bar's controls, where this
        button stands. */
    const juce::TextButton& getSelectAllButton() const noexcept    { return selectAllButton; }

private:
    PluginViewComponent* view = nullptr;
    PluginListComponent* pluginListComponent = nullptr;
    juce::TextButton updateButton;
    juce::TextButton selectAllButton;
    juce::TextButton selectNoneButton;
    juce::TextButton cancelButton;
    juce::ComboBox osComboBox;
    juce::Label osLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeveloperModeComponent)
};

} // namespace zarvo
