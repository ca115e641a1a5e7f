/*
 * Tests that getFileNameFromPath returns the last path segment and that prettyPrintJson lays JSON
 * out with two-space indents per nesting level. Each table pairs an input with the exact expected
 * text and is checked in a loop that prints the failing input. Two further tests check non-ASCII
 * text and that printed JSON parses back to the same value.
 */
#include "zarvo/web/TextUtilities.h"

#include <gtest/gtest.h>

using zarvo::getFileNameFromPath;
using zarvo::prettyPrintJson;

TEST (TextUtilities, FileNameFromPath)
{
    // A UNC path comes back whole and a trailing backslash gives an empty name, so callers cannot
    // count on a non-empty result.
    const std::pair<const char*, const char*> cases[] = {
        { R"(C:\Program Files\Common Files\VST3\Synth.vst3)", "Synth.vst3" },
        { "/Library/Audio/Plug-Ins/VST3/Synth.vst3", "Synth.vst3" },
        { "C:/Plugins/Synth.clap", "Synth.clap" },
        { "Synth.vst3", "Synth.vst3" },
        { R"(\\server\share\Synth.vst3)", R"(\\server\share\Synth.vst3)" },
        { R"(C:\Plugins\)", "" },
        { R"(d:\a/b\Synth.vst3)", "Synth.vst3" },      // drive paths split at backslashes only
        { R"(x C:\Plugins\Synth.vst3)", R"(x C:\Plugins\Synth.vst3)" }, // the drive must start the text
        { "", "" },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (getFileNameFromPath (juce::String::fromUTF8 (path)), juce::String::fromUTF8 (expected)) << path;
}

TEST (TextUtilities, FileNameFromPathKeepsNonAsciiNames)
{
    EXPECT_EQ (getFileNameFromPath (juce::String::fromUTF8 ("/home/me/Plug-ins/Gro\xc3\x9f \xe9\x9f\xb3.clap")),
               juce::String::fromUTF8 ("Gro\xc3\x9f \xe9\x9f\xb3.clap"));
}

TEST (TextUtilities, PrettyPrintJson)
{
    // Whitespace outside strings is dropped except tabs, "[]" gets an indented empty line, and
    // escaped quotes or backslashes do not end a string.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"a":1,"b":"x"})", "{\n  \"a\": 1,\n  \"b\": \"x\"\n}" },
        { R"({"a":[1,[2]]})", "{\n  \"a\": [\n    1,\n    [\n      2\n    ]\n  ]\n}" },
        { R"({ "a" :  "b c, d: {e}" })", "{\n  \"a\": \"b c, d: {e}\"\n}" },
        { R"(["x\"",1])", "[\n  \"x\\\"\",\n  1\n]" },
        { R"(["x\\",1])", "[\n  \"x\\\\\",\n  1\n]" },
        { "[]", "[\n  \n]" },
        { "{\r\n\t\"a\": 1\n}", "{\n  \t\"a\": 1\n}" },
        { "]]", "\n]\n]" },
        { "not json", "notjson" },
        { "", "" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (prettyPrintJson (input), juce::String (expected)) << input;
}

TEST (TextUtilities, PrettyPrintJsonKeepsNonAsciiText)
{
    const auto input = juce::String::fromUTF8 ("{\"n\":\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac\"}");
    EXPECT_EQ (prettyPrintJson (input), juce::String::fromUTF8 ("{\n  \"n\": \"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac\"\n}"));
}

TEST (TextUtilities, PrettyPrintedJsonParsesToTheSameValue)
{
    // Commas, colons and escaped quotes inside a string value must not be read as structure.
    const juce::String input { R"({"status":"ok","products":[{"uid":"ff","name":"A, B: \"C\"","v":1.5}],"brands":{}})" };
    const auto printed = prettyPrintJson (input);

    juce::var original, reparsed;
    ASSERT_TRUE (juce::JSON::parse (input, original).wasOk());
    ASSERT_TRUE (juce::JSON::parse (printed, reparsed).wasOk()) << printed;
    // Comparing the serialised parses checks that the values are equal whatever their layout.
    EXPECT_EQ (juce::JSON::toString (original), juce::JSON::toString (reparsed));
}
