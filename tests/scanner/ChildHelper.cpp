// A small program that the runner tests start as a child, one behaviour per mode.
#include "zarvo/system/ChildProcessRunner.h"
#include "zarvo/scanner/PrivateTemporaryFolder.h"
#include "zarvo/scanner/ZarvoPluginScannerProxy.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined (__SANITIZE_ADDRESS__)
// In an AddressSanitizer build the "signal" mode must still die of its signal.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
#endif

namespace
{
void writeAll (int fd, const std::string& text)
{
    size_t done = 0;

    while (done < text.size())
    {
        const auto written = ::write (fd, text.data() + done, text.size() - done);

        if (written <= 0)
            return;

        done += (size_t) written;
    }
}

/** The process id as the test sees it: inside a PID namespace getpid() gives the
    namespace's own number, but /proc is the test's. */
pid_t outerPid()
{
    char link[32] = {};
    return ::readlink ("/proc/self", link, sizeof (link) - 1) > 0 ? (pid_t) std::atoi (link) : ::getpid();
}

void writePidFile (const char* path, pid_t pid)
{
    const std::string temporary = std::string (path) + ".part";
    std::ofstream (temporary) << pid << "\n";
    std::rename (temporary.c_str(), path);
}

[[noreturn]] void sleepForever()
{
    for (;;)
        ::pause();
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    const auto mode = args.empty() ? std::string() : args[0];
    const auto arg = [&] (size_t i) { return i < args.size() ? args[i] : std::string(); };

    if (mode == "print")        // print <text> [exit code]
    {
        writeAll (STDOUT_FILENO, arg (1));
        return std::atoi (arg (2).c_str());
    }

    if (mode == "hex")          // hex <head> [<body> <count> [<tail>]]: bytes given in hex, any of them; the body repeated
    {
        const auto decode = [] (const std::string& hex)
        {
            std::string bytes;

            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes += (char) std::stoi (hex.substr (i, 2), nullptr, 16);

            return bytes;
        };

        auto text = decode (arg (1));
        const auto body = decode (arg (2));

        for (int i = std::atoi (arg (3).c_str()); --i >= 0;)
            text += body;

        text += decode (arg (4));
        writeAll (STDOUT_FILENO, text);
        return 0;
    }

    if (mode == "interleave")   // writes to stdout and stderr in turn
    {
        writeAll (STDOUT_FILENO, "out1 ");
        writeAll (STDERR_FILENO, "err1 ");
        writeAll (STDOUT_FILENO, "out2");
        return 0;
    }

    if (mode == "complain")     // complain <count> <last words>: count bytes of chatter, then the words, on stderr; exit 1
    {
        std::string chatter;

        while ((int) chatter.size() < std::atoi (arg (1).c_str()))
            chatter += "chatter \xc3\xa9 ";

        writeAll (STDOUT_FILENO, "out");
        writeAll (STDERR_FILENO, chatter.substr (0, (size_t) std::atoi (arg (1).c_str())));
        writeAll (STDERR_FILENO, arg (2));
        return 1;
    }

    if (mode == "bytes")        // bytes <count>: a numbered pattern, in one go
    {
        std::string text;

        for (int i = 0; (int) text.size() < std::atoi (arg (1).c_str()); ++i)
            text += std::to_string (i) + ",";

        text.resize ((size_t) std::atoi (arg (1).c_str()));
        writeAll (STDOUT_FILENO, text);
        return 0;
    }

    if (mode == "split-utf8")   // a two-byte character cut between two writes
    {
        writeAll (STDOUT_FILENO, "caf\xc3");
        ::usleep (50 * 1000);
        writeAll (STDOUT_FILENO, "\xa9 \xe2\x82\xac");
        return 0;
    }

    if (mode == "args")         // one argument per line
    {
        for (size_t i = 1; i < args.size(); ++i)
            writeAll (STDOUT_FILENO, args[i] + "\n");

        return 0;
    }

    if (mode == "env")          // env <name>
    {
        const auto* value = std::getenv (arg (1).c_str());
        writeAll (STDOUT_FILENO, value != nullptr ? value : "<unset>");
        return 0;
    }

    if (mode == "stdin")        // what reading standard input gives
    {
        char c = 0;
        const auto numRead = ::read (STDIN_FILENO, &c, 1);
        writeAll (STDOUT_FILENO, numRead == 0 ? "eof" : "data");
        return 0;
    }

    if (mode == "fds")          // the open descriptors, space separated
    {
        std::string list;

        if (auto* dir = ::opendir ("/proc/self/fd"))
        {
            const auto own = ::dirfd (dir);

            while (auto* entry = ::readdir (dir))
                if (entry->d_name[0] != '.' && std::atoi (entry->d_name) != own)
                    list += std::string (entry->d_name) + " ";

            ::closedir (dir);
        }

        writeAll (STDOUT_FILENO, list);
        return 0;
    }

    if (mode == "signal")       // signal <number>
    {
        writeAll (STDOUT_FILENO, "before");
        std::raise (std::atoi (arg (1).c_str()));
        return 0;
    }

    if (mode == "sleep")        // sleep <ms> then print "done"
    {
        ::usleep ((useconds_t) std::atoi (arg (1).c_str()) * 1000);
        writeAll (STDOUT_FILENO, "done");
        return 0;
    }

    if (mode == "write-temp")   // creates a file in $TMPDIR, prints its path
    {
        const std::string path = std::string (std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "/tmp") + "/left-behind.tmp";
        std::ofstream (path) << "x";
        writeAll (STDOUT_FILENO, path);
        return 0;
    }

    if (mode == "hang")         // hang <pid file>: prints, then writes its pid, never ends
    {
        writeAll (STDOUT_FILENO, "hanging");
        writePidFile (arg (1).c_str(), outerPid());
        sleepForever();
    }

    if (mode == "grandchild")   // grandchild <pid file>: a grandchild that hangs, then hangs too
    {
        const auto pid = ::fork();

        if (pid == 0)
        {
            // The grandchild keeps its copy of standard output, as a careless plug-in would.
            writePidFile (arg (1).c_str(), outerPid());
            sleepForever();
        }

        writeAll (STDOUT_FILENO, "started");
        sleepForever();
    }

    if (mode == "grandchild-exit") // grandchild-exit <pid file>: leaves a grandchild holding the pipe and ends
    {
        const std::string pidFile = arg (1);
        const auto pid = ::fork();

        if (pid == 0)
        {
            writePidFile (pidFile.c_str(), outerPid());
            sleepForever();
        }

        while (::access (pidFile.c_str(), F_OK) != 0)
            ::usleep (1000);

        writeAll (STDOUT_FILENO, "parent done");
        return 0;
    }

    if (mode == "close-and-hang") // close-and-hang <pid file>: closes its output, then never ends
    {
        writeAll (STDOUT_FILENO, "closing");
        ::close (STDOUT_FILENO);
        ::close (STDERR_FILENO);
        writePidFile (arg (1).c_str(), outerPid());
        sleepForever();
    }

    if (mode == "scanner-version") // what the proxy answers from a folder without the scanner program
    {
        writeAll (STDOUT_FILENO, zarvo::ZarvoPluginScannerProxy::getVersion().toStdString());
        return 0;
    }

    if (mode == "grandchild-flood") // grandchild-flood <pid file>: leaves a grandchild writing without end
    {
        const std::string pidFile = arg (1);
        const auto pid = ::fork();

        if (pid == 0)
        {
            writePidFile (pidFile.c_str(), outerPid());

            for (;;)
                writeAll (STDOUT_FILENO, std::string (4096, 'x'));
        }

        while (::access (pidFile.c_str(), F_OK) != 0)
            ::usleep (1000);

        writeAll (STDOUT_FILENO, "parent done");
        return 0;
    }

    if (mode == "parent")       // parent <own pid file> <child pid file>: runs "hang" through the runner
    {
        writePidFile (arg (1).c_str(), outerPid());
        const juce::String childArgs[] = { "hang", juce::String (arg (2)) };
        zarvo::ChildProcessRunner::run (juce::String (argv[0]), childArgs, [] { return false; }, 1);
        return 0;
    }

    if (mode == "runner")       // runner <own pid file> <mode> <args...>: runs that mode through the runner
    {
        writePidFile (arg (1).c_str(), outerPid());
        std::vector<juce::String> childArgs;

        for (size_t i = 2; i < args.size(); ++i)
            childArgs.emplace_back (args[i]);

        const auto result = zarvo::ChildProcessRunner::run (juce::String (argv[0]), childArgs, [] { return false; }, 1);
        writeAll (STDOUT_FILENO, result.output.toStdString());
        return 0;
    }

    // escape <kind> <folder> <then>: starts a process that tries to outlive the run, as a
    // hostile plug-in would, and writes the pid of each process it makes into the folder.
    // kind: "fork" (a child in our group), "setsid" (a child in a session of its own),
    // "double-fork" (a child in its own session forks a grandchild and ends, so the
    // grandchild is an orphan). then: "exit" or "hang".
    if (mode == "escape")
    {
        const auto kind = arg (1);
        const auto folder = arg (2);
        const auto marker = folder + "/escaped.pid";

        writePidFile ((folder + "/main.pid").c_str(), outerPid());

        if (::fork() == 0)
        {
            if (kind != "fork")
                ::setsid();

            if (kind == "double-fork")
            {
                if (::fork() == 0)
                {
                    ::setsid();
                    writePidFile (marker.c_str(), outerPid());
                    sleepForever();
                }

                ::_exit (0);
            }

            writePidFile (marker.c_str(), outerPid());
            sleepForever();
        }

        while (::access (marker.c_str(), F_OK) != 0)
            ::usleep (1000);

        writeAll (STDOUT_FILENO, "escaped");

        if (arg (3) == "hang")
            sleepForever();

        return 0;
    }

    if (mode == "flood")        // writes without end
    {
        const std::string block (65536, 'f');

        for (;;)
            writeAll (STDOUT_FILENO, block);
    }

    if (mode == "invalid-utf8") // bytes that are not UTF-8, between two words
    {
        writeAll (STDOUT_FILENO, std::string ("s<?xmll>\x80\xff\xff\xff\x3e\xff\x3e\x3e end", 21));
        return 0;
    }

    // private-temp <then>: makes a private temporary folder with a file in it, prints the
    // folder's path, then "exit" (removing it) or "hang" (to be killed with it in place).
    if (mode == "private-temp")
    {
        const zarvo::PrivateTemporaryFolder temporary;
        temporary.getFolder().getChildFile ("plug-in.tmp").replaceWithText ("left");
        writeAll (STDOUT_FILENO, temporary.getFolder().getFullPathName().toStdString());

        if (arg (1) == "hang")
            sleepForever();

        return 0;
    }

    if (mode == "plant")        // writes a file into its working folder and that folder's parent, prints the folder
    {
        std::ofstream ("planted-by-child") << "x";
        std::ofstream ("../planted-by-child") << "x";
        char folder[PATH_MAX] = {};
        writeAll (STDOUT_FILENO, ::getcwd (folder, sizeof (folder)) != nullptr ? folder : "?");
        return 0;
    }

    if (mode == "open-tty")     // whether it can reach a controlling terminal
    {
        const auto fd = ::open ("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        writeAll (STDOUT_FILENO, fd >= 0 ? "terminal" : "no terminal");
        return 0;
    }

    // in-terminal <mode> [subreaper]: becomes a session leader with a terminal of its own, then runs
    // that mode through the runner; prints what it and its child found.
    if (mode == "in-terminal")
    {
        // A process group leader (as the runner may make us) cannot start a session.
        if (const auto pid = ::fork(); pid != 0)
        {
            int status = 0;
            while (pid > 0 && ::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
            return pid > 0 && WIFEXITED (status) ? WEXITSTATUS (status) : 96;
        }

        if (arg (2) == "subreaper")
            zarvo::ChildProcessRunner::setContainment (zarvo::ChildProcessRunner::Containment::subreaper);

        ::setsid();
        const auto master = ::posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC);

        if (master < 0 || ::grantpt (master) != 0 || ::unlockpt (master) != 0)
            return 98;

        const auto terminal = ::open (::ptsname (master), O_RDWR | O_CLOEXEC);

        if (terminal < 0 || ::ioctl (terminal, TIOCSCTTY, 0) != 0)
            return 97;

        const auto own = ::open ("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        const std::vector<juce::String> childArgs { juce::String (arg (1)) };
        const auto result = zarvo::ChildProcessRunner::run (juce::String (argv[0]), childArgs, [] { return false; }, 1);
        writeAll (STDOUT_FILENO, std::string (own >= 0 ? "terminal" : "no terminal") + " / " + result.output.toStdString());
        return 0;
    }

    std::fprintf (stderr, "unknown mode\n");
    return 99;
}
