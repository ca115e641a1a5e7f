#include "zarvo/data/StoredInformation.h"

#include "zarvo/data/PluginListText.h"

namespace zarvo
{

namespace
{
/** The settings' key of the plug-in list. */
constexpr const char* listKey = "pluginList";
} // namespace

StoredInformation::StoredInformation (juce::ApplicationProperties& properties, juce::File dataFolder)
    : imageCache (dataFolder.getChildFile ("images")),
      brandList (&imageCache),
      settings (openUserSettings (properties)),
      saver (*properties.getUserSettings(), millisecondsBeforeSaving,
             SettingsSaver::xmlWriter ([this] (const juce::String& key, const juce::String& value)
                                       { return isWrittenListText (key, value); }),
             [this] { return snapshotOfTheList(); })
{
    pluginList.fromXmlText (settings.getPluginListXmlText());

    if (auto xml = settings.getBrandListXml())
        brandList.fromXml (*xml);

    // Registered only now: a broadcaster without listeners sends nothing, so loading the lists
    // does not write them straight back.
    pluginList.addChangeListener (this);
    brandList.addChangeListener (this);
}

juce::PropertiesFile& StoredInformation::openUserSettings (juce::ApplicationProperties& properties)
{
    const auto file = properties.getStorageParameters().getDefaultFile();

    if (const auto error = Settings::checkFile (file); error.isNotEmpty())
    {
        // Kept for the user to look at; the program starts with fresh settings.
        const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
        juce::Logger::writeToLog ("StoredInformation: the settings file " + file.getFullPathName() + " is not read ("
                                  + error + "); it is kept as " + aside.getFullPathName());

        // JUCE's reader would never return from some of these files: one that cannot be
        // moved aside cannot be kept either.
        if (! file.moveFileTo (aside))
            file.deleteFile();
    }

    return *properties.getUserSettings();
}

StoredInformation::~StoredInformation()
{
    brandList.removeChangeListener (this);
    pluginList.removeChangeListener (this);

    // While the list is still here for the saver's snapshot of it.
    saver.saveIfNeeded();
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
