#include "DataTestHelpers.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/PluginListText.h"
#include "zarvo/data/ScanReport.h"
#include "zarvo/data/SettingsSaver.h"
#include "zarvo/data/StoredInformation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <sys/resource.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** A plug-in list's text as the program stores it, with names that need escaping. */
juce::String listText (int size, const juce::String& namePrefix = "Plug \"in\" & <co> ü\nline")
{
    std::vector<PluginInformation> plugins;

    for (int i = 1; i <= size; ++i)
        plugins.emplace_back (makeDescription (i, "VST3", "1.0", {}, namePrefix + " " + juce::String (i)));

    return PluginListText::write (plugins);
}

juce::PropertiesFile::Options optionsIn (const juce::File& folder)
{
    return StoredInformation::getPropertiesFileOptions (folder);
}

/** What JUCE's reader gives for the file. */
juce::StringPairArray readByJuce (const juce::File& file)
{
    auto options = optionsIn (file.getParentDirectory());
    options.doNotSave = true;
    juce::PropertiesFile reader (file, options);
    return reader.getAllProperties();
}

juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

class SettingsSaverTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    juce::File settingsFile = folder / "Plivenna.settings";
};

/** The file gets written once the delay has run out, and the saver is idle again. */
bool waitForSaved (juce::PropertiesFile& file, SettingsSaver& saver)
{
    const auto saved = runMessagesUntil ([&] { return ! file.needsToBeSaved(); });
    return saved && saver.saveIfNeeded();
}
} // namespace

TEST_F (SettingsSaverTest, WritesWhatJuceWritesAndReadsBackTheSame)
{
    struct Case
    {
        const char* name;
        juce::StringPairArray values;
    };

    const auto make = [] (std::initializer_list<std::pair<const char*, juce::String>> pairs)
    {
        juce::StringPairArray values;

        for (const auto& [key, value] : pairs)
            values.set (key, value);

        return values;
    };

    const Case cases[] = {
        { "plain values", make ({ { "uiScaleFactor", "1.25" }, { "httpLogging", "1" }, { "pluginFormatFilter", "" } }) },
        { "odd texts", make ({ { "quotes", "say \"hi\" and 'bye'" }, { "ampersands", "a & b &amp; c" },
                               { "newlines", "one\ntwo\r\nthree\ttab" }, { "non-ASCII", juce::String::fromUTF8 ("Grüße, 東京, 🎹") },
                               { "angles", "1 < 2 > 0" }, { "lastPluginScanPath_VST3", "/a b/c;\"/quoted\";" } }) },
        { "XML values", make ({ { "config", "<Config helpUrl=\"/help?a=1&amp;b=2\"/>" },
                                { "spaced", "  <a x='1' y=\"&quot;&amp;\">\n  <b/>\n</a>  " }, { "text", "<t>text &amp; more</t>" },
                                { "with header", "<?xml version=\"1.0\"?><h><i/></h>" },
                                { "broken", "<a><b></a>" }, { "two roots", "<a/><b/>" } }) },
        { "plug-in list", make ({ { "pluginList", listText (300) }, { "brandList", "<Brands/>" }, { "empty list", listText (0) },
                                  { "windowSettings", "1 0 100 100 800 600" } }) },
    };

    // The program's list text is known XML; the texts of the other keys go through JUCE's parser.
    const SettingsSaver::KnownXml knownList = [] (const juce::String& key, const juce::String&) { return key == "pluginList"; };

    for (const auto& c : cases)
    {
        for (const auto& isKnownXml : { SettingsSaver::KnownXml(), knownList })
        {
            TemporaryFolder byJuce, bySaver;
            const auto jucePath = byJuce / "Plivenna.settings";

            juce::PropertiesFile juceFile (optionsIn (byJuce.getFolder()));
            juce::PropertiesFile saverFile (optionsIn (bySaver.getFolder()));

            for (int i = 0; i < c.values.size(); ++i)
            {
                juceFile.setValue (c.values.getAllKeys()[i], c.values.getAllValues()[i]);
                saverFile.setValue (c.values.getAllKeys()[i], c.values.getAllValues()[i]);
            }

            ASSERT_TRUE (juceFile.save()) << c.name;

            {
                SettingsSaver saver (saverFile, 60000, SettingsSaver::xmlWriter (isKnownXml));
                ASSERT_TRUE (saver.saveIfNeeded()) << c.name;
            }

            const auto saverPath = saverFile.getFile();
            const auto readBack = readByJuce (saverPath);
            EXPECT_EQ (readBack, readByJuce (jucePath)) << c.name;
            EXPECT_EQ (readBack.size(), c.values.size()) << c.name;
            EXPECT_EQ (Settings::checkFile (saverPath), "") << c.name;
            EXPECT_EQ (Settings::checkFile (jucePath), "") << c.name;

            // The values that are not XML come back exactly as they were set, and so does
            // the list, which JUCE's writer of elements wrote.
            for (int i = 0; i < c.values.size(); ++i)
            {
                const auto& key = c.values.getAllKeys()[i];
                const auto& value = c.values.getAllValues()[i];

                if (juce::parseXML (value) == nullptr || key == "pluginList")
                {
                    EXPECT_EQ (readBack[key], value) << c.name << ": " << key;
                }
            }

            // Each reads the other's file: a file of JUCE's gets rewritten by the saver the same.
            juce::PropertiesFile reread (jucePath, optionsIn (byJuce.getFolder()));
            reread.setValue ("touched", "1");
            {
                SettingsSaver saver (reread, 60000, SettingsSaver::xmlWriter (isKnownXml));
                ASSERT_TRUE (saver.saveIfNeeded()) << c.name;
            }
            auto rewritten = readByJuce (jucePath);
            rewritten.remove ("touched");
            EXPECT_EQ (rewritten, readBack) << c.name;
        }
    }
}

