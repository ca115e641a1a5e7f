#include "zarvo/data/UserFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo
{

namespace
{
juce::String systemReason (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

const char* path (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}
} // namespace

UserFileWriter::UserFileWriter (const juce::File& file, Access access, Mode writeMode)
    : target (file),
      mode (writeMode),
      buffer (bufferSize)
{
    if (mode == Mode::replace)
    {
        const auto followed = followLinks (file);

        if (followed.failed())
        {
            fail (followed.error);
            return;
        }

        target = followed.file;
    }

    const auto folder = target.getParentDirectory();
    const int permissions = access == Access::owner ? 0600 : 0666;

    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        const auto digits = juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
        const auto candidate = folder.getChildFile (mode == Mode::newFile
                                                        ? ".zarvo-download-" + digits + ".part"
                                                        : target.getFileNameWithoutExtension() + "_temp" + digits + target.getFileExtension());
        descriptor = ::open (path (candidate), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, permissions);

        if (descriptor >= 0)
            temporary = candidate;
        else if (errno != EEXIST)
            break;
    }

    if (descriptor < 0)
    {
        fail (systemReason (errno));
        return;
    }

    // A file of the user's that is replaced keeps who may read it.
    struct stat previous {};

    if (access == Access::usual && mode == Mode::replace && ::stat (path (target), &previous) == 0 && S_ISREG (previous.st_mode))
        ::fchmod (descriptor, previous.st_mode & 07777);
}

UserFileWriter::~UserFileWriter()
{
    if (! committed)
        removeTemporary();
}

juce::Result UserFileWriter::replace (const juce::File& file, const void* data, size_t numBytes, Access access)
{
    UserFileWriter writer (file, access);
    writer.write (data, numBytes);
    return writer.commit();
}

juce::Result UserFileWriter::replace (const juce::File& file, const juce::String& text, Access access)
{
    return replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), access);
}

juce::String UserFileWriter::describeFailure (const juce::File& file, const juce::String& reason)
{
    return "\"" + file.getFullPathName() + "\" could not be saved: " + reason;
}

bool UserFileWriter::fail (const juce::String& reason)
{
    if (status.wasOk())
        status = juce::Result::fail (describeFailure (target, reason));

    removeTemporary();
    return false;
}

void UserFileWriter::removeTemporary()
{
    if (descriptor >= 0)
    {
        ::close (descriptor);
        descriptor = -1;
    }

    if (temporary != juce::File())
    {
        ::unlink (path (temporary));
        temporary = juce::File();
    }
}

bool UserFileWriter::writeOut (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return fail (systemReason (errno));
        }

        if (written == 0)
            return fail (systemReason (ENOSPC));

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool UserFileWriter::flushBuffer()
{
    const auto size = std::exchange (buffered, (size_t) 0);
    return size == 0 || writeOut (buffer.get(), size);
}

bool UserFileWriter::write (const void* data, size_t numBytes)
{
    if (status.failed() || descriptor < 0)
        return false;

    position += (juce::int64) numBytes;

    if (buffered + numBytes <= bufferSize)
    {
        std::memcpy (buffer.get() + buffered, data, numBytes);
        buffered += numBytes;
        return true;
    }

    return flushBuffer() && writeOut (static_cast<const char*> (data), numBytes);
}

void UserFileWriter::flush()
{
    if (status.wasOk() && descriptor >= 0)
        flushBuffer();
}

juce::Result UserFileWriter::finishWriting()
{
    if (status.failed() || descriptor < 0)
        return status;

    if (! flushBuffer())
        return status;

    if (::fsync (descriptor) != 0)
    {
        fail (systemReason (errno));
        return status;
    }

    // Some file systems report a failed write only when the file is closed.
    const auto closed = ::close (descriptor);
    descriptor = -1;

    if (closed != 0)
        fail (systemReason (errno));

    return status;
}

