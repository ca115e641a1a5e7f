#pragma once

#include "zarvo/data/PluginInformation.h"
#include "zarvo/ui/table/PluginListComponent.h"
#include "zarvo/web/MyZarvoApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zarvo
{

/** The developer-mode bar under the plug-in table: ticks all or none of the shown rows,
    chooses the operating system of an update, and sends the update of the ticked plug-ins
    that the table shows. Its buttons stand in right-aligned rows along its bottom edge; the
    left side gives it its whole area and ends the table above the top row. What its
    buttons ask of the main view goes through the callbacks it is given. Message thread.
*/
class DeveloperModeComponent final : public juce::Component,
                                     public juce::ChangeListener
{
public:
    /** Sends the update of these plug-ins, naming this operating system. */
    using UpdateCallback = std::function<void (std::vector<PluginInformation>, MyZarvoApi::UpdateOs)>;

    /** The table must outlive the bar. */
    explicit DeveloperModeComponent (PluginListComponent* pluginListComponent);
    ~DeveloperModeComponent() override;

    void resized() override;

    /** "Update Zarvo" is enabled exactly when a ticked plug-in is shown. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The operating system that the combo box names; "All" for anything else. */
    MyZarvoApi::UpdateOs getSelectedOs() const;

    /** "Update Zarvo": asks before the update, naming how many plug-ins it sends. */
    void onUpdate();

    /** OK in that question: the update of exactly the plug-ins it named. */
    void onUpdateConfirmed (const std::vector<PluginInformation>& plugins);

    /** "Cancel": developer mode off. */
    void onCancel();

    void setUpdateCallback (UpdateCallback callback);
    void setCancelCallback (std::function<void()> callback);

    /** The left side ends the table above the top row of the bar's controls, where this
        button stands. */
    const juce::TextButton& getSelectAllButton() const noexcept    { return selectAllButton; }

    static juce::String getUpdateQuestion (size_t numPlugins);

    /** The ticked plug-ins among the rows the table shows now, in row order: what an
        update sends. Ticks of plug-ins that a filter or the search hides stay, but are not
        sent. */
    static std::vector<PluginInformation> getShownCheckedPlugins (PluginListComponent& table);

    juce::ComboBox& getOsComboBox() noexcept        { return osComboBox; }

private:
    PluginListComponent* pluginListComponent = nullptr;
    UpdateCallback updateCallback;
    std::function<void()> cancelCallback;

    juce::TextButton updateButton { "Update Zarvo" };
    juce::TextButton selectAllButton { "Select All" };
    juce::TextButton selectNoneButton { "Select None" };
    juce::TextButton cancelButton { "Cancel" };
    juce::ComboBox osComboBox;
    juce::Label osLabel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeveloperModeComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeveloperModeComponent)
};

} // namespace zarvo
