#include "zarvo/scanner/PluginFileFinder.h"

#include <deque>
#include <optional>
#include <set>

#include <sys/stat.h>

namespace zarvo
{

namespace
{
/** A folder as it is on disk, not the path that reached it. */
std::optional<std::pair<dev_t, ino_t>> getFolderIdentity (const juce::File& folder)
{
    struct stat info {};

    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return std::make_pair (info.st_dev, info.st_ino);
}
} // namespace

PluginFileFinder::PluginFileFinder (FileRule rule)
    : isPluginFile (std::move (rule))
{
}

bool PluginFileFinder::find (const juce::FileSearchPath& searchPath,
                             const std::function<bool()>& shouldCancel,
                             std::vector<juce::File>& found) const
{
    std::deque<juce::File> folders;
    std::set<std::pair<dev_t, ino_t>> visited;

    for (int i = 0; i < searchPath.getNumPaths(); ++i)
        folders.push_back (searchPath[i]);

    while (! folders.empty())
    {
        if (shouldCancel())
            return false;

        const auto folder = folders.front();
        folders.pop_front();

        const auto identity = getFolderIdentity (folder);

        if (! identity.has_value() || ! visited.insert (*identity).second)
            continue;

        if (onFolder)
            onFolder (folder);

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                                juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            if (shouldCancel())
                return false;

            const auto& file = entry.getFile();

            if (isPluginFile (file, entry.isDirectory()))
            {
                found.push_back (file);

                if (onFile)
                    onFile (file);
            }
            else if (entry.isDirectory())
            {
                folders.push_back (file);
            }
        }
    }

    return ! shouldCancel();
}

} // namespace zarvo
