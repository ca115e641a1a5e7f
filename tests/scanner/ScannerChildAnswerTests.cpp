/*
 * Checks how ScannerChildAnswer::judgeRun turns one run of a scanner child into a FileScanResult.
 * A run that printed a plug-in document, even after other text, becomes a scanned result whose
 * descriptions name the scanned file. Runs that failed to launch, exited non-zero, printed no
 * document or printed a broken one become failed results. Their message keeps the exit code, the
 * signal name or the output as evidence. Canned runs are built with ChildProcessRunner::Result,
 * while hostile answers come from a real helper child that is handed hex-encoded pieces, sometimes
 * with a repeat count. The tests also cover ScannedPluginInfo::toPluginDescription and the bound
 * on each text of a plug-in.
 */
#include "zarvo/scanner/ScannerChildAnswer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using zarvo::ChildProcessRunner;
using zarvo::FileScanResult;
using zarvo::ScannerChildAnswer;

// Every description must carry this path as its file, whatever file attribute the answer itself
// printed.
const juce::File scanned ("/plugins/Some Plugin.vst3");

// Every test here except OneJudgeForBothFormats judges its run through this VST3 judge, with the
// current time as the time argument.
FileScanResult judge (const ChildProcessRunner::Result& run)
{
    return ScannerChildAnswer::judgeRun (zarvo::PluginFormat::Type::VST3, scanned, run, juce::Time::getCurrentTime());
}

// A canned answer with three children of plugins: the last one has a tag other than PLUGIN, and
// the first carries file, numInputs and uid attributes that the judge is expected not to take
// over.
const juce::String document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                              "<plugins>\n"
                              "  <PLUGIN name=\"Alpha\" format=\"VST3\" category=\"Effect|Delay\" manufacturer=\"Maker\"\n"
                              "          version=\"1.2\" file=\"/elsewhere/x.so\" uniqueId=\"ffffff85\" isInstrument=\"0\"\n"
                              "          fileTime=\"0\" infoUpdateTime=\"0\" numInputs=\"2\" numOutputs=\"2\" isShell=\"0\"\n"
                              "          hasARAExtension=\"0\" uid=\"12\"/>\n"
                              "  <PLUGIN name=\"Beta\" descriptiveName=\"Beta Long\" uniqueId=\"1a\" isInstrument=\"1\"/>\n"
                              "  <other name=\"Gamma\"/>\n"
                              "</plugins>\n\n";
} // namespace

TEST (ScannerChildAnswer, DocumentAfterPluginNoiseIsScanned)
{
    // The text before the XML declaration stands for output a plug-in printed while loading, and
    // the judge has to find the document after it.
    const auto result = judge (ChildProcessRunner::Result::success ("plug-in says hello\n" + document, 0));

    ASSERT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::scanned);
    // The message holds the answer from the XML declaration on, with the noise in front of it
    // dropped.
    EXPECT_TRUE (result.getMessage().startsWith ("<?xml"));
    EXPECT_EQ (result.getFile(), scanned);

    const auto descriptions = result.getDescriptions();
    ASSERT_EQ (descriptions.size(), 3u);

    const auto& alpha = descriptions[0];
    EXPECT_EQ (alpha.name, "Alpha");
    // descriptiveName falls back to name when the attribute is absent.
    EXPECT_EQ (alpha.descriptiveName, "Alpha");
    // uniqueId is read as hex into a signed 32-bit value, so ffffff85 wraps to -123.
    EXPECT_EQ (alpha.uniqueId, -123);
    EXPECT_EQ (alpha.category, "Effect|Delay");
    EXPECT_EQ (alpha.manufacturerName, "Maker");
    EXPECT_EQ (alpha.version, "1.2");
    EXPECT_FALSE (alpha.isInstrument);
    EXPECT_EQ (alpha.pluginFormatName, "VST3");
    // The file comes from the scanned path, not from the file attribute "/elsewhere/x.so". In the
    // same way, numInputs="2" and uid="12" still leave the channel count and deprecatedUid at 0.
    EXPECT_EQ (alpha.fileOrIdentifier, scanned.getFullPathName());
    EXPECT_EQ (alpha.numInputChannels, 0);
    EXPECT_EQ (alpha.deprecatedUid, 0);

    EXPECT_EQ (descriptions[1].descriptiveName, "Beta Long");
    // The uniqueId 1a read as hex gives 26, and isInstrument="1" gives true.
    EXPECT_EQ (descriptions[1].uniqueId, 0x1a);
    EXPECT_TRUE (descriptions[1].isInstrument);

    // Any child element is a plug-in, whatever its tag; missing texts are empty.
    EXPECT_EQ (descriptions[2].name, "Gamma");
    EXPECT_FALSE (descriptions[2].isInstrument);
    EXPECT_EQ (descriptions[2].uniqueId, 0);
    EXPECT_TRUE (descriptions[2].version.isEmpty());
}

