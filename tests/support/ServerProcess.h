#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace zarvo::test
{

/** A Python HTTP server run as a child process on a free loopback port for one test.

    The server must print "listening on http://127.0.0.1:PORT" when it is ready; the
    process is killed when this object goes.
*/
class ServerProcess final
{
public:
    /** Starts the script with its arguments and "--port 0", and waits for its port. */
    ServerProcess (const juce::String& script, const juce::StringArray& arguments = {});
    ~ServerProcess();

    /** Starts the fault server of these tests. */
    static std::unique_ptr<ServerProcess> startFaultServer();

    /** Starts the stand-in of the web service on the test data. */
    static std::unique_ptr<ServerProcess> startStandIn();

    bool isRunning() const noexcept                 { return port > 0; }
    int getPort() const noexcept                    { return port; }

    /** "http://127.0.0.1:PORT" */
    juce::String getRoot() const;

    /** Plain control requests, outside the client under test. */
    juce::var getJson (const juce::String& path) const;
    juce::var postJson (const juce::String& path, const juce::var& body) const;

    /** Scripts the fault server: path to behaviour. */
    void script (const juce::String& path, const juce::var& behaviour) const;

private:
    juce::ChildProcess process;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServerProcess)
};

/** A behaviour of the fault server for `ServerProcess::script`: these properties (see
    faultserver.py). */
juce::var behaviour (std::initializer_list<std::pair<const char*, juce::var>> properties);

/** The members of a JSON object for answers that hold very many keys: `count` keys of short
    names of their own ("0" to "9", "a" to "Z", then two characters and more), each with the
    value 0, separated by commas. */
juce::String keysOfTheirOwn (int count);

/** Collects what is written to the application log while it is installed. */
class CapturingLogger final : public juce::Logger
{
public:
    CapturingLogger()                   { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override         { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray getEntries() const
    {
        const juce::ScopedLock lock (mutex);
        return entries;
    }

    juce::String getText() const        { return getEntries().joinIntoString ("\n"); }

    void clear()
    {
        const juce::ScopedLock lock (mutex);
        entries.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock lock (mutex);
        entries.add (message);
    }

private:
    juce::CriticalSection mutex;
    juce::StringArray entries;
};

} // namespace zarvo::test
