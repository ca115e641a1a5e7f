#include "zarvo/data/StoredInformation.h"

#include "zarvo/data/PluginListText.h"
#include "zarvo/data/UnreadableFiles.h"
#include "zarvo/data/UserFileWriter.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace zarvo
{

namespace
{
/** The settings' key of the plug-in list. */
constexpr const char* listKey = "pluginList";

/** Why the settings path cannot be read as a file; empty for a file or nothing at all (a
    link that leads nowhere included: the first save writes the file it names). */
juce::String describeIfNotAFile (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT ? juce::String() : "it cannot be looked at: " + juce::String::fromUTF8 (std::strerror (errno));

    if (S_ISREG (info.st_mode))
        return {};

    return S_ISDIR (info.st_mode) ? "it is a folder" : "it is not a file";
}
} // namespace

StoredInformation::StoredInformation (juce::ApplicationProperties& applicationProperties, juce::File dataFolder,
                                      ImageDownloadTask::Fetch fetchImage,
                                      SettingsSaver::FolderCheck folderCheck)
    : settingsFile (applicationProperties.getStorageParameters().getDefaultFile()),
      properties (openUserSettings (applicationProperties.getStorageParameters(), startNotices, listReadAsElement, listReadByCheck)),
      imageCache (dataFolder.getChildFile ("images"), std::move (fetchImage)),
      brandList (&imageCache),
      settings (*properties, settingsFile),
      saver (*properties, millisecondsBeforeSaving,
             SettingsSaver::xmlWriter ([this] (const juce::String& key, const juce::String& value)
                                       { return isWrittenListText (key, value); }),
             [this] { return snapshotOfTheList(); }, settingsFile, std::move (folderCheck))
{
    // The list's text as read is JUCE's own text of its element, as the list writes it: the
    // saves write it as it is instead of parsing it again, in the layout the next start's check
    // keeps as it is.
    if (listReadAsElement)
    {
        const std::scoped_lock lock (writtenListTextLock);
        writtenListText = settings.getPluginListXmlText();
    }

    readStoredList();

    if (auto xml = settings.getBrandListXml())
        brandList.fromXml (*xml);

    saver.onFailure = [this] (const juce::String& error)
    {
        if (onSaveFailure == nullptr)
            return;

        // The error says what could not be saved and why ("\"…\" could not be saved: No space
        // left on device"); what the program does about it follows.
        if (savingAtQuit)
            onSaveFailure (error + ". The program quits without the changes since the last save; the settings file is "
                           "left as it was.");
        else
            onSaveFailure (error + ". The program keeps the settings and tries again at the next change and at quit; "
                           "until then the settings file is left as it was.");
    };

    // Registered only now: a broadcaster without listeners sends nothing, so loading the lists
    // does not write them straight back.
    pluginList.addChangeListener (this);
    brandList.addChangeListener (this);
}

std::unique_ptr<juce::PropertiesFile> StoredInformation::openUserSettings (const juce::PropertiesFile::Options& options,
                                                                          juce::StringArray& notices, bool& listIsElementText,
                                                                          std::optional<PluginListText::Contents>& listRead)
{
    const auto file = options.getDefaultFile();

    // A save that was killed leaves its temporary file; the settings file itself is still the
    // one before that save. A settings file that is a link is saved beside its target.
    UnreadableFiles::removeStaleTemporaryFiles (file);

    if (const auto target = UserFileWriter::followLinks (file); ! target.failed() && target.file != file)
        UnreadableFiles::removeStaleTemporaryFiles (target.file);

    // A folder, a pipe or the like is not read at all (reading a pipe would wait for good).
    Settings::CheckedFile checked;
    checked.error = describeIfNotAFile (file);

    if (checked.error.isEmpty())
        checked = Settings::readCheckedFile (file);

    if (const auto error = checked.error; error.isNotEmpty())
    {
        // Never overwritten: the program starts with fresh settings, and the user's file is
        // kept as it was for them to look at or mend.
        juce::String moveError;
        const auto aside = UnreadableFiles::moveAside (file, moveError);

        if (aside != juce::File())
        {
            juce::Logger::writeToLog ("StoredInformation: the settings file " + file.getFullPathName() + " is not read ("
                                      + error + "); it is kept as " + aside.getFullPathName());
            notices.add ("The settings file could not be read (" + error + "), so the program starts with new settings. "
                         "The file is kept unchanged as \"" + aside.getFullPathName() + "\".");
        }
        else
        {
            juce::Logger::writeToLog ("StoredInformation: the settings file " + file.getFullPathName() + " is not read ("
                                      + error + ") and cannot be kept: " + moveError);
            notices.add ("The settings file \"" + file.getFullPathName() + "\" could not be read (" + error
                         + "), and it could not be kept either: " + moveError + ". The program starts with new settings.");

            // JUCE's reader would never return from some of these files; where the file could
            // not be moved, it can seldom be deleted either.
            file.deleteFile();
        }
    }

    if (checked.notWritten.isNotEmpty())
    {
        juce::Logger::writeToLog ("StoredInformation: the settings file " + file.getFullPathName()
                                  + " is read but not written again in its own form: " + checked.notWritten);
        // The reason says what could not be saved and why, as a save's failure does.
        notices.add (checked.notWritten + ". The settings file is read but not written again in its own form: the "
                     "program goes on with the settings it read, and the file is left as it was.");
    }

    // Without a file of its own, JUCE's properties file reads nothing and never writes: the
    // values are the check's, and the saver writes them.
    auto properties = std::make_unique<juce::PropertiesFile> (juce::File(), options);

    if (! checked.failed())
    {
        properties->getAllProperties() = std::move (checked.values);
        listIsElementText = checked.keysOfElements.contains (listKey);
        listRead = std::move (checked.pluginList);
    }

    return properties;
}

void StoredInformation::readStoredList()
{
    const auto text = settings.getPluginListXmlText();

    if (text.isEmpty())
        return;

    if (auto read = std::exchange (listReadByCheck, std::nullopt); read.has_value())
    {
        pluginList.fromXmlText (std::move (*read));
        return;
    }

    juce::String reason;

    if (! pluginList.fromXmlText (text))
    {
        reason = "it is not a plug-in list";
    }
    else if (pluginList.getVersion() == 0)
    {
        // A list of the old schema has no version and is dropped by design; one whose version
        // is there but not a number was damaged.
        if (auto parsed = OutsideText::parseXml (text, Settings::fileLimits); ! parsed.failed() && parsed.element->hasAttribute ("version"))
            reason = "its version \"" + parsed.element->getStringAttribute ("version") + "\" is not a version of the list";
    }

    if (reason.isEmpty())
        return;

    const auto settingsFile = settings.getSettingsFile();
    const auto original = settingsFile.getSiblingFile (settingsFile.getFileNameWithoutExtension() + ".pluginList");

    // The text stays in the settings until the list changes, as any list that is not read
    // does; a text kept at an earlier start is neither kept again nor told again.
    for (const auto& kept : UnreadableFiles::findKept (original))
    {
        if (kept.getSize() == (juce::int64) text.getNumBytesAsUTF8() && kept.loadFileAsString() == text)
        {
            juce::Logger::writeToLog ("StoredInformation: the stored plug-in list is not read (" + reason + "); its text was kept as "
                                      + kept.getFullPathName());
            return;
        }
    }

    juce::String writeError;
    const auto aside = UnreadableFiles::writeAside (original, text, writeError);

    if (aside == juce::File())
    {
        juce::Logger::writeToLog ("StoredInformation: the stored plug-in list is not read (" + reason + ") and its text cannot be kept: "
                                  + writeError);
        startNotices.add ("The stored plug-in list could not be read (" + reason + "), so the list starts empty. "
                          "Its text is not kept: " + writeError + ".");
        return;
    }

    juce::Logger::writeToLog ("StoredInformation: the stored plug-in list is not read (" + reason + "); its text is kept as "
                              + aside.getFullPathName());
    startNotices.add ("The stored plug-in list could not be read (" + reason + "), so the list starts empty. "
                      "Its text is kept unchanged as \"" + aside.getFullPathName() + "\".");
}

juce::StringArray StoredInformation::takeStartNotices()
{
    return std::exchange (startNotices, {});
}

StoredInformation::~StoredInformation()
{
    brandList.removeChangeListener (this);
    pluginList.removeChangeListener (this);

    // The program's end: a failure now is only logged.
    saver.onFailure = nullptr;

    // While the list is still here for the saver's snapshot of it.
    if (! saver.saveIfNeeded())
    {
        // JUCE's properties file would try once more when it ends, by rules of its own (over a
        // symbolic link, with the umask's modes): what could not be saved is dropped, as told.
        juce::Logger::writeToLog ("StoredInformation: the changes that could not be saved are dropped");
        properties->setNeedsToBeSaved (false);
    }
}

bool StoredInformation::isWrittenListText (const juce::String& key, const juce::String& value)
{
    if (key != listKey || value.isEmpty())
        return false;

    juce::String written;

    {
        const std::scoped_lock lock (writtenListTextLock);
        written = writtenListText;
    }

    // The list's writer gives exactly what JUCE's element would write; text from anywhere
    // else (a file written by hand) is parsed as outside XML as before. The property set
    // holds the written text itself, so that comparing megabytes is rarely needed.
    return value.getCharPointer().getAddress() == written.getCharPointer().getAddress() || value == written;
}

SettingsSaver::TextMaker StoredInformation::snapshotOfTheList()
{
    // Shared with the list, not copied: the list copies its entries only if it changes while
    // the saver's thread still writes them.
    return [this, plugins = pluginList.getSnapshot()]
    {
        auto text = PluginListText::write (*plugins);

        {
            const std::scoped_lock lock (writtenListTextLock);
            writtenListText = text;
        }

        juce::StringPairArray texts;
        texts.set (listKey, text);
        return texts;
    };
}

bool StoredInformation::saveIfNeeded()
{
    const juce::ScopedValueSetter<bool> atQuit (savingAtQuit, true);
    return saver.saveIfNeeded();
}

Config StoredInformation::getConfig() const
{
    if (const auto xml = settings.getConfigXml())
        return Config (*xml);

    return {};
}

void StoredInformation::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &pluginList)
    {
        DBG ("StoredInformation::changeListenerCallback: pluginList changed");
        pluginList.setCurrentVersion();

        // Writing the list's text takes a large part of a second at 100,000 plug-ins: it is
        // made once the save is due, off the message thread.
        saver.deferredValuesChanged();
    }
    else if (source == &brandList)
    {
        DBG ("StoredInformation::changeListenerCallback: brandList changed");
        settings.setBrandListXml (*brandList.toXml());
    }
}

juce::File StoredInformation::getDefaultDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Plivenna");
}

juce::PropertiesFile::Options StoredInformation::getPropertiesFileOptions (const juce::File& dataFolder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Plivenna";
    options.filenameSuffix = "settings";
    // An absolute folder name is taken as it is on every platform that JUCE resolves it for.
    options.folderName = dataFolder.getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    // JUCE's own delayed save parses the stored plug-in list again on the message thread;
    // the stored information's saver does it instead.
    options.millisecondsBeforeSaving = -1;
    return options;
}

UpdateResult applySyncResponse (StoredInformation& storedInformation, const ReportResponse& response)
{
    UpdateResult result;
    result.updatedPluginIds = storedInformation.getPluginList().applyProductEntries (response.products);
    result.updatedBrandIds = storedInformation.getBrandList().update (response.brands);
    return result;
}

} // namespace zarvo