TEST_F (SettingsSaverTest, AFileWrittenByJuceReadsTheSameAfterTheSaverRewritesIt)
{
    const auto list = listText (500);

    {
        juce::PropertiesFile old (settingsFile, optionsIn (folder.getFolder()));
        old.setValue ("pluginList", list);
        old.setValue ("uiScaleFactor", 1.5);
        old.setValue ("pluginListHeaderLayout", "<TABLELAYOUT sortedCol=\"1\" sortForwards=\"1\"><COLUMN id=\"1\" visible=\"1\" width=\"120\"/></TABLELAYOUT>");
        old.setValue ("odd", juce::String::fromUTF8 ("\"ä\" & <b>\n"));
        ASSERT_TRUE (old.save());
    }

    const auto before = readByJuce (settingsFile);

    juce::ApplicationProperties properties;
    properties.setStorageParameters (optionsIn (folder.getFolder()));

    {
        StoredInformation stored (properties, folder.getFolder());
        EXPECT_EQ (stored.getPluginList().size(), 500);
        stored.getSettings().setHttpLogging (true);
        ASSERT_TRUE (stored.saveIfNeeded());
    }

    auto after = readByJuce (settingsFile);
    EXPECT_EQ (after["httpLogging"], "1");
    after.remove ("httpLogging");
    EXPECT_EQ (after, before);
    EXPECT_EQ (after["pluginList"], list);
    EXPECT_EQ (Settings::checkFile (settingsFile), "");
    properties.closeFiles();
}

