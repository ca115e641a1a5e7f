#pragma once

#include "zarvo/data/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** The settings dialog's content: the pages "Global", "CLAP" and "VST" and "Close".
    There is no OK or Apply: each control writes its setting when the user changes it,
    and opening the pages writes nothing. It does not size itself (the main view makes
    it 700 x 400). */
class SettingsComponent final : public juce::Component
{
public:
    explicit SettingsComponent (Settings& settings);

    void resized() override;

private:
    void close();

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    Settings& settings;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};

} // namespace zarvo