TEST (ScannerChildAnswer, FailuresKeepTheirEvidence)
{
    // Each run is paired with the exact message its failed result must carry.
    struct Case { ChildProcessRunner::Result run; juce::String message; };

    // A launch failure reports its error followed by an empty output. A non-zero exit reports the
    // code, then a signal name when the code is 128 plus a named signal (139 is 128 + 11,
    // SIGSEGV), then the raw output. An exit of 0 with no declaration says the program ended
    // without an answer. A declaration that does not parse keeps the output from the declaration
    // on, so the leading x is dropped.
    const Case cases[] = {
        { ChildProcessRunner::Result::failure ("Failed to create pipe"), "Scan error:\nFailed to create pipe\nOutput:\n" },
        { ChildProcessRunner::Result::success ("", 1), "Scan failed with exit code 1:\n" },
        { ChildProcessRunner::Result::success ("half <?xml", 139), "Scan failed with exit code 139: killed by signal 11 (SIGSEGV)\nhalf <?xml" },
        { ChildProcessRunner::Result::success ("", 128 + 6), "Scan failed with exit code 134: killed by signal 6 (SIGABRT)\n" },
        { ChildProcessRunner::Result::success ("", 128 + 9), "Scan failed with exit code 137: killed by signal 9 (SIGKILL)\n" },
        { ChildProcessRunner::Result::success ("Not a VST3 module: /x", 2), "Scan failed with exit code 2:\nNot a VST3 module: /x" },
        { ChildProcessRunner::Result::success ("no document", 0), "The scanner program ended without an answer\nOutput:\nno document" },
        { ChildProcessRunner::Result::success ("", 0), "The scanner program ended without an answer\nOutput:\n" },
        { ChildProcessRunner::Result::success ("x<?xml version=\"1.0\"?><plugins><PLUG", 0),
          "Failed to parse output:\n<?xml version=\"1.0\"?><plugins><PLUG" },
    };

    for (const auto& c : cases)
    {
        const auto result = judge (c.run);
        EXPECT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::failed);
        EXPECT_EQ (result.getMessage(), c.message);
        // No failed result keeps a partial list, even when the output held the start of a
        // document.
        EXPECT_TRUE (result.getDescriptions().empty());
        EXPECT_GE (result.getDuration().inMilliseconds(), 0);
    }
}

TEST (ScannerChildAnswer, EmptyDocumentIsAnEmptyScan)
{
    // A well-formed plugins root with no children is still a successful scan, unlike output with
    // no declaration at all.
    const auto result = judge (ChildProcessRunner::Result::success ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<plugins/>\n\n", 0));

    EXPECT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::scanned);
    EXPECT_TRUE (result.getDescriptions().empty());
}

TEST (ScannedPluginInfo, ConvertsToAPlainVST3Description)
{
    // These are the fields a scan reports. The result must be a VST3 description with its times,
    // channel counts, deprecatedUid and hasSharedContainer left at their defaults.
    zarvo::ScannedPluginInfo info;
    info.file = "/a/b.vst3";
    info.name = "N";
    info.description = "D";
    info.uniqueId = 42;
    info.version = "1.0";
    info.manufacturer = "M";
    info.isInstrument = true;
    info.category = "Instrument|Synth";

    const auto description = info.toPluginDescription();
    EXPECT_EQ (description.fileOrIdentifier, "/a/b.vst3");
    EXPECT_EQ (description.name, "N");
    EXPECT_EQ (description.descriptiveName, "D");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.uniqueId, 42);
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.version, "1.0");
    EXPECT_EQ (description.manufacturerName, "M");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_EQ (description.lastFileModTime, juce::Time());
    EXPECT_EQ (description.lastInfoUpdateTime, juce::Time());
    EXPECT_EQ (description.deprecatedUid, 0);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 0);
    EXPECT_FALSE (description.hasSharedContainer);
}

