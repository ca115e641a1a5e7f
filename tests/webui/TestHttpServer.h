#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

namespace zarvo::test
{

/** A tiny HTTP/1.1 server on a free loopback port, answering each request with the
    text its handler returns as a JSON body. Connections are served one at a time on
    the server's own thread, so a handler that blocks holds back the ones after it.
*/
class TestHttpServer final : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, headers, body;
    };

    using Handler = std::function<juce::String (const Request&)>;

    explicit TestHttpServer (Handler handler);
    ~TestHttpServer() override;

    /** "http://127.0.0.1:" and the port. */
    juce::String getRoot() const;

    std::vector<Request> getRequests() const;

    /** Closes the port; later connections are refused. */
    void stop();

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);

    Handler handler;
    juce::StreamingSocket listener;
    int port = 0;
    mutable std::mutex mutex;
    std::vector<Request> requests;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestHttpServer)
};

} // namespace zarvo::test
