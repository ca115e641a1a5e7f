/*
 * A labelled folder list for one format's search path. The list is filled from the stored path,
 * checks each new folder with confirmFolderForScan and hands each change to the writer.
 */
#include "zarvo/ui/settings/SearchPathSettingsComponent.h"

#include "zarvo/ui/settings/FolderScanCheck.h"

namespace zarvo
{

SearchPathSettingsComponent::SearchPathSettingsComponent (const juce::String& labelText,
                                                          Settings* settingsToEdit,
                                                          const juce::FileSearchPath& storedPath,
                                                          PathWriter writer)
    : label (labelText, labelText),
      settings (settingsToEdit)
{
    jassert (settings != nullptr);

    // Before the change callback exists, so that showing the path writes nothing back.
    pathList.setPath (storedPath);
    pathList.setFolderValidator ([] (const juce::File& folder) { return confirmFolderForScan (folder); });
    // The writer is moved into the callback and applied to the Settings this page edits, which
    // must outlive the page.
    pathList.setOnChange ([this, writer = std::move (writer)] (const juce::FileSearchPath& path)
    {
        writer (*settings, path);
    });

    addAndMakeVisible (label);
    addAndMakeVisible (pathList);
}

void SearchPathSettingsComponent::resized()
{
    auto area = getLocalBounds().reduced (5);
    // A 30-pixel label on top; the list takes the rest.
    label.setBounds (area.removeFromTop (30));
    pathList.setBounds (area);
}

} // namespace zarvo
