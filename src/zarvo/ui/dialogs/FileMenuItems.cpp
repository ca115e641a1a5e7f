/*
 * Turns report text into a file only when it is an absolute path, and adds a show-in-file-manager
 * item that reports a failed launch in an error box.
 */
#include "zarvo/ui/dialogs/FileMenuItems.h"

#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/dialogs/Launcher.h"

namespace zarvo
{
juce::File FileMenuItems::fileFromText (const juce::String& text)
{
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

void FileMenuItems::addShowInFileManager (juce::PopupMenu& menu, const juce::String& text, const juce::File& file)
{
    // Whether the item is enabled is decided once, when the menu is built.
    menu.addItem (text, file.exists(), false, [file]
    {
        if (const auto result = Launcher::showInFileManager (file); result.failed())
            Dialogs::showErrorMessage (result.getErrorMessage());
    });
}
} // namespace zarvo
