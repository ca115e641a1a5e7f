// The settings file's own save: JUCE's layout, read back by JUCE's reader to the same values,
// without parsing the plug-in list again.

#include "support/TemporaryFolder.h"

#include "zarvo/data/PluginListText.h"
#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Each plug-in's name holds &, quotes and angle brackets, which XML has to escape, and n makes its
// id, version and path unique; for n = 2 the name is Plug & "Play" <2> and the id is 1002.
std::vector<PluginInformation> makePlugins (int count)
{
    std::vector<PluginInformation> plugins;

    for (int n = 0; n < count; ++n)
    {
        juce::PluginDescription d;
        d.name = "Plug & \"Play\" <" + juce::String (n) + ">";
        d.pluginFormatName = "VST3";
        d.manufacturerName = "Acme";
        d.uniqueId = 1000 + n;
        d.version = "1.0." + juce::String (n);
        d.fileOrIdentifier = "/opt/vst3/P" + juce::String (n) + ".vst3";
        plugins.emplace_back (d);
    }

    return plugins;
}

/** The values of a settings file as JUCE's own reader gives them. */
juce::StringPairArray readWithJuce (const juce::File& folder)
{
    // Reads with the same options the program uses, so it opens the same file in the same format
    // that Settings saves.
    juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder));
    return file.getAllProperties();
}
} // namespace

TEST (SettingsSave, JucesLayoutAndValuesWithTheListWrittenAsItIs)
{
    // A newline, a tab and XML's special characters check how an ordinary value is escaped.
    const juce::String oddText = "a & b < \"c\" >\nnext\tline";
    // An element that is never closed, so the text is not well-formed XML.
    const juce::String brokenList = "<Plugins version=\"1\"><PluginInformation>";

    // One pass with a list written by PluginListText and one with the broken list.
    for (const auto& listText : { PluginListText::write (makePlugins (3)), brokenList })
    {
        TemporaryFolder ours, juces;

        // Both folders get the same changes; ours is saved through Settings and juces through
        // JUCE's own save, so their read-back values can be compared.
        for (auto* folder : { &ours, &juces })
        {
            juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder->getFolder()));
            Settings settings (file);
            settings.setPluginListXmlText (listText);
            settings.setConfigXml (*Config().toXml());
            file.setValue ("odd", oddText);
            settings.setHttpTimeoutMs (1234);

            if (folder == &ours)
                ASSERT_TRUE (settings.saveIfNeeded());
            else
                ASSERT_TRUE (file.save());

            // Either way of saving must leave no change waiting to be saved.
            EXPECT_FALSE (file.needsToBeSaved());
        }

        const auto oursRead = readWithJuce (ours.getFolder());
        const auto jucesRead = readWithJuce (juces.getFolder());
        // Whichever way the file was saved, JUCE's reader gives the same values.
        EXPECT_EQ (oursRead, jucesRead);
        EXPECT_EQ (oursRead["odd"], oddText);
        EXPECT_EQ (oursRead["httpTimeoutMs"], "1234");

        const auto text = ours / "Plivenna.settings";
        const auto stored = text.loadFileAsString();

        if (listText == brokenList)
        {
            // Not well formed: kept as the value's text, exactly.
            EXPECT_EQ (oursRead["pluginList"], brokenList);
        }
        else
        {
            // A well-formed list is stored as an element inside its value, and its text appears in
            // the file just as it was written.
            EXPECT_TRUE (stored.contains ("<VALUE name=\"pluginList\">")) << stored;
            EXPECT_TRUE (stored.contains (listText));
            // Reading the list back shows that the third name, with its special characters, came
            // through unchanged.
            const auto read = PluginListText::read (oursRead["pluginList"]);
            ASSERT_TRUE (read.has_value());
            ASSERT_EQ (read->plugins.size(), 3u);
            EXPECT_EQ (read->plugins[2].getDescription().name, "Plug & \"Play\" <2>");
        }

        // The file passes the checks that a start makes before JUCE reads it.
        EXPECT_EQ (Settings::checkFile (text), "");
    }
}

TEST (SettingsSave, AnUnwrittenChangeIsWrittenWhenTheSettingsGo)
{
    TemporaryFolder folder;

    {
        juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
        Settings settings (file);
        settings.setScanTimeoutMs (4321);
        // Runs the message loop for 50 ms; the file must still not exist, so the change has not
        // been written yet.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_FALSE ((folder / "Plivenna.settings").existsAsFile());
    }

    // Once the settings and the file have left the scope, the value is on disk.
    EXPECT_EQ (readWithJuce (folder.getFolder())["scanTimeoutMs"], "4321");
}
