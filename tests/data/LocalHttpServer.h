#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>

namespace zarvo::test
{

/** A tiny HTTP server on a free loopback port that serves fixed bodies by path and counts the
    requests. In "silent" mode it accepts connections and never answers. An endless path answers
    without end, at a given rate, until the client hangs up. */
class LocalHttpServer final : private juce::Thread
{
public:
    explicit LocalHttpServer (bool silent = false);
    ~LocalHttpServer() override;

    void serve (const juce::String& path, juce::MemoryBlock body);

    /** The path's answer never ends: bytes at `bytesPerSecond` (0: as fast as the client takes
        them), without a length, until the client hangs up. Answers one client at a time. */
    void serveEndless (const juce::String& path, int bytesPerSecond);

    /** How many clients hung up during an endless answer. */
    int getHangUpCount() const noexcept { return hangUps.load(); }
    juce::String getRoot() const { return "http://127.0.0.1:" + juce::String (port); }
    int getRequestCount (const juce::String& path) const;
    int getConnectionCount() const noexcept { return connections.load(); }

private:
    void run() override;
    void answer (juce::StreamingSocket& client);
    void answerEndlessly (juce::StreamingSocket& client, int bytesPerSecond);

    const bool silent;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<int> connections { 0 }, hangUps { 0 };
    mutable std::mutex lock;
    std::map<juce::String, juce::MemoryBlock> bodies;
    std::map<juce::String, int> requests;
    std::map<juce::String, int> endlessRates;
    juce::OwnedArray<juce::StreamingSocket> heldOpen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocalHttpServer)
};

} // namespace zarvo::test