void UserFileWriter::syncFolder() const
{
    // The rename is on the disk only once the folder is: a crash now leaves the old file or
    // the new one. The file itself is in place whatever this says.
    const auto folder = ::open (path (target.getParentDirectory()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder < 0)
        return;

    if (::fsync (folder) != 0 && errno != EINVAL)
        juce::Logger::writeToLog ("UserFileWriter: the folder of " + target.getFullPathName() + " cannot be synced: "
                                  + systemReason (errno));

    ::close (folder);
}

juce::Result UserFileWriter::commit()
{
    jassert (mode == Mode::replace);

    if (mode != Mode::replace)
        return juce::Result::fail (describeFailure (target, "it would replace a file"));

    if (const auto finished = finishWriting(); finished.failed())
        return finished;

    if (temporary == juce::File())
        return juce::Result::fail (describeFailure (target, "it was saved already"));

    if (::rename (path (temporary), path (target)) != 0)
    {
        fail (systemReason (errno));
        return status;
    }

    committed = true;
    syncFolder();
    return status;
}

juce::Result UserFileWriter::commitAsNewFile (const std::function<juce::File (const juce::File&)>& nextFreeName)
{
    if (const auto finished = finishWriting(); finished.failed())
        return finished;

    if (temporary == juce::File())
        return juce::Result::fail (describeFailure (target, "it was saved already"));

    // A free name is only known to be free in the moment the rename claims it.
    for (auto candidate = target;;)
    {
        int outcome = ::renameat2 (AT_FDCWD, path (temporary), AT_FDCWD, path (candidate), RENAME_NOREPLACE);

        if (outcome != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system without the no-replace rename: a hard link never replaces either.
            outcome = ::link (path (temporary), path (candidate));

            if (outcome == 0)
                ::unlink (path (temporary));
        }

        if (outcome == 0)
        {
            target = candidate;
            temporary = juce::File();
            committed = true;
            syncFolder();
            return status;
        }

        const auto error = errno;
        const auto next = error == EEXIST && nextFreeName != nullptr ? nextFreeName (candidate) : juce::File();

        if (next == juce::File() || next == candidate)
        {
            target = candidate;
            fail (systemReason (error));
            return status;
        }

        candidate = next;
    }
}

UserFileWriter::LinkTarget UserFileWriter::followLinks (const juce::File& file)
{
    auto current = file.getFullPathName().toStdString();

    for (int hop = 0;; ++hop)
    {
        // The folder as the system finds it: a ".." after a link in it goes up from where the
        // link leads, which cutting the text would not do (a linked folder of dotfiles whose
        // settings file links to "../shared/Plivenna.settings").
        const auto slash = current.find_last_of ('/');
        const auto name = current.substr (slash + 1);

        if (name.empty() || name == "." || name == "..")
            return { file, systemReason (EISDIR) };

        char resolved[PATH_MAX];

        if (::realpath (slash == 0 ? "/" : current.substr (0, slash).c_str(), resolved) == nullptr)
            return { file, systemReason (errno) };

        const std::string folder (resolved);
        current = (folder == "/" ? folder : folder + "/") + name;

        struct stat info {};

        if (::lstat (current.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return { juce::File (juce::String::fromUTF8 (current.c_str())), {} };

        if (hop == maxLinksFollowed)
            return { file, systemReason (ELOOP) };

        char link[PATH_MAX];
        const auto length = ::readlink (current.c_str(), link, sizeof (link));

        if (length <= 0 || (size_t) length >= sizeof (link))
            return { file, systemReason (length < 0 ? errno : ENAMETOOLONG) };

        const std::string linked (link, (size_t) length);
        current = linked.front() == '/' ? linked : folder + "/" + linked;
    }
}

juce::Result UserFileWriter::makePrivateFolder (const juce::File& folder)
{
    const auto describe = [&folder] (int error)
    {
        return juce::Result::fail ("The folder \"" + folder.getFullPathName() + "\" cannot be made private: " + systemReason (error));
    };

    if (! folder.isDirectory())
    {
        if (const auto parent = folder.getParentDirectory().createDirectory(); parent.failed())
            return juce::Result::fail ("The folder \"" + folder.getFullPathName() + "\" cannot be created: " + parent.getErrorMessage());

        if (::mkdir (path (folder), 0700) != 0 && errno != EEXIST)
            return describe (errno);
    }

    struct stat info {};

    if (::stat (path (folder), &info) != 0)
        return describe (errno);

    if (! S_ISDIR (info.st_mode))
        return describe (ENOTDIR);

    // Only its owner may list or enter it: the cookies of the portal's session and the
    // settings are in there.
    if ((info.st_mode & 077) != 0 && ::chmod (path (folder), (info.st_mode & 0700) | 0700) != 0)
        return describe (errno);

    return juce::Result::ok();
}

} // namespace zarvo
