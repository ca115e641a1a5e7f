// What the program keeps of a settings file, or of a stored list, that it cannot read: the
// bytes as they were, beside the settings, and one notice for the user.

#include "DataTestHelpers.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/data/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

class UnreadableSettingsTest : public ::testing::Test
{
protected:
    /** One start of the program on the folder: the notices it has for the user, after which
        the settings are saved as at quit. */
    juce::StringArray start()
    {
        juce::ApplicationProperties properties;
        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
        juce::StringArray notices;

        {
            StoredInformation stored (properties, folder.getFolder());
            pumpMessages();
            notices = stored.takeStartNotices();
            EXPECT_TRUE (stored.takeStartNotices().isEmpty()) << "told once";
            lastListSize = stored.getPluginList().size();
        }

        properties.closeFiles();
        return notices;
    }

    /** A settings file as a user's looks after a while: a list, search paths, a name that is
        not ASCII. */
    std::string makeGoodSettings()
    {
        PluginList list;

        for (int i = 1; i <= 8; ++i)
        {
            juce::PluginDescription description;
            description.name = juce::String::fromUTF8 ("Synth\xc3\xa9 ") + juce::String (i);
            description.pluginFormatName = "VST3";
            description.fileOrIdentifier = "/plugins/Synth" + juce::String (i) + ".vst3";
            description.uniqueId = i;
            description.version = "1.0";
            addScanned (list, { description });
        }

        {
            juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
            Settings settings (file);
            settings.setPluginListXmlText (list.toXmlText());
            settings.setLastPluginScanPathVst3 (juce::FileSearchPath ("/plugins;/more plugins"));
            settings.setScanTimeoutMs (20000);
            EXPECT_TRUE (file.save());
        }

        return readBytes (settingsFile());
    }

    juce::File settingsFile() const { return folder / "Plivenna.settings"; }

    juce::StringArray keptNames (const juce::String& pattern) const
    {
        juce::StringArray names;

        for (const auto& file : folder.getFolder().findChildFiles (juce::File::findFiles, false, pattern))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    int lastListSize = -1;
};
} // namespace

TEST_F (UnreadableSettingsTest, AFileCutShortIsKeptAsItWasNeverOverwrittenAndToldOnce)
{
    const auto good = makeGoodSettings();
    ASSERT_GT (good.size(), 1500u);

    // Cut short in its first line of settings. (JUCE writes the file in ASCII, so a cut further
    // on, such as at 60 %, is refused only by a full XML parse of the file.)
    const auto root = good.find ("<PROPERTIES");
    ASSERT_NE (root, std::string::npos) << good;
    const auto shortened = good.substr (0, root + 10);
    writeBytes (settingsFile(), shortened);

    LogCapture log;
    const auto notices = start();
    const auto kept = folder / "Plivenna.settings.unreadable";

    ASSERT_EQ (notices.size(), 1) << notices.joinIntoString ("\n");
    EXPECT_TRUE (notices[0].contains (kept.getFullPathName())) << notices[0];
    EXPECT_EQ (readBytes (kept), shortened);
    EXPECT_EQ (log.countContaining ("is not read"), 1);
    EXPECT_EQ (lastListSize, 0);

    // The program went on with fresh settings; the next start has nothing to tell, and the
    // kept file is as it was.
    EXPECT_TRUE (start().isEmpty());
    EXPECT_EQ (readBytes (kept), shortened);

    // A second unreadable file is kept beside the first, and so on: the newest five stay.
    std::vector<std::string> unreadable;

    for (int i = 2; i <= 8; ++i)
    {
        unreadable.push_back (good.substr (0, root + (size_t) i));
        writeBytes (settingsFile(), unreadable.back());
        const auto told = start();
        ASSERT_EQ (told.size(), 1);
        EXPECT_TRUE (told[0].contains ("Plivenna.settings.unreadable-" + juce::String (i))) << told[0];
    }

    EXPECT_EQ (keptNames ("Plivenna.settings.unreadable*"),
               juce::StringArray ({ "Plivenna.settings.unreadable-4", "Plivenna.settings.unreadable-5",
                                    "Plivenna.settings.unreadable-6", "Plivenna.settings.unreadable-7",
                                    "Plivenna.settings.unreadable-8" }));

    for (int i = 4; i <= 8; ++i)
        EXPECT_EQ (readBytes (folder / ("Plivenna.settings.unreadable-" + juce::String (i))), unreadable[(size_t) i - 2]) << i;
}

