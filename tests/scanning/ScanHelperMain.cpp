// Scans the VST3 files named on its command line through the given scanner program,
// as the window program would. A test starts it, waits for its scanner children and
// kills it outright, to see that no child survives its parent.
//
// Usage: zarvo_scan_helper <scanner program> <time-out ms> <temporary folder> <file>...
//
// The temporary folder becomes TMPDIR: a process killed outright cannot remove the
// private folders of its children, so the test keeps them inside its own folder.

#include "zarvo/scanner/VSTScanner.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fputs ("usage: zarvo_scan_helper <scanner program> <time-out ms> <temporary folder> <file>...\n", stderr);
        return 2;
    }

    ::setenv ("TMPDIR", argv[3], 1);

    std::vector<juce::File> files;

    for (int i = 4; i < argc; ++i)
        files.emplace_back (juce::String::fromUTF8 (argv[i]));

    zarvo::VSTScanner scanner ({}, {}, zarvo::VSTScanner::makeFileScanner (juce::String::fromUTF8 (argv[1])));
    scanner.setTimeout (juce::String (argv[2]).getIntValue());

    std::puts ("scanning");
    std::fflush (stdout);

    const auto result = scanner.scan (files);
    std::printf ("finished %d\n", (int) result.fileResults.size());
    return 0;
}
