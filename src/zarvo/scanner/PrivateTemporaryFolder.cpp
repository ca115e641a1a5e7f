#include "zarvo/scanner/PrivateTemporaryFolder.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo
{

namespace
{
constexpr const char* lockFileName = ".owner.lock";

/** A real folder (not a link) of this user that only this user can enter. */
bool isOwnPrivateFolder (const std::string& path)
{
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

/** True when no running program holds the folder's lock: its owner ended without
    removing it. A folder without a lock file is left over unless it is new (its
    program may be about to make the lock). */
bool isLeftOver (const std::string& path)
{
    const auto lock = ::open ((path + "/" + lockFileName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);

    if (lock < 0)
    {
        const auto age = juce::Time::getCurrentTime() - juce::File (juce::String (path)).getLastModificationTime();
        return age.inSeconds() > 60.0;
    }

    const auto unheld = ::flock (lock, LOCK_EX | LOCK_NB) == 0;
    ::close (lock);
    return unheld;
}

void removeLeftOverFolders (const juce::File& temporary)
{
    auto* entries = ::opendir (temporary.getFullPathName().toRawUTF8());

    if (entries == nullptr)
        return;

    const std::string prefix (PrivateTemporaryFolder::programFolderPrefix);

    while (auto* entry = ::readdir (entries))
    {
        const std::string name (entry->d_name);

        if (name.compare (0, prefix.size(), prefix) != 0)
            continue;

        const auto path = temporary.getFullPathName().toStdString() + "/" + name;

        if (isOwnPrivateFolder (path) && isLeftOver (path))
            juce::File (juce::String (path)).deleteRecursively (false);
    }

    ::closedir (entries);
}

/** This program's folder of run folders, made (and the left-overs of others removed) on
    first use; its lock stays held until the program ends. */
class ProgramFolder final
{
public:
    static const ProgramFolder& get()
    {
        static const ProgramFolder instance;
        return instance;
    }

    juce::File folder;

private:
    ~ProgramFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively (false);

        if (lock >= 0)
            ::close (lock);
    }

    ProgramFolder()
    {
        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
        removeLeftOverFolders (temporary);

        auto path = temporary.getFullPathName().toStdString() + "/" + PrivateTemporaryFolder::programFolderPrefix + "XXXXXX";

        if (::mkdtemp (path.data()) == nullptr)
            return;

        lock = ::open ((path + "/" + lockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

        folder = juce::File (juce::String (path));

        if (lock < 0 || ::flock (lock, LOCK_EX | LOCK_NB) != 0)
        {
            folder.deleteRecursively (false);
            folder = juce::File();
        }
    }

    int lock = -1;  // held for the program's life: a program killed outright releases it too

    JUCE_DECLARE_NON_COPYABLE (ProgramFolder)
};

std::atomic<uint64_t> folderCounter { 0 };
} // namespace

PrivateTemporaryFolder::PrivateTemporaryFolder()
{
    const auto& parent = ProgramFolder::get().folder;

    if (parent == juce::File())
    {
        DBG ("PrivateTemporaryFolder: no folder of this program in the temporary folder");
        return;
    }

    // The parent is this user's alone, so a plain name cannot be taken by anyone else.
    const auto path = parent.getFullPathName() + "/run-" + juce::String ((juce::int64) ++folderCounter);

    if (::mkdir (path.toRawUTF8(), 0700) != 0)
    {
        DBG ("PrivateTemporaryFolder: could not create " << path);
        return;
    }

    folder = juce::File (path);
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    // Mostly the child left nothing: one call then suffices.
    if (folder != juce::File() && ::rmdir (folder.getFullPathName().toRawUTF8()) != 0)
        folder.deleteRecursively (false);
}

juce::StringPairArray PrivateTemporaryFolder::getEnvironment() const
{
    juce::StringPairArray environment;

    if (folder != juce::File())
        for (const auto* name : { "TMPDIR", "TMP", "TEMP" })
            environment.set (name, folder.getFullPathName());

    return environment;
}

} // namespace zarvo
