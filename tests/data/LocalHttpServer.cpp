/*
 * Runs a loopback HTTP server on its own thread. The constructor binds port 0, so the system picks
 * a free port, and run accepts one connection at a time and either answers it or, when silent,
 * keeps it open. answer reads the request head, takes the path from the request line, counts it,
 * and looks up a fixed body or an endless rate under the lock it shares with serve, serveEndless
 * and getRequestCount. An endless answer keeps sending until the client hangs up or the thread is
 * asked to exit.
 */
#include "LocalHttpServer.h"

#include <optional>

#include <sys/socket.h>

namespace zarvo::test
{

LocalHttpServer::LocalHttpServer (bool silentServer)
    : juce::Thread ("LocalHttpServer"), silent (silentServer)
{
    // Port 0 lets the system choose a free port, which getBoundPort then reports. Construction
    // throws if listening fails.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("cannot listen on loopback");

    port = listener.getBoundPort();
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
    // Waits without a timeout, so run has stopped using the listener before it is closed.
    waitForThreadToExit (-1);
    listener.close();
}

void LocalHttpServer::serve (const juce::String& path, juce::MemoryBlock body)
{
    const std::scoped_lock guard (lock);
    bodies[path] = std::move (body);
}

void LocalHttpServer::serveEndless (const juce::String& path, int bytesPerSecond)
{
    const std::scoped_lock guard (lock);
    endlessRates[path] = bytesPerSecond;
}

int LocalHttpServer::getRequestCount (const juce::String& path) const
{
    const std::scoped_lock guard (lock);
    const auto found = requests.find (path);
    return found != requests.end() ? found->second : 0;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // The 50 ms wait lets the loop check the exit flag regularly.
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            continue;

        ++connections;

        if (silent)
            heldOpen.add (client.release());
        else
            answer (*client);
    }
}

void LocalHttpServer::answer (juce::StreamingSocket& client)
{
    juce::String request;
    char buffer[1024];

    // Reads until the blank line that ends the head, giving up after 200 waits of 50 ms, about 10
    // s. A read of zero bytes or an error drops the client without an answer.
    for (int attempts = 0; attempts < 200 && ! request.contains ("\r\n\r\n"); ++attempts)
    {
        if (client.waitUntilReady (true, 50) != 1)
            continue;

        const auto numRead = client.read (buffer, sizeof (buffer), false);

        if (numRead <= 0)
            return;

        request += juce::String::fromUTF8 (buffer, numRead);
    }

    // Takes the text between the first two spaces: "GET /a HTTP/1.1" gives "/a".
    const auto path = request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

    juce::MemoryBlock body;
    bool found = false;
    std::optional<int> endlessRate;
    {
        // The body is copied under the lock, so the write below happens outside it.
        const std::scoped_lock guard (lock);
        ++requests[path];

        if (const auto it = endlessRates.find (path); it != endlessRates.end())
            endlessRate = it->second;

        if (const auto it = bodies.find (path); it != bodies.end())
        {
            body = it->second;
            found = true;
        }
    }

    // An endless rate takes precedence over a fixed body on the same path.
    if (endlessRate.has_value())
        return answerEndlessly (client, *endlessRate);

    // An unknown path gets a 404 with Content-Length 0 and no body.
    const juce::String head = juce::String (found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found")
                              + "\r\nContent-Length: " + juce::String ((int) body.getSize())
                              + "\r\nConnection: close\r\n\r\n";
    client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

    if (body.getSize() > 0)
        client.write (body.getData(), (int) body.getSize());
}

void LocalHttpServer::answerEndlessly (juce::StreamingSocket& client, int bytesPerSecond)
{
    const juce::String head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n";

    if (client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8()) < 0)
        return;

    // Slow answers go a byte at a time, so that the client always has something new in time.
    const int chunk = bytesPerSecond > 0 ? 1 : 0x10000;
    const juce::HeapBlock<char> bytes ((size_t) chunk, true);

    while (! threadShouldExit())
    {
        // A hang-up is an error of the write here, not a SIGPIPE that ends the tests.
        if (::send (client.getRawSocketHandle(), bytes.get(), (size_t) chunk, MSG_NOSIGNAL) < 0)
        {
            // getHangUpCount reads this count from other threads, which is why it is atomic.
            ++hangUps;
            return;
        }

        if (bytesPerSecond > 0)
            juce::Thread::sleep (juce::jmax (1, 1000 / bytesPerSecond));
    }
}

} // namespace zarvo::test
