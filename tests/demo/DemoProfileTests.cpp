#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/data/UnreadableFiles.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <sys/wait.h>

using zarvo::test::TemporaryFolder;

namespace
{
const juce::String buildFolder { ZARVO_DEMO_BUILD_FOLDER };
const juce::String vst3Path { buildFolder + "/tests/fixtures/juceplugins;" + buildFolder + "/fixtures/vst3" };
const juce::String clapPath { buildFolder + "/tests/fixtures/clap/modules" };

struct StepRun
{
    int exitCode = -1;
    juce::String errors;
};

/** Runs the demo script's profile step on the profile, as the demo does. */
StepRun runProfileStep (const juce::File& profile, const TemporaryFolder& scratch)
{
    const auto errors = scratch / "step-errors.txt";
    const auto command = "bash '" ZARVO_DEMO_PROFILE_SCRIPT "' '" + buildFolder + "' '" + profile.getFullPathName()
                         + "' 2>'" + errors.getFullPathName() + "'";
    const auto status = std::system (command.toRawUTF8());

    StepRun run;
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.errors = errors.loadFileAsString();
    return run;
}

juce::File settingsFolderOf (const juce::File& profile)    { return profile.getChildFile (".config/Plivenna"); }
juce::File settingsFileOf (const juce::File& profile)      { return settingsFolderOf (profile).getChildFile ("Plivenna.settings"); }

/** The values as the window program reads them at its start; empty when it would not. */
std::optional<juce::StringPairArray> valuesAsTheProgramReadsThem (const juce::File& file)
{
    if (zarvo::Settings::checkFile (file).isNotEmpty())
        return std::nullopt;

    juce::PropertiesFile properties (file, zarvo::StoredInformation::getPropertiesFileOptions (file.getParentDirectory()));
    return properties.getAllProperties();
}

/** The values that a settings file with this text holds for the window program. */
juce::StringPairArray valuesOfText (const juce::String& text)
{
    TemporaryFolder folder;
    const auto file = folder / "Plivenna.settings";
    file.replaceWithText (text, false, false, "\n");
    return valuesAsTheProgramReadsThem (file).value_or (juce::StringPairArray());
}

/** Settings that Plivenna wrote after it had set the demo's aside: no local development, but
    values of the user's that must stay (a stored list, text that needs escaping). */
const juce::String settingsWithoutLocalDevelopment = R"(<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="pluginList">
    <PLUGINS version="3"><PLUGIN uid="41635631" name="Space &amp; Verb &#233;"/></PLUGINS>
  </VALUE>
  <VALUE name="uiScaleFactor" val="1.5"/>
  <VALUE name="localDevelopment" val="0"/>
  <VALUE name="pluginListHeaderLayout" val="&lt;a b=&quot;1&quot;&gt; &amp;&#10;second line"/>
  <VALUE name="lastPluginScanPath_VST3" val="/opt/mine;/home/user/.vst3"/>
</PROPERTIES>
)";

juce::StringPairArray withValue (juce::StringPairArray values, const juce::String& key, const juce::String& value)
{
    values.set (key, value);
    return values;
}
} // namespace

// After Plivenna had set the demo profile's settings aside as unreadable, the demo started
// without local development on its login screen for good.
TEST (DemoProfile, EveryStartOffersLocalDevelopmentAndKeepsTheOtherValues)
{
    const auto fresh = [] { juce::StringPairArray v (false);
                            v.set ("localDevelopmentAvailable", "1");
                            v.set ("localDevelopment", "1");
                            v.set ("lastPluginScanPath_VST3", vst3Path);
                            v.set ("lastPluginScanPath_CLAP", clapPath);
                            return v; }();

    const auto keptValues = valuesOfText (settingsWithoutLocalDevelopment);
    ASSERT_EQ (keptValues.size(), 5) << keptValues.getDescription();
    const auto notAvailable = settingsWithoutLocalDevelopment.replace ("<VALUE name=\"uiScaleFactor\"",
                                                                       "<VALUE name=\"localDevelopmentAvailable\" val=\"0\"/>\n  <VALUE name=\"uiScaleFactor\"");

    const struct
    {
        const char* what;
        std::optional<juce::String> settings;
        juce::StringPairArray expected;
    } cases[] = {
        { "a fresh profile", std::nullopt, fresh },
        { "new settings after the old were set aside", settingsWithoutLocalDevelopment,
          withValue (keptValues, "localDevelopmentAvailable", "1") },
        { "local development turned off by hand", notAvailable,
          withValue (keptValues, "localDevelopmentAvailable", "1") },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder scratch;
        const auto profile = scratch / "profile";
        const auto file = settingsFileOf (profile);
        juce::Array<juce::File> setAsideEarlier;

        if (c.settings.has_value())
        {
            ASSERT_TRUE (settingsFolderOf (profile).createDirectory().wasOk());
            ASSERT_TRUE (file.replaceWithText (*c.settings, false, false, "\n"));
            const auto aside = zarvo::UnreadableFiles::getNextName (file);
            ASSERT_TRUE (aside.replaceWithText ("<PROPERTIES><VALUE name=\"pluginList\">cut sh"));
            setAsideEarlier.add (aside);
        }

        const auto run = runProfileStep (profile, scratch);
        EXPECT_EQ (run.exitCode, 0) << c.what << ": " << run.errors;
        EXPECT_TRUE (run.errors.isEmpty()) << c.what << ": " << run.errors;

        const auto values = valuesAsTheProgramReadsThem (file);
        ASSERT_TRUE (values.has_value()) << c.what;
        EXPECT_EQ (*values, c.expected) << c.what << ": " << values->getDescription();
        EXPECT_EQ (zarvo::UnreadableFiles::findKept (file), setAsideEarlier) << c.what;

        // The next start finds nothing to do and leaves the file as it is.
        const auto before = file.loadFileAsString();
        const auto modified = file.getLastModificationTime();
        EXPECT_EQ (runProfileStep (profile, scratch).exitCode, 0) << c.what;
        EXPECT_EQ (file.loadFileAsString(), before) << c.what;
        EXPECT_EQ (file.getLastModificationTime(), modified) << c.what;
    }
}

// A file that Plivenna cannot read would be set aside at its start, which would then start
// without local development: the step keeps it aside itself, byte for byte, and says so.
TEST (DemoProfile, SettingsThatCannotBeReadAreKeptAsideAndTheDemoStartsAfresh)
{
    TemporaryFolder scratch;
    const auto profile = scratch / "profile";
    const auto file = settingsFileOf (profile);
    ASSERT_TRUE (settingsFolderOf (profile).createDirectory().wasOk());

    const juce::String unreadable { "<PROPERTIES><VALUE name=\"localDevelopmentAvailable\" val=\"1\"/><VALUE name=\"x\" val=\"cut" };
    ASSERT_TRUE (file.replaceWithText (unreadable, false, false, "\n"));

    const auto run = runProfileStep (profile, scratch);
    EXPECT_EQ (run.exitCode, 0) << run.errors;

    const auto kept = zarvo::UnreadableFiles::findKept (file);
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), unreadable);
    EXPECT_TRUE (run.errors.contains ("could not be read") && run.errors.contains (kept[0].getFullPathName())) << run.errors;

    const auto values = valuesAsTheProgramReadsThem (file);
    ASSERT_TRUE (values.has_value());
    EXPECT_EQ (values->getValue ("localDevelopmentAvailable", {}), "1");
    EXPECT_EQ (values->getValue ("localDevelopment", {}), "1");
    EXPECT_EQ (values->getValue ("lastPluginScanPath_CLAP", {}), clapPath);
}