TEST_F (SettingsSaverTest, AnInterruptedWriteLeavesTheOldFileWhole)
{
    juce::PropertiesFile file (optionsIn (folder.getFolder()));
    file.setValue ("pluginList", listText (10));
    SettingsSaver saver (file, 60000);
    ASSERT_TRUE (saver.saveIfNeeded());
    const auto old = bytesOf (settingsFile);

    file.setValue ("pluginList", listText (2000));

    {
        // The disk takes no more than 64 KB of any file: the write stops part way.
        rlimit previous {};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

        EXPECT_FALSE (saver.saveIfNeeded());

        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    EXPECT_EQ (bytesOf (settingsFile), old);
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
    EXPECT_TRUE (file.needsToBeSaved());

    // A writer that gives up is the same: nothing of it reaches the file.
    {
        SettingsSaver failing (file, 60000, [] (const juce::StringPairArray& values, juce::OutputStream& out)
        {
            out << "<PROPERTIES><VALUE name=\"" << values.getAllKeys()[0];
            return juce::Result::fail ("stopped");
        });
        EXPECT_FALSE (failing.saveIfNeeded());
        EXPECT_EQ (bytesOf (settingsFile), old);
    }

    ASSERT_TRUE (saver.saveIfNeeded());
    EXPECT_EQ (readByJuce (settingsFile)["pluginList"], listText (2000));
}

TEST_F (SettingsSaverTest, AFailedDelayedSaveIsToldOnceForEachReasonAndTheSaveAtQuitEveryTime)
{
    const juce::String reasons[] {
        "\"" + settingsFile.getFullPathName() + "\" could not be saved: No space left on device",
        "The settings folder \"" + folder.getFolder().getFullPathName() + "\" was removed while Plivenna ran, and another "
        "Plivenna runs with the settings there now; only one may write them"
    };

    juce::PropertiesFile file (optionsIn (folder.getFolder()));
    std::atomic<int> tries { 0 }, reason { 0 };
    SettingsSaver saver (file, 60000, [&] (const juce::StringPairArray&, juce::OutputStream&)
    {
        ++tries;
        return juce::Result::fail (reasons[reason.load()]);
    });

    juce::StringArray told;
    saver.onFailure = [&] (const juce::String& error) { told.add (error); };

    // The delayed saves: told at the first failure; the next for the same reason only says the
    // same, in the log; a failure for another reason is news, told once as well.
    struct Change
    {
        int reason, told;
    };

    const Change changes[] { { 0, 1 }, { 0, 1 }, { 1, 2 }, { 1, 2 } };

    for (int change = 1; change <= (int) std::size (changes); ++change)
    {
        const auto& c = changes[change - 1];
        reason = c.reason;
        file.setValue ("changed", change);
        saver.saveInBackground();
        ASSERT_TRUE (runMessagesUntil ([&] { return tries == change; }));

        if (told.size() < c.told)
        {
            ASSERT_TRUE (runMessagesUntil ([&] { return told.size() == c.told; })) << told.joinIntoString ("\n");
        }

        runMessagesFor (100);   // time for a further telling to arrive, which must not
        EXPECT_EQ (told.size(), c.told) << "change " << change << ": " << told.joinIntoString ("\n");
        EXPECT_EQ (told[told.size() - 1], reasons[c.reason]);
    }

    // The save at quit fails as well: the changes are lost with the quit, which is told
    // whatever was told before, and as often as it happens.
    EXPECT_FALSE (saver.saveIfNeeded());
    EXPECT_EQ (told.size(), 3) << told.joinIntoString ("\n");
    EXPECT_FALSE (saver.saveIfNeeded());
    EXPECT_EQ (told.size(), 4) << told.joinIntoString ("\n");
    EXPECT_EQ (told[3], reasons[1]);
    EXPECT_FALSE (settingsFile.exists());

    // The saver's own end tells nobody.
    saver.onFailure = [] (const juce::String& error) { ADD_FAILURE() << "told at the end: " << error; };
}

TEST_F (SettingsSaverTest, SavesAfterTheDelayOffTheMessageThread)
{
    juce::PropertiesFile file (optionsIn (folder.getFolder()));
    std::atomic<bool> onMessageThread { true };
    SettingsSaver saver (file, 20, [&] (const juce::StringPairArray& values, juce::OutputStream& out)
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        return SettingsSaver::writeXml (values, out);
    });

    file.setValue ("pluginList", listText (50));
    EXPECT_FALSE (settingsFile.exists());
    ASSERT_TRUE (waitForSaved (file, saver));

    EXPECT_FALSE (onMessageThread);
    EXPECT_EQ (readByJuce (settingsFile)["pluginList"], listText (50));
}

