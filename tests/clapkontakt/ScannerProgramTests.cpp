// The "clap" and "kontakt" commands of the real scanner program.

#include "ClapFixtures.h"
#include "support/KontaktFixtures.h"
#include "support/TemporaryFolder.h"

#include "zarvo/system/ChildProcessRunner.h"
#include "zarvo/scanner/ZarvoPluginScannerProxy.h"

#include <gtest/gtest.h>

using zarvo::ChildProcessRunner;
using zarvo::test::clapFixture;

namespace
{
const juce::String xmlHeader ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n");

/** Runs the program beside this one; a safety deadline keeps a broken program from hanging the test. */
ChildProcessRunner::Result runProgram (std::vector<juce::String> arguments,
                                       int32_t options = ChildProcessRunner::discardStandardError)
{
    // The deadline is 120 seconds from now. The cancel callback checks the millisecond counter
    // against it, so a program that hangs is stopped and the test goes on.
    const auto end = juce::Time::getMillisecondCounter() + 120000;
    // By default standard error is dropped, so output holds only what the program prints to
    // standard output.
    return ChildProcessRunner::run (zarvo::ZarvoPluginScannerProxy::getExecutable(), arguments,
                                    [end] { return juce::Time::getMillisecondCounter() > end; }, options);
}

juce::MemoryBlock kontaktLibrary (const juce::String& xml)
{
    // The header version bytes 4, 10 and 2 must come back as the version "4.10.2".
    return zarvo::test::makeKontaktLibrary (xml, zarvo::test::kontaktVersionBytes ("4", "10", "2"));
}
} // namespace

TEST (ScannerProgramClapKontakt, ClapCommandPrintsTheModulesPlugins)
{
    const auto module = clapFixture ("multi");
    const auto run = runProgram ({ "clap", module.getFullPathName() });

    ASSERT_EQ (run.status, ChildProcessRunner::Result::ran) << run.error;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // What the module prints itself never reaches the answer.
    EXPECT_TRUE (run.output.startsWith (xmlHeader + "<plugins>\n  <PLUGIN ")) << run.output;
    EXPECT_TRUE (run.output.endsWith ("</plugins>\n\n")) << run.output;

    const auto root = juce::parseXML (run.output);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 6);

    // The fourth plugin has a name with markup characters and non-ASCII letters, so the test
    // checks that XML escaping reads back to the same text.
    const auto* odd = root->getChildElement (3);
    EXPECT_EQ (odd->getStringAttribute ("name"), juce::String::fromUTF8 ("\xc3\x9c" "ber <Klang> & \"\xce\xa9\" \xe9\x9f\xb3"));
    EXPECT_EQ (odd->getStringAttribute ("format"), "CLAP");
    EXPECT_EQ (odd->getStringAttribute ("manufacturer"), "");
    EXPECT_EQ (odd->getStringAttribute ("file"), module.getFullPathName());
    EXPECT_EQ (odd->getStringAttribute ("uniqueId"), "edc1bdad"); // -306070099
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("isInstrument"), "1");
}

