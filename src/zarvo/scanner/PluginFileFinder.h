#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zarvo
{

/** Walks the folders of a search path, breadth first, and collects the plug-in files in them.

    Each real folder is listed once, however many links lead to it, so a link back up the
    tree cannot make the walk go round for ever, and each real plug-in file is collected
    once, under the first path that reaches it. The walk is breadth first across all the
    folders of the search path together: first each of them in the path's order, then each
    folder one level below them, and so on. So the path kept for a file (or folder) reached
    twice is the one with the fewest folders below a search-path folder; between two of one
    depth, the one under the earlier search-path folder, then the one whose names come first.
    Entries are taken in the order of their names, so the same folders give the same files
    in the same order every time. What counts as a plug-in file is the caller's rule: a
    matching entry is collected and never entered, which is how a VST3 bundle folder stays
    one plug-in file.
*/
class PluginFileFinder final
{
public:
    /** Whether an entry of a folder is a plug-in file; gets the entry and whether it is a folder. */
    using FileRule = std::function<bool (const juce::File&, bool isFolder)>;

    explicit PluginFileFinder (FileRule rule);

    /** Called with each folder as it is listed, e.g. for the log. */
    std::function<void (const juce::File&)> onFolder;

    /** Called with each file as it is collected. */
    std::function<void (const juce::File&)> onFile;

    /** Called with each folder that is there but cannot be listed (or not whole) or entered,
        and with each entry that cannot be examined (a link into a folder that cannot be
        entered), with the system's reason, such as "permission denied". A folder that does
        not exist is simply empty. The walk goes on with the other folders. */
    std::function<void (const juce::File&, const juce::String& reason)> onUnreadableFolder;

    /** Collects the files of every folder of the path into `found`, in walk order; false when
        `shouldCancel` said so before the walk was done. */
    bool find (const juce::FileSearchPath& searchPath,
               const std::function<bool()>& shouldCancel,
               std::vector<juce::File>& found) const;

private:
    FileRule isPluginFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginFileFinder)
};

} // namespace zarvo
