// ZarvoPluginScanner: loads one plug-in file in its own process and prints what it holds
// as one XML document on standard output, for the window program to read.
#include "zarvo/data/ProgramVersion.h"
#include "zarvo/scanner/AaxProbe.h"
#include "zarvo/scanner/ClapProbe.h"
#include "zarvo/scanner/KontaktScanner.h"
#include "zarvo/scanner/ProbeResult.h"
#include "zarvo/scanner/VST3Probe.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

#if defined (__SANITIZE_ADDRESS__)
/** In an AddressSanitizer build, a plug-in that crashes must still end this program with its
    signal, which the window program reports by name; the sanitizer's own handlers would turn
    it into exit code 1. Its checks of memory use stay on. */
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
#endif

namespace
{
const juce::String applicationName { "Zarvo Plugin Scanner" };

/** Non-zero exit code of a scan whose file could not be loaded; 1 is for argument errors. */
constexpr int fileNotLoadedExitCode = 2;

using ScanFunction = std::function<zarvo::ProbeResult (const juce::File&)>;

/** Takes a probe that can tell why a file did not load, or a plain list of what it found. */
template <typename Function>
ScanFunction asProbe (Function scan)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Function, const juce::File&>, zarvo::ProbeResult>)
        return scan;
    else
        return [scan] (const juce::File& file) { return zarvo::ProbeResult { scan (file), {} }; };
}

struct ScanCommand
{
    const char* option;
    const char* formatName;
    ScanFunction scan;
};

/** Plug-in code may print to standard output while it loads, or later from its
    destructors. From the start of a scan, standard output is turned to standard error;
    only the answer goes to the real standard output, through a copy kept aside. */
class AnswerChannel final
{
public:
    AnswerChannel()
    {
        std::fflush (stdout);
        answer = ::fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);

        if (answer >= 0)
            ::dup2 (STDERR_FILENO, STDOUT_FILENO);
    }

    ~AnswerChannel()
    {
        if (answer >= 0)
            ::close (answer);
    }

    /** Writes the text and one line end, as puts would. */
    void write (const juce::String& text) const
    {
        std::fflush (stdout);

        const auto bytes = text.toStdString() + "\n";
        const auto target = answer >= 0 ? answer : STDOUT_FILENO;
        size_t done = 0;

        while (done < bytes.size())
        {
            const auto written = ::write (target, bytes.data() + done, bytes.size() - done);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return;

            done += (size_t) written;
        }
    }

private:
    int answer = -1;

    JUCE_DECLARE_NON_COPYABLE (AnswerChannel)
};

/** Prints the document; answers the exit code. */
int scanAndPrintPlugins (const juce::File& file, const ScanFunction& scan)
{
    DBG ("Scanning file " << file.getFullPathName());

    const AnswerChannel answer;

    const auto start = juce::Time::getMillisecondCounter();
    const auto result = scan (file);
    DBG ("Finished scan in " << (int) (juce::Time::getMillisecondCounter() - start) << " ms");
    juce::ignoreUnused (start);

    if (result.failed())
    {
        answer.write (result.error);
        return fileNotLoadedExitCode;
    }

    juce::XmlElement plugins ("plugins");

    for (const auto& description : result.descriptions)
        plugins.addChildElement (description.createXml().release());

    auto format = juce::XmlElement::TextFormat();
    format.newLineChars = "\n";
    answer.write (plugins.toString (format));
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const juce::ArgumentList argumentList (juce::String::fromUTF8 (argv[0]), arguments);

    // Rows in the order they are matched and listed in the help.
    const ScanCommand scanCommands[] = {
        { "aax", "AAX", asProbe (zarvo::scanAaxFile) },
        { "clap", "CLAP", asProbe (zarvo::probeClapFile) },
        { "kontakt", "Kontakt", asProbe (zarvo::KontaktScanner::scanFile) },
        { "vst", "VST", asProbe (zarvo::probeVST3File) },
    };

    auto exitCode = 0;

    juce::ConsoleApplication app;
    app.addHelpCommand ("--help|-h", "Usage:", true);
    app.addVersionCommand ("--version", applicationName + " version " + zarvo::ProgramVersion::withBuildNumber());

    for (const auto& command : scanCommands)
    {
        app.addCommand ({ command.option,
                          juce::String (command.option) + " [path to file]",
                          "Scan a file for " + juce::String (command.formatName) + " plugins",
                          {},
                          [&exitCode, scan = command.scan] (const juce::ArgumentList& args)
                          {
                              args.checkMinNumArguments (2);
                              exitCode = scanAndPrintPlugins (args[1].resolveAsExistingFile(), scan);
                          } });
    }

    const auto result = app.findAndRunCommand (argumentList, false);
    return result != 0 ? result : exitCode;
}
