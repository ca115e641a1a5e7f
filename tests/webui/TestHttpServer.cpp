/*
 * Serves HTTP requests for tests on a loopback port: run accepts connections one by one and hands
 * each to serve, which records the request under the mutex for getRequests and answers with the
 * handler's text. stop and the destructor end the loop.
 */
#include "TestHttpServer.h"

namespace zarvo::test
{

TestHttpServer::TestHttpServer (Handler handlerToUse)
    : juce::Thread ("TestHttpServer"), handler (std::move (handlerToUse))
{
    // Port 0 lets the system choose a free port; port stays 0 if binding fails.
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    jassert (port > 0);
    startThread();
}

TestHttpServer::~TestHttpServer()
{
    stop();
}

juce::String TestHttpServer::getRoot() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

std::vector<TestHttpServer::Request> TestHttpServer::getRequests() const
{
    const std::scoped_lock lock { mutex };
    return requests;
}

void TestHttpServer::stop()
{
    // The exit flag is set before closing so run, woken by a null connection, leaves; -1 waits
    // without timeout.
    signalThreadShouldExit();
    listener.close();
    stopThread (-1);
}

void TestHttpServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() };

        if (connection == nullptr || threadShouldExit())
            break;

        serve (*connection);
    }
}

void TestHttpServer::serve (juce::StreamingSocket& connection)
{
    juce::MemoryBlock received;
    char buffer[4096];
    int headerEnd = -1;

    while (headerEnd < 0)
    {
        if (connection.waitUntilReady (true, 10000) != 1)
            return;

        const auto count = connection.read (buffer, (int) sizeof (buffer), false);

        if (count <= 0)
            return;

        received.append (buffer, (size_t) count);
        // Reads until the blank line ends the headers; a 30-byte head gives headerEnd 30 and
        // bodyStart 34.
        headerEnd = received.toString().indexOf ("\r\n\r\n");
    }

    const auto head = received.toString().substring (0, headerEnd);
    const auto lines = juce::StringArray::fromLines (head);
    // Matched case-insensitively; without the header the empty text parses to 0, meaning no body.
    const auto contentLength = head.fromFirstOccurrenceOf ("\ncontent-length:", false, true)
                                   .upToFirstOccurrenceOf ("\r", false, false).trim().getIntValue();

    if (head.containsIgnoreCase ("Expect: 100-continue"))
        connection.write ("HTTP/1.1 100 Continue\r\n\r\n", 25);

    const auto bodyStart = (size_t) headerEnd + 4;

    while (received.getSize() < bodyStart + (size_t) contentLength)
    {
        if (connection.waitUntilReady (true, 10000) != 1)
            return;

        const auto count = connection.read (buffer, (int) sizeof (buffer), false);

        if (count <= 0)
            return;

        received.append (buffer, (size_t) count);
    }

    Request request;
    request.method = lines[0].upToFirstOccurrenceOf (" ", false, false);
    // Text between the first and last space of the request line, so spaces inside the path
    // survive.
    request.path = lines[0].fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
    request.headers = head.fromFirstOccurrenceOf ("\r\n", false, false);
    request.body = juce::String::fromUTF8 (static_cast<const char*> (received.getData()) + bodyStart, contentLength);

    {
        // Recorded before the handler runs, so getRequests sees it even while the handler blocks.
        const std::scoped_lock lock { mutex };
        requests.push_back (request);
    }

    const auto body = handler (request);
    // Content-Length counts UTF-8 bytes, not characters.
    const auto answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + juce::String ((int) body.getNumBytesAsUTF8())
                      + "\r\nConnection: close\r\n\r\n" + body;

    connection.write (answer.toRawUTF8(), (int) answer.getNumBytesAsUTF8());
}

} // namespace zarvo::test
