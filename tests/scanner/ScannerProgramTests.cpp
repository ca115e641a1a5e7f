/*
 * Runs the built scanner program as a child process and checks its command line and its answers.
 * The cases cover help as the default, the version line, and argument errors on standard error
 * with exit code 1. They also cover files of another kind with exit code 2 and the reason on
 * standard output, and the plug-in documents written for VST3 fixture bundles. runProgram launches
 * each command twice to tell standard output from standard error, and idHex recomputes the
 * uniqueId the program writes for a fixture's class id. The last test asks the dynamic loader
 * which libraries the program needs at start.
 */
#include "zarvo/data/ProgramVersion.h"
#include "zarvo/system/ChildProcessRunner.h"
#include "zarvo/scanner/VST3ClassId.h"
#include "support/TemporaryFolder.h"

#include "FixtureClassIds.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using zarvo::ChildProcessRunner;
namespace fx = zarvo::fixtures;

// Path of the program under test, taken from a compile-time definition, as is the fixture folder
// below.
const juce::String program { ZARVO_SCANNER_PROGRAM };
const juce::File fixtures { ZARVO_VST3_FIXTURES_DIR };
// The exact output of a scan that found no plug-ins, byte for byte, including the trailing blank
// line.
const juce::String emptyDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<plugins/>\n\n";
// --version prints exactly this line, with the build number included.
const juce::String versionLine = "Zarvo Plugin Scanner version " + zarvo::ProgramVersion::withBuildNumber() + "\n";

// Fixture bundles sit side by side in one folder as <name>.vst3.
juce::String bundlePath (const juce::String& name) { return fixtures.getChildFile (name + ".vst3").getFullPathName(); }

// Output of one command split into its two streams; exitCode stays -1 unless a run sets it.
struct ProgramRun
{
    juce::String standardOutput;
    juce::String standardError;
    int exitCode = -1;
};

/** Runs the scanner program twice: once for its standard output alone, once with its
    standard error mixed in, which tells the two apart. */
ProgramRun runProgram (std::initializer_list<juce::String> args)
{
    const std::vector<juce::String> list (args);
    // Both runs share one deadline 120000 ms from now, and the predicate turns true once the
    // millisecond counter passes it.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    const auto notTooLong = [deadline] { return juce::Time::getMillisecondCounter() > deadline; };

    const auto outOnly = ChildProcessRunner::run (program, list, notTooLong, ChildProcessRunner::discardStandardError);
    const auto mixed = ChildProcessRunner::run (program, list, notTooLong, ChildProcessRunner::mergeStandardError);

    EXPECT_EQ (outOnly.status, ChildProcessRunner::Result::ran) << outOnly.error;
    // The two runs must end the same way, or the split below would mix two different outcomes.
    EXPECT_EQ (outOnly.exitCode, mixed.exitCode);

    // Standard error is whatever is left of the merged stream once the first copy of standard
    // output is taken out. If the merged text is noise followed by the document, and standard
    // output is the document, the noise is what remains.
    return { outOnly.output, mixed.output.replaceFirstOccurrenceOf (outOnly.output, {}), outOnly.exitCode };
}

juce::String idHex (const fx::FixtureClassId& id)
{
    // Writes the four 32-bit parts as 32 hex digits, which VST3ClassId::fromString parses. The
    // hash of that id, written in hex, is what the program prints as uniqueId.
    const auto text = juce::String::formatted ("%08x%08x%08x%08x", id.l1, id.l2, id.l3, id.l4);
    return juce::String::toHexString (zarvo::VST3ClassId::getUniqueIdHash (*zarvo::VST3ClassId::fromString (text)));
}
} // namespace

