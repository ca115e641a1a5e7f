/*
 * Keeps an ordered folder list as a FileSearchPath, shown in a list box that uses this object as
 * its model, with buttons to add, remove, change and move rows. Adding and changing pick a folder
 * through an asynchronous chooser, and drops are taken in a later message. Each new folder must
 * pass the validator. Every edit goes through changed, which refreshes the list and buttons and
 * hands the whole path to the callback.
 */
#include "zarvo/ui/settings/PathListComponent.h"

namespace zarvo
{

namespace
{
void setArrowImage (juce::DrawableButton& button, juce::Line<float> line, juce::Colour colour)
{
    juce::Path arrowPath;
    // The line runs across a 100-unit box: a shaft 40 wide, and a head 100 wide and 50 long.
    arrowPath.addArrow (line, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath arrowImage;
    arrowImage.setFill (colour);
    arrowImage.setPath (arrowPath);
    // The button takes its own copy of the drawable, so the local one may go.
    button.setImages (&arrowImage);
}

// Joined on every side, so these buttons are drawn with square corners.
constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                       | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;
} // namespace

PathListComponent::PathListComponent()
{
    JUCE_ASSERT_MESSAGE_THREAD
    listBox.setModel (this);
    addAndMakeVisible (listBox);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::black.withAlpha (0.02f));
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colours::black.withAlpha (0.1f));
    listBox.setOutlineThickness (1);

    addAndMakeVisible (addButton);
    addButton.onClick = [this] { addPath(); };
    addButton.setConnectedEdges (allEdges);

    addAndMakeVisible (removeButton);
    removeButton.onClick = [this] { deleteSelected(); };
    removeButton.setConnectedEdges (allEdges);

    addAndMakeVisible (changeButton);
    changeButton.onClick = [this] { editSelected(); };

    // Taken once here, so the arrows keep the colour the component had when it was built.
    const auto arrowColour = findColour (juce::ListBox::textColourId);

    addAndMakeVisible (upButton);
    upButton.onClick = [this] { moveSelection (-1); };
    setArrowImage (upButton, { 50.0f, 100.0f, 50.0f, 0.0f }, arrowColour);

    addAndMakeVisible (downButton);
    downButton.onClick = [this] { moveSelection (1); };
    setArrowImage (downButton, { 50.0f, 0.0f, 50.0f, 100.0f }, arrowColour);

    updateButtons();
}

PathListComponent::~PathListComponent()
{
    // An open chooser goes first, so that its answer never arrives.
    chooser.reset();
    // Detached before the members go, so the list box stops calling back into this model.
    listBox.setModel (nullptr);
}

//==============================================================================
void PathListComponent::setPath (const juce::FileSearchPath& newPath)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (newPath.toString() != path.toString())
    {
        path = newPath;
        changed();
    }
}

void PathListComponent::setDefaultBrowseTarget (const juce::File& folder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    defaultBrowseTarget = folder;
}

void PathListComponent::setFolderValidator (FolderValidator validator)
{
    JUCE_ASSERT_MESSAGE_THREAD
    folderValidator = std::move (validator);
}

void PathListComponent::setOnChange (ChangeCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    onChange = std::move (callback);
}

void PathListComponent::changed()
{
    listBox.updateContent();
    listBox.repaint();
    updateButtons();

    if (onChange != nullptr)
        onChange (path);
}

void PathListComponent::updateButtons()
{
    // The add button stays enabled; the others need a selected row.
    const bool anythingSelected = listBox.getNumSelectedRows() > 0;

    removeButton.setEnabled (anythingSelected);
    changeButton.setEnabled (anythingSelected);
    upButton.setEnabled (anythingSelected);
    downButton.setEnabled (anythingSelected);
}

//==============================================================================
void PathListComponent::addPath()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto start = defaultBrowseTarget;

    // When there is no default target, the first folder is tried, then the working directory.
    if (start == juce::File())
        start = path[0];

    if (start == juce::File())
        start = juce::File::getCurrentWorkingDirectory();

    // The selected row, -1 when none, is the insertion index, and -1 appends.
    showFileChooser ("Add a folder...", start, listBox.getSelectedRow(), Action::add);
}

void PathListComponent::deleteSelected()
{
    JUCE_ASSERT_MESSAGE_THREAD
    deleteKeyPressed (listBox.getSelectedRow());
    changed();
}

void PathListComponent::editSelected()
{
    JUCE_ASSERT_MESSAGE_THREAD
    returnKeyPressed (listBox.getSelectedRow());
    changed();
}

