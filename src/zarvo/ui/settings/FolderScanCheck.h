#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** True for a folder that is a file-system root, or that is (or holds) one of the
    system's standard folders: program files, home, documents, desktop, temporary files,
    music, movies, pictures. Scanning those reads many files that are no plug-ins. */
bool isFolderUnsuitableForScan (const juce::File& folder);

/** The folder validator of the search-path pages: a suitable folder passes at once;
    for an unsuitable one the user is asked, in a modal box, whether to scan it anyway.
    Message thread. */
bool confirmFolderForScan (const juce::File& folder);

} // namespace zarvo
