/*
 * A Unix-domain stream socket file in the settings folder lets a second start reach the running
 * program. The running program binds it without blocking, and JUCE's Linux event loop calls
 * acceptPending whenever a connection waits. Each accepted connection runs onActivate and gets the
 * answer text back. A second start calls requestActivation, which connects, reads until it has the
 * answer's length or time runs out, and succeeds only on an exact match. The socket file's device
 * and inode are kept from the bind, so stopListening removes the file only while the path still
 * leads to that socket.
 */
#include "InstanceActivation.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace
{
/** The socket's address, or none when the path does not fit into one. */
std::optional<sockaddr_un> makeAddress (const juce::File& file)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = file.getFullPathName().toStdString();

    // The path and its terminating zero must both fit in sun_path, so a path exactly as long as
    // sun_path is refused.
    if (path.size() >= sizeof (address.sun_path))
        return std::nullopt;

    // The copy takes size + 1 bytes, so the zero comes along and the address is a terminated path.
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return address;
}
} // namespace

InstanceActivation::InstanceActivation (const juce::File& folder, std::function<void()> callback)
    : socketFile (folder.getChildFile (fileName)),
      onActivate (std::move (callback))
{
    listen();
}

void InstanceActivation::listen()
{
    const auto address = makeAddress (socketFile);

    if (! address.has_value())
    {
        juce::Logger::writeToLog ("InstanceActivation: the path " + socketFile.getFullPathName()
                                  + " is too long for a socket; a second start cannot reach this one");
        return;
    }

    // The listener does not block, so accept4 in acceptPending returns -1 once no connection is
    // left and ends its loop instead of holding up the message thread.
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (fd < 0)
    {
        juce::Logger::writeToLog ("InstanceActivation: no socket: " + juce::String (std::strerror (errno)));
        return;
    }

    ::unlink (address->sun_path);

    // The unlink just before removes a socket file left by an earlier run, which bind would
    // otherwise refuse; up to 4 connections may wait to be accepted.
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&*address), sizeof (*address)) != 0 || ::listen (fd, 4) != 0)
    {
        juce::Logger::writeToLog ("InstanceActivation: cannot listen on " + socketFile.getFullPathName()
                                  + ": " + juce::String (std::strerror (errno)));
        ::close (fd);
        return;
    }

    listener = fd;

    // The identity is taken after the bind. If stat fails, socketIdentity stays empty and
    // stopListening leaves the file where it is.
    if (struct stat bound {}; ::stat (address->sun_path, &bound) == 0)
        socketIdentity = { bound.st_dev, bound.st_ino };

    // This runs on the message thread each time the listener becomes readable.
    juce::LinuxEventLoop::registerFdCallback (listener, [this] (int) { acceptPending(); });
}

InstanceActivation::~InstanceActivation()
{
    stopListening();
}

void InstanceActivation::stopListening()
{
    // Nothing is bound here (listen failed or this already ran), so there is nothing to close or
    // remove.
    if (listener < 0)
        return;

    // The callback is unregistered before the close, so the loop never watches a closed or reused
    // descriptor number.
    juce::LinuxEventLoop::unregisterFdCallback (listener);
    ::close (std::exchange (listener, -1));

    // Only its own: where the folder was removed and another program on it made its socket
    // there since, that one stays for its second starts.
    const auto path = socketFile.getFullPathName().toRawUTF8();

    // Where stat fails because the file is already gone, nothing is unlinked.
    if (struct stat named {}; ::stat (path, &named) == 0 && socketIdentity == std::pair (named.st_dev, named.st_ino))
        ::unlink (path);

    socketIdentity.reset();
}

void InstanceActivation::listenAgain()
{
    stopListening();
    listen();
}

void InstanceActivation::acceptPending()
{
    // Drains every waiting connection in one call, with onActivate called once per connection, so
    // two askers at the same moment lead to two calls.
    for (int connection; (connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
    {
        juce::Logger::writeToLog ("InstanceActivation: a second start asked for the window");

        // The answer is sent only after the callback, so an asker that reads it knows the request
        // was acted on.
        if (onActivate != nullptr)
            onActivate();

        // A few bytes into a fresh connection never block; an asker that has gone gets nothing.
        [[maybe_unused]] const auto sent = ::send (connection, answer, std::strlen (answer), MSG_NOSIGNAL);
        ::close (connection);
    }
}

bool InstanceActivation::requestActivation (const juce::File& folder, int timeoutMs)
{
    const auto address = makeAddress (folder.getChildFile (fileName));

    if (! address.has_value())
        return false;

    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return false;

    bool answered = false;

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&*address), sizeof (*address)) == 0)
    {
        const auto expected = std::string (answer);
        std::string received;
        // The deadline is absolute, so each poll waits only for the time left. For example, with
        // timeoutMs 2000 and 1500 ms already gone, poll waits 500.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (received.size() < expected.size())
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline)
                break;

            pollfd entry { fd, POLLIN, 0 };

            // poll gives 0 on time-out and -1 on error; both end the wait without an answer.
            if (::poll (&entry, 1, (int) (deadline - now)) <= 0)
                break;

            char buffer[16];
            const auto numRead = ::recv (fd, buffer, sizeof (buffer), 0);

            // 0 means the program closed the connection before the whole answer came, so the
            // comparison below fails.
            if (numRead <= 0)
                break;

            received.append (buffer, (size_t) numRead);
        }

        // A read can bring up to 16 bytes, so a longer reply makes received longer than "front\n"
        // and fails too.
        answered = (received == expected);
    }

    ::close (fd);
    return answered;
}