TEST (ScannerProgram, HelpIsTheDefault)
{
    // No arguments, a help flag, an unknown command, and a scan command followed by --help all
    // print the usage.
    for (const auto& args : { std::initializer_list<juce::String> {},
                              std::initializer_list<juce::String> { "--help" },
                              std::initializer_list<juce::String> { "-h" },
                              std::initializer_list<juce::String> { "whatever" },
                              std::initializer_list<juce::String> { "vst", "--help" } })
    {
        const auto run = runProgram (args);

        EXPECT_EQ (run.exitCode, 0);
        // Help goes to standard output only and exits 0.
        EXPECT_TRUE (run.standardError.isEmpty());

        const auto lines = juce::StringArray::fromLines (run.standardOutput);
        // The output needs the header plus at least five further lines.
        ASSERT_GE (lines.size(), 6);
        EXPECT_EQ (lines[0], "Usage:");

        // The rows in the order they are tried, each naming the program, its arguments and what it does.
        const char* rows[][2] = { { "--help|-h", "Prints the list of commands" },
                                  { "--version", "Prints the current version number" },
                                  { "aax [path to file]", "Scan a file for AAX plugins" } };

        // The first three rows must follow the header in this order, while the vst row only has to
        // appear somewhere.
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (lines[(int) i + 1].trim().startsWith ("ZarvoPluginScanner " + juce::String (rows[i][0]))) << lines[(int) i + 1];
            EXPECT_TRUE (lines[(int) i + 1].trim().endsWith (rows[i][1])) << lines[(int) i + 1];
        }

        EXPECT_TRUE (run.standardOutput.contains ("vst [path to file]"));
        EXPECT_TRUE (run.standardOutput.contains ("Scan a file for VST plugins"));
    }
}

TEST (ScannerProgram, Version)
{
    EXPECT_EQ (runProgram ({ "--version" }).standardOutput, versionLine);

    // The version command is tried before the scan commands.
    const auto run = runProgram ({ "vst", "--version", bundlePath ("ZarvoMulti") });
    EXPECT_EQ (run.standardOutput, versionLine);
    EXPECT_EQ (run.exitCode, 0);
}

TEST (ScannerProgram, ArgumentFailures)
{
    // A bundle path inside the fixture folder that does not exist.
    const auto missing = fixtures.getChildFile ("NoSuchPlugin.vst3").getFullPathName();

    struct Case { std::initializer_list<juce::String> args; juce::String error; };
    const Case cases[] = {
        { { "vst" }, "Not enough arguments!\n" },
        { { "aax" }, "Not enough arguments!\n" },
        { { "vst", missing }, "Could not find file: " + missing + "\n" },
    };

    for (const auto& c : cases)
    {
        const auto run = runProgram (c.args);
        // Argument errors exit 1, leave standard output empty, and put exactly one line on
        // standard error.
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.standardOutput.isEmpty()) << run.standardOutput;
        EXPECT_EQ (run.standardError, c.error);
    }
}

TEST (ScannerProgram, EmptyDocuments)
{
    zarvo::test::TemporaryFolder temp;
    const auto someFile = temp / "anything.aaxplugin";
    ASSERT_TRUE (someFile.replaceWithText ("x"));

    // aax answers with the empty document for a plain file and for a folder alike, and the
    // ZarvoEmpty bundle gives the same document for vst.
    for (const auto& args : { std::initializer_list<juce::String> { "aax", someFile.getFullPathName() },
                              std::initializer_list<juce::String> { "aax", temp.getFolder().getFullPathName() },
                              std::initializer_list<juce::String> { "vst", bundlePath ("ZarvoEmpty") } })
    {
        const auto run = runProgram (args);
        EXPECT_EQ (run.standardOutput, emptyDocument);
        EXPECT_EQ (run.exitCode, 0);
    }
}

TEST (ScannerProgram, FileOfAnotherKindEndsWithTheReason)
{
    zarvo::test::TemporaryFolder temp;
    const auto folder = temp.getFolder().getFullPathName();
    const auto textFile = temp / "notes.txt";
    ASSERT_TRUE (textFile.replaceWithText ("x"));

    struct Case { std::initializer_list<juce::String> args; juce::String reason; };
    // A path wrapped in double quotes is reported without them, so the quotes are stripped before
    // the check. The CLAP case only demands that the reason mention CLAP.
    const Case cases[] = {
        { { "vst", folder }, "Not a VST3 module: " + folder },
        { { "vst", "\"" + folder + "\"" }, "Not a VST3 module: " + folder },
        { { "vst", textFile.getFullPathName() }, "Not a VST3 module: " + textFile.getFullPathName() },
        { { "clap", textFile.getFullPathName() }, "CLAP" },
    };

    for (const auto& c : cases)
    {
        const auto run = runProgram (c.args);
        // Exit code 2 marks a file the program refused, with the reason on standard output and no
        // document.
        EXPECT_EQ (run.exitCode, 2) << c.reason;
        EXPECT_FALSE (run.standardOutput.contains ("<?xml")) << run.standardOutput;
        EXPECT_TRUE (run.standardOutput.contains (c.reason)) << run.standardOutput;
    }
}

