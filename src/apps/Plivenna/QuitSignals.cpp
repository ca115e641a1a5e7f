#include "QuitSignals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Read by the handler: written only on the message thread while the handlers are not in place.
volatile sig_atomic_t writeEnd = -1;

void handleQuitSignal (int signalNumber)
{
    const auto savedErrno = errno;
    const auto byte = (unsigned char) signalNumber;

    // The pipe does not block: when it is full, a request is already waiting to be read.
    if (writeEnd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);
    }

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void (int)> callback)
    : onQuitRequested (std::move (callback))
{
    jassert (writeEnd < 0);

    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        juce::Logger::writeToLog ("QuitSignals: no pipe for the quit signals (" + juce::String (std::strerror (errno))
                                  + "); they end the program without saving");
        return;
    }

    readEnd = ends[0];
    writeEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPending(); });

    struct sigaction action {};
    action.sa_handler = handleQuitSignal;
    sigemptyset (&action.sa_mask);
    // Interrupted system calls carry on, so that no part of the program meets EINTR because of these.
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < signals.size(); ++i)
        ::sigaction (signals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < signals.size(); ++i)
        ::sigaction (signals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);

    const int oldWriteEnd = writeEnd;
    writeEnd = -1;
    ::close (oldWriteEnd);
    ::close (readEnd);
}

void QuitSignals::readPending()
{
    unsigned char bytes[16];
    int last = 0;

    for (ssize_t numRead; (numRead = ::read (readEnd, bytes, sizeof (bytes))) > 0;)
        last = bytes[numRead - 1];

    if (last != 0 && onQuitRequested != nullptr)
        onQuitRequested (last);
}
