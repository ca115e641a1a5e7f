/*
 * Checks Settings over a properties file in a temporary folder: where the file lives, what each
 * getter gives when nothing is stored, the text each setter writes and how stored text is read
 * back, how numbers from the file are held to ranges, and which writes raise change messages. Each
 * test gets a fresh fixture in which Settings wraps the file and a ChangeCounter counts Settings'
 * change messages. Messages arrive only when pumped, so counts are read through takeChanges.
 */
#include "DataTestHelpers.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Members are built in declaration order, and that order is needed: JUCE is initialised first, the
// folder exists before the file's options are made from it, and Settings and its counter follow
// the file they use.
class SettingsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    juce::PropertiesFile file { StoredInformation::getPropertiesFileOptions (folder.getFolder()) };
    Settings settings { file };
    ChangeCounter changes { settings };

    // Delivers pending messages first, then returns the count and resets it to zero, so each check
    // sees only the changes since the previous call.
    int takeChanges()
    {
        pumpMessages();
        return std::exchange (changes.count, 0);
    }
};
} // namespace

TEST_F (SettingsTest, FileLivesInTheDataFolder)
{
    // The settings file sits directly in the data folder handed to the options, under the name
    // "Plivenna.settings".
    EXPECT_EQ (settings.getSettingsFile(), folder / "Plivenna.settings");
    EXPECT_EQ (StoredInformation::getDefaultDataFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Plivenna"));
}

TEST_F (SettingsTest, Defaults)
{
    // With no key stored, every XML getter gives null rather than an empty element.
    EXPECT_EQ (settings.getPluginListXml(), nullptr);
    EXPECT_EQ (settings.getBrandListXml(), nullptr);
    EXPECT_EQ (settings.getConfigXml(), nullptr);
    EXPECT_EQ (settings.getCreateEntryDefaultsXml(), nullptr);
    EXPECT_EQ (settings.getUiScaleFactor(), 1.0);
    EXPECT_FALSE (settings.isLocalDevelopmentAvailable());
    EXPECT_FALSE (settings.isLocalDevelopment());
    EXPECT_EQ (settings.getPluginListHeaderLayout(), "");
    EXPECT_EQ (settings.getPluginFormatFilter(), "");
    EXPECT_FALSE (settings.isHttpLogging());
    EXPECT_EQ (settings.getScanTimeoutMs(), 10000);
    EXPECT_EQ (settings.getHttpTimeoutMs(), 120000);
    EXPECT_TRUE (settings.getAskToLeaveZarvoWebsite());
    // A missing scan path key falls back to that format's default search paths.
    EXPECT_EQ (settings.getLastPluginScanPathVst3().toString(), PluginFormat::getDefaultSearchPaths (PluginFormat::Type::VST3).toString());
    EXPECT_EQ (settings.getLastPluginScanPathClap().toString(), PluginFormat::getDefaultSearchPaths (PluginFormat::Type::CLAP).toString());
    EXPECT_EQ (settings.getLastPluginScanPathKontakt().toString(), PluginFormat::getDefaultSearchPaths (PluginFormat::Type::Kontakt).toString());
}

TEST_F (SettingsTest, StoredForms)
{
    // Given and read-back scales: 3.0 comes back as 2.0, 0.5 as 1.0, and 1.25 is kept.
    const struct { double given, stored; } scales[] = { { 3.0, 2.0 }, { 0.5, 1.0 }, { 1.25, 1.25 } };
    for (const auto& s : scales)
    {
        settings.setUiScaleFactor (s.given);
        EXPECT_EQ (settings.getUiScaleFactor(), s.stored);
    }

    // Stored booleans are read as numbers, with any nonzero value true, so the word "true" reads
    // false while "2" reads true.
    const struct { const char* text; bool value; } bools[] = { { "true", false }, { "1", true }, { "0", false }, { "2", true } };
    for (const auto& b : bools)
    {
        file.setValue ("httpLogging", b.text);
        EXPECT_EQ (settings.isHttpLogging(), b.value) << b.text;
    }

    // Booleans are written as "1" or "0", which is the form the reader above accepts.
    settings.setLocalDevelopment (true);
    EXPECT_EQ (file.getValue ("localDevelopment"), "1");

    // Paths are split at ";" with the spaces around each one dropped, so "/one ; /two" gives two
    // entries.
    file.setValue ("lastPluginScanPath_VST3", "/one ; /two");
    const auto path = settings.getLastPluginScanPathVst3();
    ASSERT_EQ (path.getNumPaths(), 2);
    EXPECT_EQ (path[0], juce::File ("/one"));
    EXPECT_EQ (path[1], juce::File ("/two"));
    // An empty stored path gives zero paths, not the defaults that a missing key gives.
    file.setValue ("lastPluginScanPath_VST3", "");
    EXPECT_EQ (settings.getLastPluginScanPathVst3().getNumPaths(), 0);

    settings.setLastPluginScanPathClap (juce::FileSearchPath ("/c1;/c2"));
    EXPECT_EQ (file.getValue ("lastPluginScanPath_CLAP"), "/c1;/c2");

    // Text that does not parse as XML reads as null instead of failing.
    file.setValue ("config", "not xml at all");
    EXPECT_EQ (settings.getConfigXml(), nullptr);

    juce::XmlElement defaults ("CreateProductEntryDefaults");
    defaults.setAttribute ("os", "Windows");
    settings.setCreateEntryDefaultsXml (defaults);
    // The element is stored as one line with no XML declaration, and removing it deletes the key
    // instead of storing empty text.
    EXPECT_EQ (file.getValue ("createEntryDefaults"), R"(<CreateProductEntryDefaults os="Windows"/>)");
    settings.removeCreateEntryDefaults();
    EXPECT_FALSE (file.containsKey ("createEntryDefaults"));
}

TEST_F (SettingsTest, StoredNumbersAreHeldToTheRangesTheirPageOffers)
{
    // As a hand edit or another program may leave them.
    const struct { const char* key; const char* text; double read; } cases[] = {
        { "scanTimeoutMs", "0", 5000 },          { "scanTimeoutMs", "-5", 5000 },
        { "scanTimeoutMs", "250000", 30000 },    { "scanTimeoutMs", "12000", 12000 },
        { "scanTimeoutMs", "7500", 7500 },       { "scanTimeoutMs", "abc", 10000 },
        { "scanTimeoutMs", "12000abc", 10000 },  { "scanTimeoutMs", "NaN", 10000 },
        { "scanTimeoutMs", "", 10000 },          { "scanTimeoutMs", " 6000 ", 6000 },
        { "httpTimeoutMs", "250000", 200000 },   { "httpTimeoutMs", "1", 30000 },
        { "httpTimeoutMs", "inf", 120000 },      { "httpTimeoutMs", "1e400", 120000 },
        { "uiScaleFactor", "NaN", 1.0 },         { "uiScaleFactor", "nan", 1.0 },
        { "uiScaleFactor", "-inf", 1.0 },        { "uiScaleFactor", "3", 2.0 },
        { "uiScaleFactor", "0", 1.0 },           { "uiScaleFactor", "1.25", 1.25 },
        { "uiScaleFactor", "1,5", 1.0 },
    };

    // Each case writes raw text straight into the file and reads it back through the getter for
    // that key.
    for (const auto& c : cases)
    {
        file.setValue (c.key, c.text);
        // Chooses the getter from the key. Scan timeouts lie in 5000 to 30000, HTTP timeouts in
        // 30000 to 200000, and the scale tops out at 2.0. Text that is not a whole finite number,
        // such as "12000abc", "NaN", "inf", "1e400" or "1,5", gives the default. Surrounding
        // spaces are accepted.
        const auto read = juce::String (c.key) == "uiScaleFactor" ? settings.getUiScaleFactor()
                        : juce::String (c.key) == "scanTimeoutMs" ? (double) settings.getScanTimeoutMs()
                                                                  : (double) settings.getHttpTimeoutMs();
        EXPECT_EQ (read, c.read) << c.key << "=" << c.text;
    }

    // The setters store what the getters would give.
    settings.setScanTimeoutMs (-5);
    // -5 is stored as the clamped 5000, not as given.
    EXPECT_EQ (file.getValue ("scanTimeoutMs"), "5000");
    settings.setHttpTimeoutMs (250000);
    EXPECT_EQ (file.getValue ("httpTimeoutMs"), "200000");
    settings.setUiScaleFactor (std::nan (""));
    // A NaN scale is stored as the default 1.0.
    EXPECT_EQ (file.getValue ("uiScaleFactor"), "1.0");
}

TEST_F (SettingsTest, ChangeMessagesOnlyForNewValues)
{
    settings.setScanTimeoutMs (10000);       // the default, but not stored yet
    // Storing a value that equals the default is still a change, because the key was absent
    // before.
    EXPECT_EQ (takeChanges(), 1);
    settings.setScanTimeoutMs (10000);
    // Writing the value already stored sends no message.
    EXPECT_EQ (takeChanges(), 0);
    settings.setScanTimeoutMs (20000);
    EXPECT_EQ (takeChanges(), 1);
    EXPECT_EQ (settings.getScanTimeoutMs(), 20000);

    file.setValue ("windowSettings", "x");   // any key of the file
    // A write made straight on the file, bypassing Settings, still reaches Settings' listeners.
    EXPECT_EQ (takeChanges(), 1);
}
