#include "zarvo/scanner/PluginFileFinder.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>

#include <sys/stat.h>

namespace zarvo
{

namespace
{
using Identity = std::pair<dev_t, ino_t>;

/** A file or folder as it is on disk, not the path that reached it. */
std::optional<Identity> getIdentity (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return std::make_pair (info.st_dev, info.st_ino);
}

struct Entry
{
    juce::File file;
    bool isFolder;
};

/** The entries of a folder sorted by name: the order the file system lists them in can
    change from one listing to the next. */
std::vector<Entry> listSorted (const juce::File& folder)
{
    std::vector<Entry> entries;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        entries.push_back ({ entry.getFile(), entry.isDirectory() });

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        return a.file.getFileName().compare (b.file.getFileName()) < 0;
    });

    return entries;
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
    std::set<Identity> visited;
    std::set<Identity> collected;

    for (int i = 0; i < searchPath.getNumPaths(); ++i)
        folders.push_back (searchPath[i]);

    while (! folders.empty())
    {
        if (shouldCancel())
            return false;

        const auto folder = folders.front();
        folders.pop_front();

        const auto identity = getIdentity (folder);

        if (! identity.has_value() || ! visited.insert (*identity).second)
            continue;

        if (onFolder)
            onFolder (folder);

        for (const auto& [file, isFolder] : listSorted (folder))
        {
            if (shouldCancel())
                return false;

            if (isPluginFile (file, isFolder))
            {
                // One file reached by several paths (a link to it, or a linked folder that
                // holds it) is one plug-in file, kept under the first path the walk meets.
                const auto fileIdentity = getIdentity (file);

                if (fileIdentity.has_value() && ! collected.insert (*fileIdentity).second)
                    continue;

                found.push_back (file);

                if (onFile)
                    onFile (file);
            }
            else if (isFolder)
            {
                folders.push_back (file);
            }
        }
    }

    return ! shouldCancel();
}

} // namespace zarvo