TEST_F (UnreadableSettingsTest, ASettingsPathThatIsNotAFileIsKeptAsideAndToldAtStart)
{
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
        const char* told;
    };

    const Case cases[] {
        { "a folder", [] (const juce::File& f) { return f.getChildFile ("inside").createDirectory().wasOk(); }, "it is a folder" },
        // Read as a file, a pipe would keep the start waiting for good.
        { "a pipe", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, "it is not a file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.make (settingsFile()));
        const auto kept = UnreadableFiles::getNextName (settingsFile());
        const auto notices = start();

        ASSERT_EQ (notices.size(), 1) << notices.joinIntoString ("\n");
        EXPECT_EQ (notices[0], "The settings file could not be read (" + juce::String (c.told) + "), so the program starts with "
                               "new settings. The file is kept unchanged as \"" + kept.getFullPathName() + "\".");
        EXPECT_TRUE (start().isEmpty());
        settingsFile().deleteFile();
    }

    EXPECT_TRUE ((folder / "Plivenna.settings.unreadable").getChildFile ("inside").isDirectory());
}

TEST_F (UnreadableSettingsTest, AStoredListThatCannotBeReadIsKeptAsideAndToldOnce)
{
    const juce::String entry = R"(<PluginInformation><PluginDescription name="A" format="VST3" uniqueId="1" version="1" file="/a"/></PluginInformation>)";

    const struct { const char* name; juce::String text; bool keptAside; } cases[] = {
        { "a version that is not a number", R"(<Plugins version="x">)" + entry + "</Plugins>", true },
        { "text that does not parse", "<Plugins version=\"1\">" + entry, true },
        { "not XML at all", "plug-ins", true },
        { "another element", R"(<Brands version="1"/>)", true },
        // The old schema, without a version, is dropped by design and stays until the list changes.
        { "the old schema", "<Plugins>" + entry + "</Plugins>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto& file : folder.getFolder().findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();

        {
            juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
            file.setValue ("pluginList", c.text);
            file.setValue ("scanTimeoutMs", 20000);
            ASSERT_TRUE (file.save());
        }

        LogCapture log;
        const auto notices = start();
        const auto kept = folder / "Plivenna.pluginList.unreadable";

        EXPECT_EQ (lastListSize, 0);
        EXPECT_EQ (kept.existsAsFile(), c.keptAside);
        EXPECT_EQ (notices.size(), c.keptAside ? 1 : 0) << notices.joinIntoString ("\n");

        // The settings are not written: the text stays there until the list changes.
        {
            juce::PropertiesFile after (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
            EXPECT_EQ (after.getValue ("pluginList"), c.text);
            EXPECT_EQ (after.getIntValue ("scanTimeoutMs"), 20000);
        }

        if (! c.keptAside)
            continue;

        EXPECT_EQ (readBytes (kept), c.text.toStdString());
        EXPECT_TRUE (notices[0].contains (kept.getFullPathName())) << notices[0];
        EXPECT_EQ (log.countContaining ("StoredInformation: the stored plug-in list is not read"), 1);

        // Kept once: the next start neither keeps it again nor tells again.
        EXPECT_TRUE (start().isEmpty());
        EXPECT_EQ (keptNames ("Plivenna.pluginList.unreadable*"), juce::StringArray ("Plivenna.pluginList.unreadable"));

        // Another broken text is kept beside it and told.
        {
            juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
            file.setValue ("pluginList", "still not a list");
            ASSERT_TRUE (file.save());
        }

        EXPECT_EQ (start().size(), 1);
        EXPECT_EQ (readBytes (folder / "Plivenna.pluginList.unreadable-2"), "still not a list");
    }
}

// A list held in a "val" attribute as a text of XML is what JUCE's properties file reads as
// that text, and parses as the list: the program reads it too, and leaves the file in its own
// layout with the list as an element, which JUCE reads as the same list.
TEST_F (UnreadableSettingsTest, AListHeldAsATextOfXmlIsReadNotSetAside)
{
    makeGoodSettings();
    const auto listText = juce::PropertiesFile (StoredInformation::getPropertiesFileOptions (folder.getFolder())).getValue ("pluginList");
    const auto listElement = juce::parseXML (listText);
    ASSERT_NE (listElement, nullptr);

    const struct { const char* name; juce::String text; } forms[] = {
        { "JUCE's text of the list in one line", listText },
        { "JUCE's text of the list with its header and line breaks", listElement->toString() },
    };

    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.name);

        for (const auto& file : folder.getFolder().findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();

        juce::XmlElement value ("VALUE");
        value.setAttribute ("name", "pluginList");
        value.setAttribute ("val", form.text);
        writeBytes (settingsFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  "
                                        + value.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString()
                                        + "\n  <VALUE name=\"scanTimeoutMs\" val=\"20000\"/>\n</PROPERTIES>\n");
        ASSERT_EQ (juce::PropertiesFile (settingsFile(), {}).getValue ("pluginList"), form.text);

        EXPECT_EQ (start().joinIntoString ("\n"), juce::String());
        EXPECT_EQ (lastListSize, 8);
        EXPECT_TRUE (keptNames ("*.unreadable*").isEmpty()) << keptNames ("*").joinIntoString (", ");

        const juce::PropertiesFile after (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
        PluginList list;
        ASSERT_TRUE (list.fromXmlText (after.getValue ("pluginList")));
        EXPECT_EQ (list.toXmlText(), listText);
        EXPECT_EQ (after.getIntValue ("scanTimeoutMs"), 20000);
        EXPECT_TRUE (readBytes (settingsFile()).find ("<VALUE name=\"pluginList\"><Plugins ") != std::string::npos) << readBytes (settingsFile());
    }
}

TEST_F (UnreadableSettingsTest, StaleTemporaryFilesOfAKilledSaveAreRemovedAtTheNextStart)
{
    const auto good = makeGoodSettings();

    // Left by saves that were killed before they moved their file over the settings.
    const char* stale[] = { "Plivenna_temp1a2b3c4d.settings", "Plivenna_tempdeadbeef_2.settings", "Plivenna_temp7.settings" };
    // Not the program's pattern, or not in its folder.
    const char* others[] = { "Plivenna_temp.settings", "Plivenna_tempxyz.settings", "Plivenna_temp12.txt",
                             "Other_temp12.settings", "Plivenna_temp12.settings.bak", "Plivenna_temp_12.settings",
                             "sub/Plivenna_temp12.settings" };

    for (const auto* name : stale)
        writeBytes (folder / name, good.substr (0, 100));

    for (const auto* name : others)
    {
        (folder / name).getParentDirectory().createDirectory();
        writeBytes (folder / name, "mine");
    }

    const auto outside = folder.getFolder().getParentDirectory().getChildFile ("Plivenna_temp12.settings");
    const auto outsideExisted = outside.exists();

    if (! outsideExisted)
        writeBytes (outside, "not the program's folder");

    LogCapture log;
    EXPECT_TRUE (start().isEmpty());

    for (const auto* name : stale)
        EXPECT_FALSE ((folder / name).exists()) << name;

    for (const auto* name : others)
        EXPECT_EQ (readBytes (folder / name), "mine") << name;

    EXPECT_TRUE (outside.existsAsFile());

    if (! outsideExisted)
        outside.deleteFile();

    EXPECT_EQ (log.countContaining ("removed the stale temporary file"), 3);

    // The settings themselves are kept, value for value (the start may write them again in
    // the saver's own layout).
    const auto kept = juce::parseXML (juce::String (readBytes (settingsFile())));
    const auto before = juce::parseXML (juce::String (good));
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (before, nullptr);
    EXPECT_TRUE (kept->isEquivalentTo (before.get(), true));
}