TEST_F (SettingsSaverTest, TheQuitSaveWritesPendingChanges)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters (optionsIn (folder.getFolder()));
    const auto list = [] (StoredInformation& stored) { return readByJuce (stored.getSettings().getSettingsFile())["pluginList"]; };
    const auto add = [] (StoredInformation& stored, int uid)
    {
        std::vector<ScanReport::Change> changes { ScanReport::AddedPlugin { makeDescription (uid, "VST3", "1.0") } };
        stored.getPluginList().applyChanges (changes);
        pumpMessages();
    };

    {
        StoredInformation stored (properties, folder.getFolder());
        add (stored, 1);
        EXPECT_FALSE (settingsFile.exists()) << "the delay has not run out";

        ASSERT_TRUE (stored.saveIfNeeded());
        EXPECT_EQ (list (stored), stored.getPluginList().toXmlText());

        // The list went out as its text; JUCE's own save of the same values reads the same.
        TemporaryFolder byJuce;
        juce::PropertiesFile juceFile (optionsIn (byJuce.getFolder()));
        const auto& values = stored.getProperties().getAllProperties();

        for (int i = 0; i < values.size(); ++i)
            juceFile.setValue (values.getAllKeys()[i], values.getAllValues()[i]);

        ASSERT_TRUE (juceFile.save());
        EXPECT_EQ (readByJuce (juceFile.getFile()), readByJuce (settingsFile));
        EXPECT_NE (bytesOf (juceFile.getFile()), bytesOf (settingsFile)) << "JUCE spreads the list over lines";

        // A program that ends without the quit save still writes its last change.
        add (stored, 2);
    }

    const auto saved = PluginListText::read (readByJuce (settingsFile)["pluginList"]);
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->plugins.size(), 2u);
    properties.closeFiles();
}

TEST_F (SettingsSaverTest, ASaveRacingAChangeNeverWritesOlderValuesOverNewer)
{
    juce::PropertiesFile file (optionsIn (folder.getFolder()));
    juce::WaitableEvent writing, mayFinish;
    std::atomic<int> calls { 0 };

    SettingsSaver saver (file, 60000, [&] (const juce::StringPairArray& values, juce::OutputStream& out)
    {
        if (calls++ == 0)
        {
            writing.signal();
            mayFinish.wait (20000);
        }

        return SettingsSaver::writeXml (values, out);
    });

    const auto older = listText (100, "Older");
    const auto newer = listText (200, "Newer");

    // The list changes while the saver writes the older one, and JUCE's own save writes the
    // newer one before the saver is done: the older must not replace it.
    file.setValue ("pluginList", older);
    saver.saveInBackground();
    ASSERT_TRUE (writing.wait (20000));
    file.setValue ("pluginList", newer);
    ASSERT_TRUE (file.save());
    mayFinish.signal();

    ASSERT_TRUE (saver.saveIfNeeded());      // waits for the save under way
    EXPECT_EQ (readByJuce (settingsFile)["pluginList"], newer);
    EXPECT_EQ (calls, 1);

    // Without JUCE's save the newer list is still unsaved after the older one was dropped.
    const auto newest = listText (300, "Newest");
    calls = 0;
    writing.reset();
    mayFinish.reset();
    file.setValue ("pluginList", listText (150, "Between"));
    saver.saveInBackground();
    ASSERT_TRUE (writing.wait (20000));
    file.setValue ("pluginList", newest);
    mayFinish.signal();
    ASSERT_TRUE (saver.saveIfNeeded());
    EXPECT_EQ (readByJuce (settingsFile)["pluginList"], newest);
}