namespace
{
// Encodes the UTF-8 bytes of text as hex digits with no separators, which is the form in which the
// helper child takes its pieces.
juce::String hexOf (const juce::String& text)
{
    return juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), 0);
}
} // namespace

// Answers that once hung the window program for good, overflowed its stack or made it read
// past a buffer. Each comes from a real child and is an error of its own file.
TEST (ScannerChildAnswer, HostileAnswersAreErrorsOfTheirFile)
{
    // Every hostile answer starts with a valid declaration, so each failure has to come from what
    // follows it.
    const auto header = hexOf ("<?xml version=\"1.0\"?>");

    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::String expected;
    };

    // Where a hex piece is followed by a count, the child repeats it that many times, so the
    // nested case sends 300000 opening tags. Each expected text is only a prefix of the message.
    // The reason is named in parentheses when the parser has one, such as the depth limit of 8 or
    // a document type, and the evidence follows the colon.
    const Case cases[] = {
        { "processing instruction before text", { "hex", header + hexOf ("<plugins><?x?>b</plugins>") },
          "Failed to parse output (processing instruction inside an element):\n" },
        { "elements nested 300,000 deep", { "hex", header, hexOf ("<a>"), "300000" },
          "Failed to parse output (nested deeper than 8 levels):\n" },
        { "bytes that are not UTF-8", { "hex", "733c3f786d6c6c3e80ffffff3eff3e3e" }, "Failed to parse output:\n<?xmll>" },
        { "entities of a document type", { "hex", header + hexOf ("<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><plugins>&a;</plugins>") },
          "Failed to parse output (document type declarations are not read):\n" },
        { "a character reference to nothing", { "hex", header + hexOf ("<plugins><PLUGIN name=\"&#xD800;\"/></plugins>") },
          "Failed to parse output:\n" },
        // An unknown entity that swallowed the next tag hid a processing instruction, or real depth.
        { "an unknown entity before a processing instruction", { "hex", header + hexOf ("<plugins>&</;<?x?>b</plugins>") },
          "Failed to parse output:\n<?xml version=\"1.0\"?><plugins>&</;<?x?>b</plugins>" },
        { "an unknown entity 30,000 times", { "hex", header + hexOf ("<plugins>"), hexOf ("<a>&</a;"), "30000" },
          "Failed to parse output:\n<?xml version=\"1.0\"?><plugins><a>&</a;" },
    };

    for (const auto& c : cases)
    {
        // ChildProcessRunner::run takes its arguments as a vector, so the StringArray is copied
        // into one.
        const std::vector<juce::String> args (c.args.begin(), c.args.end());
        const auto run = ChildProcessRunner::run (ZARVO_TEST_CHILD, args, [] { return false; },
                                                  ChildProcessRunner::discardStandardError, {});
        // The child must have launched, so any failure below comes from the judge and not from the
        // runner.
        ASSERT_EQ (run.status, ChildProcessRunner::Result::ran) << c.name;

        const auto result = judge (run);
        const auto& message = result.getMessage();

        EXPECT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::failed) << c.name;
        EXPECT_TRUE (message.startsWith (c.expected)) << c.name << ": " << message.substring (0, 200);
        // The message must stay valid UTF-8 even when the child wrote bytes that are not.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (message.toRawUTF8(), (int) message.getNumBytesAsUTF8())) << c.name;
        // The evidence is bounded by OutsideText::defaultHeadLength, and the 200 extra characters
        // leave room for the reason and the line breaks. Because of this, the 300000-deep case
        // cannot copy its whole output into the message.
        EXPECT_LE (message.length(), zarvo::OutsideText::defaultHeadLength + 200) << c.name;
    }
}