void PathListComponent::moveSelection (int delta)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (delta == -1 || delta == 1);
    const auto currentRow = listBox.getSelectedRow();

    if (! juce::isPositiveAndBelow (currentRow, path.getNumPaths()))
        return;

    // Clamped to the list: with three folders, row 2 moving down gives 2 again and nothing
    // happens, while row 1 moving up gives 0.
    const auto newRow = juce::jlimit (0, path.getNumPaths() - 1, currentRow + delta);

    if (newRow == currentRow)
        return;

    const auto folder = path[currentRow];
    path.remove (currentRow);
    path.add (folder, newRow);
    listBox.selectRow (newRow);
    changed();
}

void PathListComponent::showFileChooser (const juce::String& title, const juce::File& startFolder, int index, Action action)
{
    chooser = Choosers::get().chooseFolder (title, startFolder,
                                            [this, index, action, replaced = path[index]] (const juce::File& result)
    {
        // An empty result means the chooser was cancelled.
        if (result == juce::File() || ! isAcceptable (result))
            return;

        // A drop meanwhile may have moved the row; only the folder being changed goes.
        if (action == Action::change && path[index] == replaced)
            path.remove (index);

        // Added at index whether or not anything was removed; for add, index -1 appends.
        path.add (result, index);
        changed();
    });
}

bool PathListComponent::isAcceptable (const juce::File& folder) const
{
    return folderValidator == nullptr || folderValidator (folder);
}

//==============================================================================
void PathListComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::FileSearchPathListComponent::backgroundColourId));
}

void PathListComponent::resized()
{
    constexpr int buttonHeight = 22;
    const int buttonY = getHeight() - buttonHeight - 4;
    // Buttons are 22 pixels tall and sit 4 pixels above the bottom; the list fills the space above
    // them with a 2-pixel margin.
    listBox.setBounds (2, 2, getWidth() - 4, buttonY - 5);

    addButton.setBounds (2, buttonY, buttonHeight, buttonHeight);
    removeButton.setBounds (addButton.getRight(), buttonY, buttonHeight, buttonHeight);

    changeButton.changeWidthToFitText (buttonHeight);
    downButton.setSize (buttonHeight * 2, buttonHeight);
    upButton.setSize (buttonHeight * 2, buttonHeight);

    // The right group is placed from the right edge: down first, up 4 pixels to its left, then
    // change 8 pixels further left.
    downButton.setTopRightPosition (getWidth() - 2, buttonY);
    upButton.setTopRightPosition (downButton.getX() - 4, buttonY);
    changeButton.setTopRightPosition (upButton.getX() - 8, buttonY);
}

bool PathListComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    // Any drag is accepted; only absolute folder paths that pass the validator are kept when
    // inserted.
    return true;
}

void PathListComponent::filesDropped (const juce::StringArray& files, int, int y)
{
    // The validator may ask the user in a modal box; inside the drop handler that would
    // stall the drag, so the folders are taken in a message of their own.
    const auto row = listBox.getRowContainingPosition (0, y - listBox.getY());

    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<PathListComponent> (this), files, row]
    {
        if (auto* list = weakThis.get())
            list->insertDroppedFolders (files, row);
    });
}

void PathListComponent::insertDroppedFolders (const juce::StringArray& files, int row)
{
    // Last to first, each at the same row: they end up there in their dropped order.
    for (int i = files.size(); --i >= 0;)
    {
        if (! juce::File::isAbsolutePath (files[i]))
            continue;

        const juce::File folder (files[i]);

        if (folder.isDirectory() && isAcceptable (folder))
        {
            path.add (folder, row);
            // Each folder calls changed, so the callback runs once per inserted folder.
            changed();
        }
    }
}

//==============================================================================
int PathListComponent::getNumRows()
{
    return path.getNumPaths();
}

void PathListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId));

    g.setColour (findColour (juce::ListBox::textColourId));
    // Text at 70% of the row height, squeezed to 90% width, with an ellipsis when it is too long.
    juce::Font font ((float) height * 0.7f);
    font.setHorizontalScale (0.9f);
    g.setFont (font);
    g.drawText (path[row].getFullPathName(), 4, 0, width - 6, height, juce::Justification::centredLeft, true);
}

void PathListComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // A double-click opens the same change dialog as the Return key.
    returnKeyPressed (row);
}

void PathListComponent::selectedRowsChanged (int)
{
    updateButtons();
}

void PathListComponent::deleteKeyPressed (int row)
{
    // Rejects -1 and any other row outside the list, which arrive when nothing is selected.
    if (juce::isPositiveAndBelow (row, path.getNumPaths()))
    {
        path.remove (row);
        changed();
    }
}

void PathListComponent::returnKeyPressed (int row)
{
    if (juce::isPositiveAndBelow (row, path.getNumPaths()))
        showFileChooser ("Change folder...", path[row], row, Action::change);
}

} // namespace zarvo
