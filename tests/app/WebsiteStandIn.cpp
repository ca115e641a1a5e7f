#include "WebsiteStandIn.h"

#include "zarvo/web/MyZarvoApi.h"

namespace zarvo::test
{

WebsiteStandIn::WebsiteStandIn (const juce::File& folderToUse, const juce::NamedValueSet& configChanges,
                                const juce::StringPairArray& downloads)
    : folder (folderToUse)
{
    const juce::String host (MyZarvoApi::webHost);
    const auto file = [this] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    // The signing step reads this extension file, so the site's certificate names the host in
    // subjectAltName as well as in its CN.
    folder.getChildFile ("server.ext").replaceWithText ("subjectAltName=DNS:" + host + "\n", false, false, "\n");

    // A certificate authority that exists for this run only, and the site's certificate.
    if (! run ({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                 "-subj", "/CN=Plivenna Test Authority", "-keyout", file ("authority.key"), "-out", file ("authority.pem") })
        || ! run ({ "openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + host,
                    "-keyout", file ("server.key"), "-out", file ("server.csr") })
        || ! run ({ "openssl", "x509", "-req", "-in", file ("server.csr"), "-CA", file ("authority.pem"),
                    "-CAkey", file ("authority.key"), "-CAcreateserial", "-days", "2", "-extfile", file ("server.ext"),
                    "-out", file ("server.pem") }))
        return;

    // The authority alone makes up the bundle, so a client that uses it accepts the site's
    // certificate.
    folder.getChildFile ("authority.pem").copyFileTo (folder.getChildFile ("ca-certificates.crt"));
    folder.getChildFile ("hosts").replaceWithText ("127.0.0.1 localhost\n::1 localhost\n127.0.0.1 " + host + "\n", false, false, "\n");

    const auto shipped = juce::File (ZARVO_APP_STANDIN).getSiblingFile ("data");
    const auto data = folder.getChildFile ("data");
    shipped.copyDirectoryTo (data);

    // Parses the shipped config, not the copy, and writes the changed result over the copy; if the
    // parsed value is not an object, the changes are skipped and it is written back unchanged.
    auto config = juce::JSON::parse (shipped.getChildFile ("config.json"));

    // Each change sets or replaces one top-level property.
    if (auto* object = config.getDynamicObject())
        for (const auto& change : configChanges)
            object->setProperty (change.name, change.value);

    data.getChildFile ("config.json").replaceWithText (juce::JSON::toString (config), false, false, "\n");

    data.getChildFile ("downloads").createDirectory();

    // Each key is a file name in downloads, and its value is that file's text.
    for (const auto& name : downloads.getAllKeys())
        data.getChildFile ("downloads").getChildFile (name).replaceWithText (downloads[name], false, false, "\n");

    // One argument per line, as flag then value.
    folder.getChildFile ("arguments").replaceWithText (juce::StringArray { "--data", data.getFullPathName(),
                                                                           "--tls-cert", file ("server.pem"),
                                                                           "--tls-key", file ("server.key") }
                                                           .joinIntoString ("\n") + "\n", false, false, "\n");
}

bool WebsiteStandIn::run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    // Both output streams are collected, so a failure message holds everything the command
    // printed.
    if (! process.start (command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
    {
        error = "could not start " + command[0];
        return false;
    }

    // Reads all the output before waiting, so the wait only starts once the command has stopped
    // writing.
    const auto output = process.readAllProcessOutput();

    // Gives up after 60 seconds, as it does for an exit code other than 0.
    if (! process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
    {
        error = command.joinIntoString (" ") + " failed: " + output;
        return false;
    }

    return true;
}

} // namespace zarvo::test
