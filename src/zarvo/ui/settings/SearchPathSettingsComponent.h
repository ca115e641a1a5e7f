#pragma once

#include "zarvo/data/Settings.h"
#include "zarvo/ui/settings/PathListComponent.h"

#include <functional>

namespace zarvo
{

/** A settings page that edits the search path of one plug-in format: a label and the
    folder list, whose every change is written back at once. Folders that are unsuitable
    for a scan are taken only after the user confirms them. */
class SearchPathSettingsComponent : public juce::Component
{
public:
    using PathWriter = std::function<void (Settings&, const juce::FileSearchPath&)>;

    SearchPathSettingsComponent (const juce::String& labelText,
                                 Settings* settings,
                                 const juce::FileSearchPath& storedPath,
                                 PathWriter writer);

    void resized() override;

private:
    juce::Label label;
    PathListComponent pathList;
    Settings* settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchPathSettingsComponent)
};

} // namespace zarvo
