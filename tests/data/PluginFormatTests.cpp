#include "zarvo/data/PluginFormat.h"

#include <gtest/gtest.h>

using zarvo::PluginFormat;
using Type = PluginFormat::Type;

TEST (PluginFormat, NamesRoundTripForEveryFormat)
{
    const std::pair<Type, const char*> cases[] = {
        { Type::AAX, "AAX" }, { Type::AudioUnit, "AudioUnit" }, { Type::CLAP, "CLAP" },
        { Type::Kontakt, "Kontakt" }, { Type::VST3, "VST3" },
    };

    for (auto [type, name] : cases)
    {
        EXPECT_EQ (PluginFormat::toString (type), name);
        EXPECT_EQ (PluginFormat::fromString (name), type);
    }

    EXPECT_TRUE (PluginFormat::toString (static_cast<Type> (5)).isEmpty());
    EXPECT_TRUE (PluginFormat::toString (static_cast<Type> (-1)).isEmpty());
}

#if ! JUCE_DEBUG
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
    EXPECT_EQ (first.data(), second.data());
}

TEST (PluginFormat, DefaultSearchPathsFollowTheirRoles)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    EXPECT_EQ (PluginFormat::getDefaultSearchPaths (Type::AAX).getNumPaths(), 0);
    EXPECT_EQ (PluginFormat::getDefaultSearchPaths (Type::AudioUnit).getNumPaths(), 0);

    const auto vst3 = PluginFormat::getDefaultSearchPaths (Type::VST3);
    ASSERT_EQ (vst3.getNumPaths(), 2);
    EXPECT_EQ (vst3[0], home.getChildFile (".vst3"));   // per-user first
    EXPECT_EQ (vst3[1], juce::File ("/usr/lib/vst3"));

    const auto clap = PluginFormat::getDefaultSearchPaths (Type::CLAP);
    ASSERT_EQ (clap.getNumPaths(), 2);
    EXPECT_EQ (clap[0], juce::File ("/usr/lib/clap"));  // system-wide first
    EXPECT_EQ (clap[1], home.getChildFile (".clap"));

    const auto kontakt = PluginFormat::getDefaultSearchPaths (Type::Kontakt);
    ASSERT_EQ (kontakt.getNumPaths(), 1);
    EXPECT_EQ (kontakt[0], juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory));
}