TEST (ScannerProgramClapKontakt, ClapCommandAnswersForEveryKindOfModule)
{
    zarvo::test::TemporaryFolder temp;
    const auto notAModule = temp / "NotAModule.clap";
    ASSERT_TRUE (notAModule.replaceWithText ("text"));

    struct Case
    {
        juce::File file;
        int exitCode;          // -1: killed by the crash, any non-zero code
        juce::String output;   // the whole output, or its start when it ends with "..."
    };

    // A trailing "..." marks an expected start of the output rather than the whole output. The
    // crash fixtures use -1 because only a non-zero exit code is required, with no output.
    const Case cases[] = {
        { clapFixture ("empty"), 0, xmlHeader + "<plugins/>\n\n" },
        { clapFixture ("nullsecond"), 0, xmlHeader + "<plugins>\n  <PLUGIN name=\"Zarvo Clap Synth\"..." },
        { clapFixture ("initfalse"), 2, "CLAP module refused to initialise: " + clapFixture ("initfalse").getFullPathName() + "\n" },
        { clapFixture ("nofactory"), 2, "No CLAP plug-in factory in " + clapFixture ("nofactory").getFullPathName() + "\n" },
        { clapFixture ("noentry"), 2, "No clap_entry exported by " + clapFixture ("noentry").getFullPathName() + "\n" },
        { notAModule, 2, "Failed to load CLAP module " + notAModule.getFullPathName() + ": ..." },
        { temp.getFolder(), 2, "Not a CLAP module file: " + temp.getFolder().getFullPathName() + "\n" },
        { clapFixture ("crashinit"), -1, "" },
        { clapFixture ("crashlist"), -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto run = runProgram ({ "clap", c.file.getFullPathName() });
        ASSERT_EQ (run.status, ChildProcessRunner::Result::ran) << run.error;

        if (c.exitCode < 0)
            EXPECT_NE (run.exitCode, 0);
        else
            EXPECT_EQ (run.exitCode, c.exitCode);

        if (c.output.endsWith ("..."))
            EXPECT_TRUE (run.output.startsWith (c.output.dropLastCharacters (3))) << run.output;
        else
            EXPECT_EQ (run.output, c.output);
    }
}

TEST (ScannerProgramClapKontakt, KontaktCommandReadsOneLibraryFile)
{
    zarvo::test::TemporaryFolder temp;
    const auto library = temp / "Lib.nicnt";
    const auto content = kontaktLibrary ("<R><Product><Name>Grand &amp; Co</Name><Company>Keys</Company><UPID>NI-LIB-0042</UPID></Product></R>");
    ASSERT_TRUE (library.replaceWithData (content.getData(), content.getSize()));
    const auto broken = temp / "Broken.nicnt";
    ASSERT_TRUE (broken.replaceWithText ("no library"));

    const auto good = runProgram ({ "kontakt", library.getFullPathName() });
    EXPECT_EQ (good.exitCode, 0);
    const auto root = juce::parseXML (good.output);
    ASSERT_NE (root, nullptr) << good.output;
    ASSERT_EQ (root->getNumChildElements(), 1);
    const auto* plugin = root->getChildElement (0);
    EXPECT_EQ (plugin->getStringAttribute ("name"), "Grand & Co");
    EXPECT_EQ (plugin->getStringAttribute ("format"), "Kontakt");
    EXPECT_EQ (plugin->getStringAttribute ("manufacturer"), "Keys");
    EXPECT_EQ (plugin->getStringAttribute ("version"), "4.10.2");
    EXPECT_EQ (plugin->getStringAttribute ("category"), "Instrument");
    EXPECT_EQ (plugin->getStringAttribute ("isInstrument"), "1");
    // The uniqueId attribute is written as lowercase hex. It is the same value the reader test
    // expects for this UPID.
    EXPECT_EQ (plugin->getStringAttribute ("uniqueId"), "7657fab8"); // 1985477304

    // An unreadable library is an empty answer; the reason goes to the debug output only.
    for (const auto& file : { broken, temp.getFolder() })
    {
        const auto empty = runProgram ({ "kontakt", file.getFullPathName() });
        EXPECT_EQ (empty.exitCode, 0);
        EXPECT_EQ (empty.output, xmlHeader + "<plugins/>\n\n");
    }
}

TEST (ScannerProgramClapKontakt, ClapAndKontaktCommandsCheckTheirArguments)
{
    zarvo::test::TemporaryFolder temp;

    for (const juce::String command : { "clap", "kontakt" })
    {
        SCOPED_TRACE (command);
        const auto missing = temp / "missing.file";
        // Standard error is merged here, because argument errors are printed there and the test
        // must see them in output.
        const auto notFound = runProgram ({ command, missing.getFullPathName() }, ChildProcessRunner::mergeStandardError);
        EXPECT_EQ (notFound.exitCode, 1);
        EXPECT_EQ (notFound.output, "Could not find file: " + missing.getFullPathName() + "\n");

        const auto alone = runProgram ({ command }, ChildProcessRunner::mergeStandardError);
        EXPECT_EQ (alone.exitCode, 1);
        EXPECT_EQ (alone.output, "Not enough arguments!\n");
    }

    const auto help = runProgram ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("Usage:\n")) << help.output;

    // The scan commands are listed in this order, each with its text.
    const char* const rows[][2] = { { "aax [path to file]", "Scan a file for AAX plugins" },
                                    { "clap [path to file]", "Scan a file for CLAP plugins" },
                                    { "kontakt [path to file]", "Scan a file for Kontakt plugins" },
                                    { "vst [path to file]", "Scan a file for VST plugins" } };
    int previous = -1;

    for (const auto& row : rows)
    {
        const auto position = help.output.indexOf (row[0]);
        EXPECT_GT (position, previous) << row[0];
        // The search for the description starts at its command's position, so the text must come
        // after its own command and not just anywhere in the help.
        EXPECT_GT (help.output.indexOf (position, row[1]), position) << row[1];
        previous = position;
    }
}