TEST (ScannerProgram, VstDocumentDescribesEveryPlugin)
{
    const auto run = runProgram ({ "vst", bundlePath ("ZarvoMulti") });
    ASSERT_EQ (run.exitCode, 0);
    // The layout is fixed: the declaration, a blank line, the root, then the first PLUGIN indented
    // by two spaces.
    ASSERT_TRUE (run.standardOutput.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<plugins>\n  <PLUGIN "));
    EXPECT_TRUE (run.standardOutput.endsWith ("</plugins>\n\n"));

    const auto root = juce::parseXML (run.standardOutput);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 3);

    struct Expected { juce::String name, category, version, instrument, uniqueId; };
    // The bundle's three plug-ins in the order the document must list them; the third name holds a
    // non-ASCII character given as UTF-8 bytes.
    const Expected expected[] = {
        { "Zarvo Delay", "Effect|Delay", "1.2.3", "0", idHex (fx::delayId) },
        { "Zarvo Synth", "Instrument|Synth", "2.0.0.7", "1", idHex (fx::synthId) },
        { juce::String::fromUTF8 ("Zarvo Filt\xc3\xa9r"), "Filter|Effect", "0.1", "0", idHex (fx::filterId) },
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto* e = root->getChildElement (i);
        EXPECT_EQ (e->getTagName(), "PLUGIN");
        EXPECT_EQ (e->getStringAttribute ("name"), expected[i].name);
        // No descriptiveName is written, so a reader falls back to the name.
        EXPECT_FALSE (e->hasAttribute ("descriptiveName"));
        EXPECT_EQ (e->getStringAttribute ("format"), "VST3");
        // The bundle, as for one described by its moduleinfo.json; not the module inside it.
        EXPECT_EQ (e->getStringAttribute ("file"), bundlePath ("ZarvoMulti"));
        EXPECT_EQ (e->getStringAttribute ("category"), expected[i].category);
        EXPECT_EQ (e->getStringAttribute ("manufacturer"), "Zarvo Fixtures");
        EXPECT_EQ (e->getStringAttribute ("version"), expected[i].version);
        EXPECT_EQ (e->getStringAttribute ("uniqueId"), expected[i].uniqueId);
        EXPECT_EQ (e->getStringAttribute ("isInstrument"), expected[i].instrument);
        // Times, the input count and uid are all written as 0.
        EXPECT_EQ (e->getStringAttribute ("fileTime"), "0");
        EXPECT_EQ (e->getStringAttribute ("infoUpdateTime"), "0");
        EXPECT_EQ (e->getStringAttribute ("numInputs"), "0");
        EXPECT_EQ (e->getStringAttribute ("uid"), "0");
    }
}

TEST (ScannerProgram, ModuleInfoAnswersWithoutLoadingCode)
{
    const auto run = runProgram ({ "vst", bundlePath ("ZarvoJsonOnly") });
    ASSERT_EQ (run.exitCode, 0);

    const auto root = juce::parseXML (run.standardOutput);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("manufacturer"), "Zarvo Json Vendor");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("isInstrument"), "1");
    // The first entry of ZarvoJsonOnly has the delay fixture's class id, so its uniqueId is the
    // same hash.
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("uniqueId"), idHex (fx::delayId));
}

TEST (ScannerProgram, PluginNoiseStaysOffTheAnswer)
{
    // ZarvoNoisy prints both an early and a late message while it is scanned. Both must land on
    // standard error, so standard output still starts with the declaration.
    const auto run = runProgram ({ "vst", bundlePath ("ZarvoNoisy") });

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.standardOutput.startsWith ("<?xml")) << run.standardOutput;
    EXPECT_FALSE (run.standardOutput.contains ("noise"));
    EXPECT_TRUE (run.standardError.contains ("noise from the plug-in"));
    EXPECT_TRUE (run.standardError.contains ("late noise"));
}