TEST (ScannerChildAnswer, OneJudgeForBothFormats)
{
    for (const auto format : { zarvo::PluginFormat::Type::VST3, zarvo::PluginFormat::Type::CLAP })
    {
        // Rewrites the format attribute so each answer names the format it is judged as.
        const auto answer = document.replace ("format=\"VST3\"", "format=\"" + zarvo::PluginFormat::toString (format) + "\"");
        const auto result = ScannerChildAnswer::judgeRun (format, scanned, ChildProcessRunner::Result::success (answer, 0),
                                                          juce::Time::getCurrentTime());
        ASSERT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::scanned);
        ASSERT_EQ (result.getDescriptions().size(), 3u);

        for (const auto& description : result.getDescriptions())
        {
            EXPECT_EQ (description.pluginFormatName, zarvo::PluginFormat::toString (format));
            // Both formats take the file from the scanned path and not from the answer.
            EXPECT_EQ (description.fileOrIdentifier, scanned.getFullPathName());
        }

        const auto crashed = ScannerChildAnswer::judgeRun (format, scanned, ChildProcessRunner::Result::success ("", 139),
                                                           juce::Time::getCurrentTime());
        // The wording for an exit code is the same for either format.
        EXPECT_EQ (crashed.getMessage(), "Scan failed with exit code 139: killed by signal 11 (SIGSEGV)\n");
    }

    // Exit codes that are no signal say nothing more.
    for (const auto code : { 1, 2, 128, 128 + 65, 259, -1 })
        EXPECT_TRUE (ScannerChildAnswer::describeExitCode (code).isEmpty()) << code;
}

// A plug-in once put a name of a megabyte into the list.
TEST (ScannerChildAnswer, TextsOfAPluginAreBounded)
{
    // The log line below shows this limit is 512. descriptiveName is sent with 600 characters,
    // manufacturer with 513, version with exactly 512 and category with 1024.
    const auto limit = ScannerChildAnswer::maximumFieldLength;
    const auto head = hexOf ("<?xml version=\"1.0\"?><plugins><PLUGIN name=\"");
    const auto tail = hexOf ("\" descriptiveName=\"" + juce::String::repeatedString ("d", limit + 88)
                             + "\" manufacturer=\"" + juce::String::repeatedString ("m", limit + 1)
                             + "\" version=\"" + juce::String::repeatedString ("v", limit)
                             + "\" category=\"" + juce::String::repeatedString ("c", 2 * limit) + "\"/></plugins>");
    // The name is a single n repeated 1048576 times between the hex head and tail, so the child
    // writes an attribute a megabyte long.
    const std::vector<juce::String> args { "hex", head, hexOf ("n"), "1048576", tail };

    // Captures the log lines written while the run is judged, so the cut notices can be counted.
    const zarvo::test::LogCapture log;
    const auto run = ChildProcessRunner::run (ZARVO_TEST_CHILD, args, [] { return false; },
                                              ChildProcessRunner::discardStandardError, {});
    ASSERT_EQ (run.status, ChildProcessRunner::Result::ran);

    const auto result = judge (run);
    // A cut text does not fail the scan, and the plug-in stays in the list.
    ASSERT_EQ (result.getStatus(), (int32_t) FileScanResult::Status::scanned) << result.getMessage().substring (0, 200);
    const auto descriptions = result.getDescriptions();
    ASSERT_EQ (descriptions.size(), 1u);

    const auto& description = descriptions.front();
    EXPECT_EQ (description.name, juce::String::repeatedString ("n", limit));
    EXPECT_EQ (description.descriptiveName, juce::String::repeatedString ("d", limit));
    EXPECT_EQ (description.manufacturerName, juce::String::repeatedString ("m", limit));
    EXPECT_EQ (description.version, juce::String::repeatedString ("v", limit));
    EXPECT_EQ (description.category, juce::String::repeatedString ("c", limit));

    // One line for each text that was cut, none for the one that fitted.
    EXPECT_EQ (log.countContaining ("VSTScanner: Cut the "), 4) << log.getLines().joinIntoString ("\n").substring (0, 2000);
    // Each notice names the text, the scanned file and both lengths, here from 1048576 down to 512
    // for the name.
    EXPECT_EQ (log.countContaining ("Cut the name of a plug-in in " + scanned.getFullPathName() + " from 1048576 to 512 characters"), 1);
    // The version had exactly 512 characters, so it was left whole and logged nothing.
    EXPECT_EQ (log.countContaining ("Cut the version"), 0);
}
