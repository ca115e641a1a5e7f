/*
 * Checks PluginFormat's static helpers: converting each format type to its name and back, the
 * fixed list of formats that can be scanned, and the default folders searched for each format. The
 * CLAP test sets or unsets the CLAP_PATH environment variable for each case and restores the value
 * it found at the start, so later tests see the same environment.
 */
#include "zarvo/data/PluginFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using zarvo::PluginFormat;
using Type = PluginFormat::Type;

TEST (PluginFormat, NamesRoundTripForEveryFormat)
{
    // Each pair is checked in both directions, so a name that converts to a type must convert back
    // to exactly the same text.
    const std::pair<Type, const char*> cases[] = {
        { Type::AAX, "AAX" }, { Type::AudioUnit, "AudioUnit" }, { Type::CLAP, "CLAP" },
        { Type::Kontakt, "Kontakt" }, { Type::VST3, "VST3" },
    };

    for (auto [type, name] : cases)
    {
        EXPECT_EQ (PluginFormat::toString (type), name);
        EXPECT_EQ (PluginFormat::fromString (name), type);
    }

    // Values just outside the five enumerators, 5 and -1, must give an empty name rather than the
    // name of any format.
    EXPECT_TRUE (PluginFormat::toString (static_cast<Type> (5)).isEmpty());
    EXPECT_TRUE (PluginFormat::toString (static_cast<Type> (-1)).isEmpty());
}

#if ! JUCE_DEBUG
// Compiled only when JUCE_DEBUG is off. Each text differs from a known name by case, by a leading
// space, by being empty or by naming another format, and none of them may match.
TEST (PluginFormat, UnknownNamesGiveNoValue)
{
    for (auto* text : { "vst3", " VST3", "", "Vst3", "LV2" })
        EXPECT_FALSE (PluginFormat::fromString (text).has_value()) << text;
}
#endif

TEST (PluginFormat, ScannableTypesAreFixedAndOrdered)
{
    const auto first = PluginFormat::getScannableTypes();
    const auto second = PluginFormat::getScannableTypes();

    ASSERT_EQ (first.size(), 3u);
    EXPECT_EQ (first[0], Type::CLAP);
    EXPECT_EQ (first[1], Type::Kontakt);
    EXPECT_EQ (first[2], Type::VST3);
    // Equal data pointers show that both calls return one shared array rather than building a new
    // one each time.
    EXPECT_EQ (first.data(), second.data());
}

TEST (PluginFormat, DefaultSearchPathsFollowTheirRoles)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // AAX and AudioUnit get no default folders, while VST3 and Kontakt each get the folders listed
    // below.
    EXPECT_EQ (PluginFormat::getDefaultSearchPaths (Type::AAX).getNumPaths(), 0);
    EXPECT_EQ (PluginFormat::getDefaultSearchPaths (Type::AudioUnit).getNumPaths(), 0);

    const auto vst3 = PluginFormat::getDefaultSearchPaths (Type::VST3);
    ASSERT_EQ (vst3.getNumPaths(), 3);
    EXPECT_EQ (vst3[0], home.getChildFile (".vst3"));   // per-user first
    EXPECT_EQ (vst3[1], juce::File ("/usr/lib/vst3"));
    EXPECT_EQ (vst3[2], juce::File ("/usr/local/lib/vst3"));

    const auto kontakt = PluginFormat::getDefaultSearchPaths (Type::Kontakt);
    ASSERT_EQ (kontakt.getNumPaths(), 1);
    EXPECT_EQ (kontakt[0], juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory));
}

TEST (PluginFormat, ClapFoldersStartWithThoseOfClapPath)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto* saved = std::getenv ("CLAP_PATH");
    // The value is copied into a string because the pointer from getenv may not stay valid once
    // setenv or unsetenv runs.
    const std::string savedValue = saved != nullptr ? saved : "";

    struct Case { const char* value; std::vector<juce::File> first; };
    // Unset and empty values both add nothing. Otherwise each colon-separated absolute path comes
    // first, in the order given, and empty or relative parts are dropped, so
    // "::relative/clap:/opt/c:" leaves only /opt/c.
    const Case cases[] = {
        { nullptr, {} },
        { "", {} },
        { "/opt/a/clap:/opt/b", { juce::File ("/opt/a/clap"), juce::File ("/opt/b") } },
        { "::relative/clap:/opt/c:", { juce::File ("/opt/c") } },
    };

    for (const auto& c : cases)
    {
        if (c.value == nullptr)
            ::unsetenv ("CLAP_PATH");
        else
            ::setenv ("CLAP_PATH", c.value, 1);

        std::vector<juce::File> expected (c.first);
        // The system-wide folders before the per-user one.
        expected.insert (expected.end(), { juce::File ("/usr/lib/clap"), juce::File ("/usr/local/lib/clap"), home.getChildFile (".clap") });

        const auto clap = PluginFormat::getDefaultSearchPaths (Type::CLAP);
        ASSERT_EQ (clap.getNumPaths(), (int) expected.size()) << (c.value != nullptr ? c.value : "(unset)");

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (clap[(int) i], expected[i]) << i;
    }

    if (saved != nullptr)
        ::setenv ("CLAP_PATH", savedValue.c_str(), 1);
    else
        ::unsetenv ("CLAP_PATH");
}
