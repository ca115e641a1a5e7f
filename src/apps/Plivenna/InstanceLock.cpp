#include "InstanceLock.h"

#include "zarvo/data/UserFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock (const juce::File& folder)
    : lockFile (folder.getChildFile (fileName))
{
    // The user's alone (0700), also when it was made earlier with wider modes.
    if (const auto created = zarvo::UserFileWriter::makePrivateFolder (folder); created.failed())
    {
        failure = "Plivenna cannot use its settings folder " + folder.getFullPathName()
                  + ": " + created.getErrorMessage();
        return;
    }

    const auto fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (fd < 0)
    {
        failure = "Plivenna cannot open " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return;
    }

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        const auto error = errno;
        ::close (fd);
        heldByAnother = (error == EWOULDBLOCK);
        failure = heldByAnother ? "Plivenna is already running with the settings in " + folder.getFullPathName()
                                      + "; only one may run at a time."
                                : "Plivenna cannot lock " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (error));
        return;
    }

    descriptor = fd;
}

InstanceLock::~InstanceLock()
{
    if (descriptor >= 0)
        ::close (descriptor);
}
