#include "ScanTestHelpers.h"

#include <algorithm>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace zarvo::test
{

namespace
{

template <typename Visitor>
void forEachProcess (Visitor&& visit)
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (name.containsOnly ("0123456789"))
            visit ((pid_t) name.getIntValue(), entry.getFile());
    }
}

/** The whole of a file under /proc (they report no size); empty when the process has
    gone in the meantime, which any process but our own may do at any moment. */
std::string readProcFile (const juce::File& file)
{
    std::string bytes;
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return bytes;

    char buffer[4096];

    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));

        if (got <= 0)
            break;

        bytes.append (buffer, (size_t) got);
    }

    ::close (fd);
    return bytes;
}

} // namespace

std::vector<pid_t> findProcessesMentioning (const juce::String& text)
{
    std::vector<pid_t> found;
    const auto self = ::getpid();

    forEachProcess ([&] (pid_t pid, const juce::File& folder)
    {
        if (pid == self)
            return;

        auto bytes = readProcFile (folder.getChildFile ("cmdline"));

        // Arguments are separated by zero bytes.
        std::replace (bytes.begin(), bytes.end(), '\0', ' ');

        if (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).contains (text))
            found.push_back (pid);
    });

    return found;
}

std::vector<pid_t> findChildrenOf (pid_t parent)
{
    std::vector<pid_t> found;

    forEachProcess ([&] (pid_t pid, const juce::File& folder)
    {
        // "pid (name) state ppid ...": the name may hold blanks and brackets, so read after the last ')'.
        const juce::String stat (readProcFile (folder.getChildFile ("stat")));
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        if (fields.size() > 1 && fields[1].getIntValue() == (int) parent)
            found.push_back (pid);
    });

    return found;
}

bool waitUntilNoProcessMentions (const juce::String& text, int timeoutMs)
{
    return waitUntil ([&] { return findProcessesMentioning (text).empty(); }, timeoutMs);
}

juce::File getScannerProgram()      { return juce::File (ZARVO_TEST_SCANNER_PROGRAM); }
juce::File getJuceSynthBundle()     { return juce::File (ZARVO_TEST_JUCE_SYNTH_BUNDLE); }
juce::File getJuceDelayBundle()     { return juce::File (ZARVO_TEST_JUCE_DELAY_BUNDLE); }

bool copyPluginTo (const juce::File& source, const juce::File& destination)
{
    if (! destination.getParentDirectory().createDirectory())
        return false;

    if (! source.isDirectory())
        return source.copyFileTo (destination);

    if (! source.copyDirectoryTo (destination))
        return false;

    // A bundle's module carries the bundle's name, so a copy under another name renames it.
    for (const auto& entry : juce::RangedDirectoryIterator (destination.getChildFile ("Contents"), false, "*-linux",
                                                            juce::File::findDirectories))
    {
        const auto module = entry.getFile().getChildFile (source.getFileNameWithoutExtension() + ".so");
        const auto renamed = entry.getFile().getChildFile (destination.getFileNameWithoutExtension() + ".so");

        if (module.existsAsFile() && module != renamed && ! module.moveFileTo (renamed))
            return false;
    }

    return true;
}

} // namespace zarvo::test
