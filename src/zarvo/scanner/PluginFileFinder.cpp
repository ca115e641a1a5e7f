#include "zarvo/scanner/PluginFileFinder.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace zarvo
{

namespace
{
using Identity = std::pair<dev_t, ino_t>;

/** A file or folder as it is on disk, not the path that reached it. */
std::optional<Identity> getIdentity (const juce::File& file, int* error = nullptr)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (error != nullptr)
            *error = errno;

        return std::nullopt;
    }

    return std::make_pair (info.st_dev, info.st_ino);
}

struct Entry
{
    juce::File file;
    bool isFolder;
    int error;   ///< why the entry cannot be examined; 0 when it was
};

/** Why a folder or its entry cannot be read, as the system says it: "permission denied". */
juce::String describeError (int error)
{
    const juce::String text (std::strerror (error));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

/** A folder that does not exist is empty; one that is there but cannot be read is not. */
bool isMissing (int error)
{
    return error == ENOENT || error == ENOTDIR;
}

/** The entries of a folder sorted by name: the order the file system lists them in can
    change from one listing to the next. An entry that is a link to a folder counts as a
    folder; a link that leads nowhere (or round in a loop) as a file, which the scan then
    finds missing. Sets `error` when the folder cannot be listed whole, or cannot be entered
    (listed, but none of its entries can be examined: then it gives no entries at all). */
std::vector<Entry> listSorted (const juce::File& folder, int& error)
{
    std::vector<Entry> entries;
    error = 0;

    // The system's own listing: JUCE's iterator ends without a word on any error.
    auto* directory = ::opendir (folder.getFullPathName().toRawUTF8());

    if (directory == nullptr)
    {
        error = errno;
        return entries;
    }

    for (;;)
    {
        errno = 0;
        const auto* entry = ::readdir (directory);

        if (entry == nullptr)
        {
            error = errno;
            break;
        }

        const juce::String name (juce::CharPointer_UTF8 (entry->d_name));

        if (name == "." || name == "..")
            continue;

        const auto file = folder.getChildFile (name);
        const auto* path = file.getFullPathName().toRawUTF8();
        struct stat info {};

        if (::stat (path, &info) == 0)
        {
            entries.push_back ({ file, S_ISDIR (info.st_mode), 0 });
            continue;
        }

        const auto statError = errno;

        if (isMissing (statError) || statError == ELOOP)
        {
            entries.push_back ({ file, false, 0 });
            continue;
        }

        // Not even the entry itself can be looked at: the folder can be listed but not
        // entered (no search permission), and so none of its entries can. Taking them for
        // files would hide every folder below it.
        if (::lstat (path, &info) != 0 && ! isMissing (errno))
        {
            error = errno;
            entries.clear();
            break;
        }

        // A link into a folder that cannot be entered: what it leads to is unknown.
        entries.push_back ({ file, false, statError });
    }

    ::closedir (directory);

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

        int error = 0;
        const auto identity = getIdentity (folder, &error);

        if (! identity.has_value())
        {
            // A folder that is not there holds nothing; one that cannot be reached is not empty.
            if (! isMissing (error) && onUnreadableFolder)
                onUnreadableFolder (folder, describeError (error));

            continue;
        }

        if (! visited.insert (*identity).second)
            continue;

        if (onFolder)
            onFolder (folder);

        const auto entries = listSorted (folder, error);

        // What was listed before an error is still walked: those entries are there.
        if (error != 0 && ! isMissing (error) && onUnreadableFolder)
            onUnreadableFolder (folder, describeError (error));

        for (const auto& [file, isFolder, entryError] : entries)
        {
            if (shouldCancel())
                return false;

            if (entryError != 0)
            {
                // It may be a plug-in or a folder of them: what was listed from it is kept.
                if (onUnreadableFolder)
                    onUnreadableFolder (file, describeError (entryError));
            }
            else if (isPluginFile (file, isFolder))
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