TEST (ScannerProgram, BrokenModulesEndNonZeroWithTheReason)
{
    struct Case { juce::String fixture; int exitCode; juce::String reason; };
    // A crash ends with 128 plus the signal and has no reason to check, since the empty string is
    // found in any output. A module whose entry function fails, or that has no factory, exits 2
    // with its reason.
    const Case cases[] = {
        { "ZarvoCrash", 128 + SIGSEGV, {} },
        { "ZarvoEntryFails", 2, "entry function" },
        { "ZarvoNoFactory", 2, "No plug-in factory" },
    };

    for (const auto& c : cases)
    {
        const auto run = runProgram ({ "vst", bundlePath (c.fixture) });
        EXPECT_EQ (run.exitCode, c.exitCode) << c.fixture;
        EXPECT_FALSE (run.standardOutput.contains ("<?xml")) << run.standardOutput;
        EXPECT_TRUE (run.standardOutput.contains (c.reason)) << run.standardOutput;
    }
}

TEST (ScannerProgram, FlakyFixtureFailsOnceThenScans)
{
    zarvo::test::TemporaryFolder temp;
    const auto copy = temp / "ZarvoFlaky.vst3";
    // The fixture is copied into a fresh folder, so the test scans its own copy rather than the
    // shared bundle.
    ASSERT_TRUE (fixtures.getChildFile ("ZarvoFlaky.vst3").copyDirectoryTo (copy));

    const juce::String args[] = { "vst", copy.getFullPathName() };
    const auto scanOnce = [&] { return ChildProcessRunner::run (program, args, [] { return false; }, 1); };

    // The first scan of the copy crashes with 139 (128 + SIGSEGV), and a second scan of the same
    // copy succeeds and lists Zarvo Synth.
    EXPECT_EQ (scanOnce().exitCode, 128 + SIGSEGV);

    const auto second = scanOnce();
    EXPECT_EQ (second.exitCode, 0);
    EXPECT_TRUE (second.output.contains ("Zarvo Synth"));
}

TEST (ScannerProgram, LoadsOnlyTheRuntimeLibrariesAtStart)
{
    // Every run starts the program anew, and each library costs its mapping and relocation
    // at start: JUCE's graphics and GUI modules brought the font and image libraries into
    // every run. The loader lists what the program needs without running it.
    const juce::String args[] = { "LD_TRACE_LOADED_OBJECTS=1", program };
    // env sets LD_TRACE_LOADED_OBJECTS for the program, which makes the glibc loader print the
    // needed libraries and exit 0.
    const auto run = ChildProcessRunner::run ("/usr/bin/env", args, [] { return false; },
                                              ChildProcessRunner::discardStandardError);
    ASSERT_EQ (run.status, ChildProcessRunner::Result::ran) << run.error;
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The only libraries allowed besides the loader and a sanitizer runtime; any other name fails
    // the test.
    const juce::StringArray runtime { "linux-vdso.so.1", "libc.so.6", "libm.so.6", "libstdc++.so.6",
                                      "libgcc_s.so.1", "libz.so.1" };
    auto listed = 0;

    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        // Takes the first word of each line and keeps its file name. A line starting "libc.so.6 =>
        // /lib/libc.so.6" gives libc.so.6, and a loader line that starts with its full path gives
        // just the loader's file name.
        const auto name = juce::File (line.trim().upToFirstOccurrenceOf (" ", false, false)).getFileName();

        // Blank lines give an empty name and are not counted.
        if (name.isEmpty())
            continue;

        ++listed;
        // The loader itself, named after the machine; a sanitizer build adds its own runtime.
        const auto isLoaderOrSanitizer = name.matchesWildcard ("ld-linux*.so*", false) || name.matchesWildcard ("lib*san.so*", false);
        EXPECT_TRUE (runtime.contains (name) || isLoaderOrSanitizer) << name.toStdString() << " in\n" << run.output;
    }

    // At least three names must be listed, so an empty or cut listing cannot pass without checking
    // anything.
    EXPECT_GE (listed, 3) << run.output;
}
