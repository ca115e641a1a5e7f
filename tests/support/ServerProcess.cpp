/*
 * Runs a Python script as a child server, learns its port from the first line it prints, and
 * offers plain JSON requests and fault-server scripting against the loopback root built from that
 * port. The port stays 0 when the start fails or the first line is not the expected one, which
 * isRunning reports. The destructor kills the child whatever state it reached.
 */
#include "support/ServerProcess.h"

namespace zarvo::test
{

ServerProcess::ServerProcess (const juce::String& script, const juce::StringArray& arguments)
{
    juce::StringArray command { ZARVO_WEB_PYTHON, script };
    command.addArray (arguments);
    // The script is handed port 0 and is then read for the port it actually uses.
    command.addArray ({ "--port", "0" });

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return;

    // The first line names the port; reading blocks until the server prints it or exits.
    juce::String line;

    // Reads one byte at a time so nothing after the first newline is consumed; a child that exits
    // first ends the loop with whatever it had printed.
    for (char c = 0; process.readProcessOutput (&c, 1) == 1 && c != '\n';)
        line << c;

    if (line.startsWith ("listening on http://"))
        port = line.fromLastOccurrenceOf (":", false, false).getIntValue();
}

ServerProcess::~ServerProcess()
{
    process.kill();
    // Waits up to ten seconds so the killed child is reaped before this object goes.
    process.waitForProcessToFinish (10000);
}

std::unique_ptr<ServerProcess> ServerProcess::startFaultServer()
{
    return std::make_unique<ServerProcess> (ZARVO_WEB_FAULT_SERVER);
}

std::unique_ptr<ServerProcess> ServerProcess::startStandIn()
{
    return std::make_unique<ServerProcess> (ZARVO_WEB_STANDIN, juce::StringArray { "--data", ZARVO_WEB_STANDIN_DATA, "--quiet" });
}

juce::String ServerProcess::getRoot() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

juce::var ServerProcess::getJson (const juce::String& path) const
{
    auto stream = juce::URL (getRoot() + path).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                                      .withConnectionTimeoutMs (30000));
    // An unreachable server gives an empty var, as does a body that is not JSON.
    return stream != nullptr ? juce::JSON::parse (stream->readEntireStreamAsString()) : juce::var();
}

juce::var ServerProcess::postJson (const juce::String& path, const juce::var& body) const
{
    auto stream = juce::URL (getRoot() + path)
                      .withPOSTData (juce::JSON::toString (body, true))
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                              .withConnectionTimeoutMs (30000)
                                              .withExtraHeaders ("Content-Type: application/json"));
    return stream != nullptr ? juce::JSON::parse (stream->readEntireStreamAsString()) : juce::var();
}

void ServerProcess::script (const juce::String& path, const juce::var& behaviour) const
{
    juce::DynamicObject::Ptr scriptObject (new juce::DynamicObject());
    scriptObject->setProperty (juce::Identifier (path), behaviour);
    // The body is one object whose only key is the path, for example {"/api/x": behaviour}; the
    // server's answer is discarded.
    postJson ("/_fault/script", juce::var (scriptObject.get()));
}

juce::var behaviour (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());

    for (auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o.get());
}

juce::String keysOfTheirOwn (int count)
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The base is 62, because the array's terminating zero is not a digit.
    constexpr int base = (int) sizeof (digits) - 1;
    juce::MemoryOutputStream out;

    for (int i = 0; i < count; ++i)
    {
        out << (i > 0 ? ",\"" : "\"");

        // Digits are written lowest first, so 61 gives "Z", 62 gives "01" and 63 gives "11", and
        // every number still gets a name of its own. A count of 0 or less gives an empty string.
        for (auto n = i;; n /= base)
        {
            out << digits[n % base];

            if (n < base)
                break;
        }

        out << "\":0";
    }

    return out.toString();
}

} // namespace zarvo::test