TEST_F (SettingsSaverTest, EverySavedListIsWholeWhileTheListKeepsChanging)
{
    juce::PropertiesFile file (optionsIn (folder.getFolder()));
    SettingsSaver saver (file, 1);
    std::vector<juce::String> texts;

    for (int size = 1; size <= 30; ++size)
        texts.push_back (listText (size * 10, "Round " + juce::String (size)));

    int readsOfAFile = 0;

    for (size_t round = 0; round < texts.size(); ++round)
    {
        const auto& text = texts[round];
        file.setValue ("pluginList", text);
        saver.saveInBackground();

        // Read while the saver writes: any file seen holds one whole list that was set.
        for (int read = 0; read < 5; ++read)
        {
            if (! settingsFile.exists())
                continue;

            const auto seen = readByJuce (settingsFile)["pluginList"];
            ++readsOfAFile;
            EXPECT_NE (std::find (texts.begin(), texts.end(), seen), texts.end());
            EXPECT_TRUE (PluginListText::read (seen).has_value());
        }

        // A list that keeps changing keeps the saver from replacing the file with a list
        // that is already old; now and then the list stands still long enough.
        if (round % 3 == 0)
        {
            ASSERT_TRUE (saver.saveIfNeeded());
        }
    }

    ASSERT_TRUE (saver.saveIfNeeded());
    EXPECT_EQ (readByJuce (settingsFile)["pluginList"], texts.back());
    EXPECT_GT (readsOfAFile, 0);
}

namespace
{
/** A value kept out of the property set, as the stored information keeps the plug-in list:
    each change is told to the saver, and its text is made only from a snapshot. */
struct DeferredList
{
    SettingsSaver::Snapshot snapshot()
    {
        return [this]
        {
            ++snapshots;
            snapshotOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();

            return SettingsSaver::TextMaker ([this, size = size]
            {
                ++texts;
                textOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();

                if (beforeMaking != nullptr)
                    beforeMaking();

                juce::StringPairArray made;
                made.set ("pluginList", listText (size));
                return made;
            });
        };
    }

    void change (SettingsSaver& saver, int newSize)
    {
        size = newSize;
        saver.deferredValuesChanged();
    }

    int size = 0;
    std::atomic<int> snapshots { 0 }, texts { 0 };
    std::atomic<bool> snapshotOnMessageThread { false }, textOnMessageThread { false };
    std::function<void()> beforeMaking;
};
} // namespace

TEST_F (SettingsSaverTest, DeferredValuesAreMadeIntoTextOnlyWhenTheSaveIsDue)
{
    enum class SaveBy { delay, quitSave, destruction };

    for (const auto saveBy : { SaveBy::delay, SaveBy::quitSave, SaveBy::destruction })
    {
        TemporaryFolder caseFolder;
        const auto path = caseFolder / "Plivenna.settings";
        juce::PropertiesFile file (optionsIn (caseFolder.getFolder()));
        file.setValue ("pluginList", listText (3));
        file.setValue ("uiScaleFactor", "1.5");
        ASSERT_TRUE (file.save());

        DeferredList list;
        ChangeCounter fileChanges (file);
        auto saver = std::make_unique<SettingsSaver> (file, saveBy == SaveBy::delay ? 20 : 60000, SettingsSaver::xmlWriter ({}),
                                                      list.snapshot());

        // Many changes before the save is due: one snapshot, one text, of the last of them.
        for (int size = 10; size <= 50; size += 10)
        {
            list.change (*saver, size);
            pumpMessages (1);
        }

        EXPECT_EQ (list.snapshots, 0);
        EXPECT_EQ (file.getValue ("pluginList"), listText (3)) << "the text of the last save until the next";
        EXPECT_FALSE (file.needsToBeSaved());

        switch (saveBy)
        {
            case SaveBy::delay:
                ASSERT_TRUE (runMessagesUntil ([&] { return readByJuce (path)["pluginList"] == listText (50); }));
                ASSERT_TRUE (saver->saveIfNeeded());
                break;
            case SaveBy::quitSave:
                ASSERT_TRUE (saver->saveIfNeeded());
                break;
            case SaveBy::destruction:
                saver.reset();
                break;
        }

        EXPECT_EQ (list.snapshots, 1);
        EXPECT_EQ (list.texts, 1);
        EXPECT_TRUE (list.snapshotOnMessageThread);
        // The save at quit and at destruction is on the message thread by its nature.
        EXPECT_EQ (list.textOnMessageThread.load(), saveBy != SaveBy::delay);

        const auto saved = readByJuce (path);
        EXPECT_EQ (saved["pluginList"], listText (50));
        EXPECT_EQ (saved["uiScaleFactor"], "1.5");
        EXPECT_EQ (file.getValue ("pluginList"), listText (50));
        EXPECT_FALSE (file.needsToBeSaved());

        // The text went into the property set without a change message, which would only
        // have started another save of the same values.
        pumpMessages();
        EXPECT_EQ (fileChanges.count, 0);

        if (saver != nullptr)
        {
            ASSERT_TRUE (saver->saveIfNeeded());
            EXPECT_EQ (list.snapshots, 1) << "nothing changed since";
        }
    }
}

