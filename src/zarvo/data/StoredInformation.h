#pragma once

#include "zarvo/data/BrandList.h"
#include "zarvo/data/Config.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/ReportResponse.h"
#include "zarvo/data/Settings.h"
#include "zarvo/data/SettingsSaver.h"
#include "zarvo/data/UpdateResult.h"
#include "zarvo/data/WebImageCache.h"

#include <memory>
#include <mutex>

namespace zarvo
{

/** The one owner of the persistent model: the image cache, the plug-in list, the brand list
    and the settings. Loads both lists from the settings and writes each back after it
    changes: the brand list at once, the plug-in list, whose text is costly to make, only when
    the settings are saved (so the settings' "pluginList" value is the list of the last save).
    Message thread. */
class StoredInformation final : private juce::ChangeListener
{
public:
    /** The application's storage parameters name the settings file; the data folder holds
        the image cache's folder "images". The settings file is read once, here: a file that
        cannot be read whole is first moved aside unchanged (UnreadableFiles), and so is the
        text of a stored plug-in list that cannot be read; the temporary files of saves that
        never finished are removed. Each of these is logged, and the first two are in
        `takeStartNotices`. The settings are held in a property set of this object's own
        (`getProperties`), which JUCE neither reads from the file nor writes: the application's
        own property sets would read the whole file again, twice. The image cache downloads
        through `fetchImage`; without it (as where only the model is needed) images come only
        from its folder. `folderCheck` is asked before each save whether the settings may be
        written into their folder (see SettingsSaver). */
    StoredInformation (juce::ApplicationProperties& properties, juce::File dataFolder,
                       ImageDownloadTask::Fetch fetchImage = {},
                       SettingsSaver::FolderCheck folderCheck = {});
    ~StoredInformation() override;

    Settings& getSettings() noexcept         { return settings; }
    PluginList& getPluginList() noexcept     { return pluginList; }
    BrandList& getBrandList() noexcept       { return brandList; }

    /** The values of the settings file, as read at the start and changed since. */
    juce::PropertiesFile& getProperties() noexcept  { return *properties; }

    /** What the user must be told about the start, once, when the window is up: a settings
        file or a stored list that could not be read, and where it is kept. Empty afterwards. */
    juce::StringArray takeStartNotices();

    /** The configuration stored by the last successful fetch; defaults when there is none. */
    Config getConfig() const;

    /** The program's folder under the user's application-data folder (on Linux
        ~/.config/Plivenna): the settings file, the log, "images" and the browser profile. */
    static juce::File getDefaultDataFolder();

    /** Options that make JUCE keep the settings file "Plivenna.settings" in the data folder.
        JUCE does not save it by itself: the stored information's saver does, 5000 ms after a
        change, off the message thread. */
    static juce::PropertiesFile::Options getPropertiesFileOptions (const juce::File& dataFolder);

    /** Writes unsaved settings now, after any save under way; true when nothing is left
        unsaved. The save at quit, which JUCE's `saveIfNeeded` would also do, more slowly. */
    bool saveIfNeeded();

    /** Called on the message thread with what the user must be told when the settings could
        not be saved: for the delayed saves once for each reason, until a save succeeds again;
        for the save at quit every time (every failure is logged). A failure keeps the settings
        file as it was; the values stay in memory, and the next change tries again. Not called
        from the destructor. */
    std::function<void (const juce::String& message)> onSaveFailure;

    static constexpr int millisecondsBeforeSaving = 5000;

private:
    static std::unique_ptr<juce::PropertiesFile> openUserSettings (const juce::PropertiesFile::Options& options,
                                                                  juce::StringArray& notices, bool& listIsElementText,
                                                                  std::optional<PluginListText::Contents>& listRead);
    void readStoredList();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool isWrittenListText (const juce::String& key, const juce::String& value);
    SettingsSaver::TextMaker snapshotOfTheList();

    /** First: filled while the settings are opened, before any other member is made. */
    juce::StringArray startNotices;

    const juce::File settingsFile;

    /** Whether the settings file held the list as an element, whose text the check gave in
        JUCE's single-line form. */
    bool listReadAsElement = false;

    /** The list as the check read it, when it did: its text need not be read again. */
    std::optional<PluginListText::Contents> listReadByCheck;
    const std::unique_ptr<juce::PropertiesFile> properties;

    WebImageCache imageCache;
    PluginList pluginList;
    BrandList brandList;
    Settings settings;

    /** The list's text as the list last wrote it: XML in JUCE's single-line form, which the
        saver need not parse again. Written and read on the saver's thread (and on the message
        thread in the save at quit). */
    juce::String writtenListText;
    std::mutex writtenListTextLock;

    SettingsSaver saver;

    /** Message thread: the save at quit is under way. */
    bool savingAtQuit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoredInformation)
};

/** Applies a sync answer: the products to the plug-in list, the brands to the brand list. */
UpdateResult applySyncResponse (StoredInformation& storedInformation, const ReportResponse& response);

} // namespace zarvo
