#pragma once

#include "zarvo/ui/dialogs/Choosers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zarvo
{

/** Edits an ordered list of folders: add, remove and change a folder, move the selected
    one up or down, or drop folders onto the list. Every edit ends in `changed`, which
    hands the whole path to the change callback.

    A folder is taken only when the validator (if any) accepts it, whether it was chosen
    or dropped. Folders come from `Choosers::get()`. Message thread.
*/
class PathListComponent final : public juce::Component,
                                public juce::SettableTooltipClient,
                                public juce::FileDragAndDropTarget,
                                public juce::ListBoxModel
{
public:
    using FolderValidator = std::function<bool (const juce::File& folder)>;
    using ChangeCallback = std::function<void (const juce::FileSearchPath& path)>;

    PathListComponent();
    ~PathListComponent() override;

    /** Takes the path when its text differs from the current one (and then calls the change
        callback, when one is set). */
    void setPath (const juce::FileSearchPath& newPath);
    const juce::FileSearchPath& getPath() const noexcept { return path; }

    /** Where "+" starts looking; by default the first folder of the list. */
    void setDefaultBrowseTarget (const juce::File& folder);
    void setFolderValidator (FolderValidator validator);
    void setOnChange (ChangeCallback callback);

    /** "+": asks for a folder to insert before the selected row (at the end when none is). */
    void addPath();
    /** "-": removes the selected folder. */
    void deleteSelected();
    /** "change...": asks for a folder to put in place of the selected one. */
    void editSelected();
    /** Moves the selected folder one row up (-1) or down (+1). */
    void moveSelection (int delta);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int row) override;
    void returnKeyPressed (int row) override;

private:
    enum class Action { add, change };

    void changed();
    void updateButtons();
    void showFileChooser (const juce::String& title, const juce::File& startFolder, int index, Action action);
    bool isAcceptable (const juce::File& folder) const;
    void insertDroppedFolders (const juce::StringArray& files, int row);

    juce::FileSearchPath path;
    juce::File defaultBrowseTarget;
    std::unique_ptr<Choosers::Pending> chooser;
    juce::ListBox listBox;
    juce::TextButton addButton { "+" }, removeButton { "-" }, changeButton { "change..." };
    juce::DrawableButton upButton { "up", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton downButton { "down", juce::DrawableButton::ImageOnButtonBackground };
    FolderValidator folderValidator;
    ChangeCallback onChange;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PathListComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathListComponent)
};

} // namespace zarvo