TEST_F (SettingsSaverTest, ChangesWhileADeferredTextIsMadeAreSavedAfterIt)
{
    juce::PropertiesFile file (optionsIn (folder.getFolder()));
    DeferredList list;
    juce::WaitableEvent making, mayFinish;
    SettingsSaver saver (file, 60000, SettingsSaver::xmlWriter ({}), list.snapshot());

    list.beforeMaking = [&]
    {
        if (list.texts == 1)
        {
            making.signal();
            mayFinish.wait (20000);
        }
    };

    // The saver's thread makes the text of 100 while the list becomes 200 and another value
    // changes: neither is lost, and the older list never replaces the newer one.
    list.change (saver, 100);
    saver.saveInBackground();
    ASSERT_TRUE (making.wait (20000));
    list.change (saver, 200);
    file.setValue ("httpLogging", "1");
    saver.saveInBackground();
    mayFinish.signal();

    ASSERT_TRUE (saver.saveIfNeeded());
    EXPECT_EQ (list.snapshots, 2);
    EXPECT_EQ (list.texts, 2);

    const auto saved = readByJuce (settingsFile);
    EXPECT_EQ (saved["pluginList"], listText (200));
    EXPECT_EQ (saved["httpLogging"], "1");
    EXPECT_EQ (file.getValue ("pluginList"), listText (200));
}

TEST_F (SettingsSaverTest, AListChangeReachesTheFileOnlyAfterTheDelay)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters (optionsIn (folder.getFolder()));

    {
        StoredInformation stored (properties, folder.getFolder());
        std::vector<ScanReport::Change> changes { ScanReport::AddedPlugin { makeDescription (1, "VST3", "1.0") } };
        stored.getPluginList().applyChanges (changes);
        pumpMessages();
        ASSERT_TRUE (stored.saveIfNeeded());
        const auto savedList = stored.getPluginList().toXmlText();
        const auto saved = bytesOf (settingsFile);

        stored.getPluginList().setHidden (1, true);
        pumpMessages();
        EXPECT_EQ (stored.getProperties().getValue ("pluginList"), savedList) << "no text is made at the change";
        EXPECT_EQ (bytesOf (settingsFile), saved);

        // Saved by the saver's thread once the delay has run out, with nothing else asking.
        const auto changedList = stored.getPluginList().toXmlText();
        ASSERT_NE (changedList, savedList);
        ASSERT_TRUE (runMessagesUntil ([&] { return readByJuce (settingsFile)["pluginList"] == changedList; },
                                StoredInformation::millisecondsBeforeSaving + 20000));
        EXPECT_EQ (stored.getProperties().getValue ("pluginList"), changedList);
        EXPECT_FALSE (stored.getProperties().needsToBeSaved());
    }

    properties.closeFiles();
    const auto reread = PluginListText::read (readByJuce (settingsFile)["pluginList"]);
    ASSERT_TRUE (reread.has_value());
    ASSERT_EQ (reread->plugins.size(), 1u);
    EXPECT_TRUE (reread->plugins.front().isHidden());
}

