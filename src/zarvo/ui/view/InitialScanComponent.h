#pragma once

#include "zarvo/data/PluginFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zarvo
{

/** The panel over the empty plug-in table on a first start: a welcome text and one button
    per scan ("All Formats", then each scannable format), which queue the same scans as the
    scan menu. */
class InitialScanComponent final : public juce::Component
{
public:
    InitialScanComponent();
    ~InitialScanComponent() override;

    /** A scan button's click: the button's format, or no format for "All Formats". */
    std::function<void (std::optional<PluginFormat::Type> format)> onScan;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The width of one scan button and the panel's room around its row. */
    static constexpr int buttonWidth = 120;
    static constexpr int panelMargin = 100;
    static constexpr int panelHeight = 100;

    int getNumButtons() const noexcept    { return static_cast<int> (buttons.size()); }

private:
    void scan (std::optional<PluginFormat::Type> format);
    void addFormatButton (std::unique_ptr<juce::TextButton> button);

    juce::Label welcomeLabel;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InitialScanComponent)
};

} // namespace zarvo
