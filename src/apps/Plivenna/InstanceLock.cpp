/*
 * Takes an exclusive, non-blocking flock on a lock file in the settings folder and keeps that
 * descriptor open for the object's life. The constructor tries once and records why it failed and
 * whether another process holds the lock. keep runs under a mutex: it compares the device and
 * inode of the locked descriptor with those of the file the path names now. Where they differ, it
 * runs take again and swaps in the new descriptor. take resets heldByAnother and rewrites failure
 * on each call, so after a keep those fields describe the last try.
 */
#include "InstanceLock.h"

#include "zarvo/data/UserFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

InstanceLock::InstanceLock (const juce::File& settingsFolder)
    : folder (settingsFolder),
      lockFile (settingsFolder.getChildFile (fileName))
{
    descriptor = take();
}

InstanceLock::~InstanceLock()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

int InstanceLock::take()
{
    // Reset here so that a later success, or another kind of failure, never keeps an earlier "held
    // by another".
    heldByAnother = false;

    // The user's alone (0700), also when it was made earlier with wider modes.
    if (const auto created = zarvo::UserFileWriter::makePrivateFolder (folder); created.failed())
    {
        failure = "Plivenna cannot use its settings folder " + folder.getFullPathName()
                  + ": " + created.getErrorMessage();
        return -1;
    }

    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs this one starts;
    // O_CREAT with mode 0600 makes the file when it is missing.
    const auto fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (fd < 0)
    {
        failure = "Plivenna cannot open " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return -1;
    }

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        const auto error = errno;
        ::close (fd);
        // flock with LOCK_NB reports a lock held elsewhere as EWOULDBLOCK; any other error means a
        // file that cannot be locked.
        heldByAnother = (error == EWOULDBLOCK);
        failure = heldByAnother ? "Plivenna is already running with the settings in " + folder.getFullPathName()
                                      + "; only one may run at a time."
                                : "Plivenna cannot lock " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (error));
        return -1;
    }

    return fd;
}

InstanceLock::Kept InstanceLock::keep()
{
    const std::scoped_lock lock (keeping);

    // The constructor's try failed: keep never tries again and repeats that reason.
    if (descriptor < 0)
        return { juce::Result::fail (failure), false };

    // The file that the folder's name leads to now is the one locked: nothing was removed.
    struct stat held {}, named {};

    // If either stat fails, as when the folder was removed, the lock is taken afresh.
    if (::fstat (descriptor, &held) == 0 && ::stat (lockFile.getFullPathName().toRawUTF8(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return { juce::Result::ok(), false };

    const auto fd = take();

    if (fd < 0)
    {
        juce::Logger::writeToLog ("InstanceLock: the lock file " + lockFile.getFullPathName() + " was removed and cannot be locked again: "
                                  + failure);

        return { juce::Result::fail (heldByAnother ? "The settings folder \"" + folder.getFullPathName() + "\" was removed while "
                                                     "Plivenna ran, and another Plivenna runs with the settings there now; only "
                                                     "one may write them"
                                                   : failure),
                 false };
    }

    juce::Logger::writeToLog ("InstanceLock: the lock file " + lockFile.getFullPathName() + " was removed; it is made and locked again");
    ::close (descriptor.exchange (fd));
    return { juce::Result::ok(), true };
}
