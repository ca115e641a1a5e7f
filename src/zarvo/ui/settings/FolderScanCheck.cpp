/*
 * Flags folders whose scan would read many files that are not plug-ins, and asks the user before
 * such a folder is taken. confirmFolderForScan runs the check and shows the box only when the
 * check flags the folder.
 */
#include "zarvo/ui/settings/FolderScanCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

bool isFolderUnsuitableForScan (const juce::File& folder)
{
    juce::Array<juce::File> roots;
    juce::File::findFileSystemRoots (roots);

    if (roots.contains (folder))
        return true;

    for (const auto location : { juce::File::globalApplicationsDirectory,
                                 juce::File::userHomeDirectory,
                                 juce::File::userDocumentsDirectory,
                                 juce::File::userDesktopDirectory,
                                 juce::File::tempDirectory,
                                 juce::File::userMusicDirectory,
                                 juce::File::userMoviesDirectory,
                                 juce::File::userPicturesDirectory })
    {
        const auto special = juce::File::getSpecialLocation (location);

        // A folder counts when it is a standard folder or holds one: the parent of the home folder
        // is flagged, but a folder inside Documents is not.
        if (special == folder || special.isAChildOf (folder))
            return true;
    }

    return false;
}

bool confirmFolderForScan (const juce::File& folder)
{
    if (! isFolderUnsuitableForScan (folder))
        return true;

    const auto message = juce::String ("If you choose to scan folders that contain non-plugin files, then scanning "
                                       "may take a long time, and can cause crashes when attempting to load "
                                       "unsuitable files.")
                       + "\r\n"
                       + "Are you sure you want to scan the folder \"" + folder.getFullPathName() + "\"?";

    // With no callback the box runs modally and blocks until answered; OK gives true, Cancel
    // false.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Plugin Scanning", message,
                                               "OK", "Cancel", nullptr, nullptr);
}

} // namespace zarvo
