// The settings check's promise, for any file it accepts: the values it hands the program are
// exactly those JUCE's properties file reads from the file as the check left it, and a second
// check reads the same values and leaves the file as it is; a plug-in list that the check read
// itself is the list its value's text holds. Any difference traps.
#include "FuzzSupport.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/PluginListText.h"
#include "zarvo/data/Settings.h"

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zarvo::fuzz::silenceLog();

    // No bytes would delete the file: a missing file has no values to compare.
    if (size == 0)
        return 0;

    static const auto file = juce::File::createTempFile ("settings");
    file.replaceWithData (data, size);

    if (const auto checked = zarvo::Settings::readCheckedFile (file); ! checked.failed())
    {
        const auto left = bytesOf (file);

        {
            juce::PropertiesFile::Options options;
            options.millisecondsBeforeSaving = -1;
            juce::PropertiesFile properties (file, options);
            zarvo::fuzz::failWhen (properties.getAllProperties() != checked.values, "JUCE reads other values than the check");
        }

        // A list the check read itself is the list of the text it hands on.
        if (checked.pluginList.has_value())
        {
            zarvo::PluginList fromText;
            zarvo::fuzz::failWhen (! fromText.fromXmlText (checked.values["pluginList"]), "the list's text is not a list");
            zarvo::fuzz::failWhen (zarvo::PluginListText::write (checked.pluginList->plugins) != fromText.toXmlText(),
                                   "the check's list is not the list of its text");
        }

        const auto again = zarvo::Settings::readCheckedFile (file);
        zarvo::fuzz::failWhen (again.failed(), "a second check refuses the file");
        zarvo::fuzz::failWhen (again.values != checked.values, "a second check reads other values");
        zarvo::fuzz::failWhen (bytesOf (file) != left, "a second check changes the file");
    }

    file.deleteFile();
    return 0;
}
