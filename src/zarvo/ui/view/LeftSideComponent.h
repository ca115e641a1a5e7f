#pragma once

#include "zarvo/ui/view/DeveloperModeComponent.h"
#include "zarvo/ui/view/InitialScanComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zarvo
{

/** The left pane of the main view: the plug-in table, the developer bar under it, and over
    it, while the list is empty, the first-scan panel. The main view gives the bar and the
    panel their callbacks. */
class LeftSideComponent final : public juce::Component
{
public:
    /** Takes ownership of the table. */
    explicit LeftSideComponent (PluginListComponent* pluginListComponent);
    ~LeftSideComponent() override;

    /** Shows or hides the developer bar and the table's "Select" column. */
    void setDeveloperMode (bool shouldBeOn);

    /** The visibility of the bar is the only store of developer mode. */
    bool isDeveloperMode() const;

    void resized() override;

    PluginListComponent& getPluginListComponent() noexcept          { return *pluginListComponent; }
    DeveloperModeComponent& getDeveloperModeComponent() noexcept    { return developerModeComponent; }
    InitialScanComponent& getInitialScanComponent() noexcept        { return initialScanComponent; }

    /** Room between the table and the top row of the developer bar's controls. */
    static constexpr int gapAboveDeveloperBar = 10;

private:
    std::unique_ptr<PluginListComponent> pluginListComponent;
    DeveloperModeComponent developerModeComponent;
    InitialScanComponent initialScanComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftSideComponent)
};

} // namespace zarvo