namespace
{
constexpr const char* victimFolderVariable = "ZARVO_SETTINGS_VICTIM_FOLDER";
constexpr int victimListSize = 60000;
}

// Run in a child process by AKillDuringTheSaversWriteLeavesTheLastSavedFile: a program with a
// large list that keeps changing it, each change saved by the saver's thread after the delay.
TEST (SettingsSaverVictim, DISABLED_ChangesItsListUntilKilled)
{
    const auto* folderName = std::getenv (victimFolderVariable);
    ASSERT_NE (folderName, nullptr);
    const juce::File dataFolder (folderName);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::ApplicationProperties properties;
    properties.setStorageParameters (optionsIn (dataFolder));
    StoredInformation stored (properties, dataFolder);

    std::vector<ScanReport::Change> changes;

    for (int uid = 1; uid <= victimListSize; ++uid)
        changes.push_back (ScanReport::AddedPlugin { makeDescription (uid, "VST3", "1.0") });

    stored.getPluginList().applyChanges (changes);
    pumpMessages();
    ASSERT_TRUE (stored.saveIfNeeded());
    std::cout << "saved" << std::endl;

    // Ends by itself should nobody kill it.
    for (int round = 0; round < 10; ++round)
    {
        stored.getPluginList().setHidden (1, round % 2 == 0);
        pumpMessages (StoredInformation::millisecondsBeforeSaving + 1000);
    }
}

TEST_F (SettingsSaverTest, AKillDuringTheSaversWriteLeavesTheLastSavedFile)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    bool killedWhileWriting = false;

    // The kill lands in the write when the temporary file is seen in time; a write that ended
    // first is tried again.
    for (int attempt = 0; attempt < 3 && ! killedWhileWriting; ++attempt)
    {
        TemporaryFolder dataFolder;
        const auto file = dataFolder / "Plivenna.settings";
        ::setenv (victimFolderVariable, dataFolder.getFolder().getFullPathName().toRawUTF8(), 1);

        juce::ChildProcess victim;
        const auto started = victim.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                               "--gtest_filter=SettingsSaverVictim.DISABLED_ChangesItsListUntilKilled" },
                                           juce::ChildProcess::wantStdOut);
        ::unsetenv (victimFolderVariable);
        ASSERT_TRUE (started);

        juce::String output;

        for (char c = 0; ! output.contains ("saved\n") && victim.readProcessOutput (&c, 1) == 1;)
            output << c;

        if (! output.contains ("saved\n"))
        {
            victim.kill();
            FAIL() << output;
        }

        const auto saved = bytesOf (file);
        const auto isTemporary = [&] (const juce::File& f) { return f != file && f.getFileName().startsWith ("Plivenna_temp"); };
        const auto findTemporary = [&]
        {
            for (const auto& entry : juce::RangedDirectoryIterator (dataFolder.getFolder(), false, "*", juce::File::findFiles))
                if (isTemporary (entry.getFile()))
                    return true;

            return false;
        };

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) StoredInformation::millisecondsBeforeSaving + 30000;

        while (! findTemporary() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1);

        victim.kill();
        ASSERT_TRUE (victim.waitForProcessToFinish (20000));

        // A temporary file left behind means the kill came before it replaced the old one.
        killedWhileWriting = findTemporary();
        const auto now = bytesOf (file);

        if (killedWhileWriting)
        {
            EXPECT_EQ (now, saved) << "the file saved before the kill is left as it was";
        }

        // Whichever the kill interrupted, the file holds one whole list that the next start reads.
        EXPECT_EQ (Settings::checkFile (file), "");
        const auto list = PluginListText::read (readByJuce (file)["pluginList"]);
        ASSERT_TRUE (list.has_value());
        EXPECT_EQ (list->plugins.size(), (size_t) victimListSize);
    }

    EXPECT_TRUE (killedWhileWriting);
}
