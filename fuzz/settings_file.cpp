// The user's settings file as the window program opens it: read, and written again in the
// settings' own layout where it is not, then read by JUCE's properties file, then each stored
// value by its own reader.
#include "FuzzSupport.h"

#include "zarvo/data/BrandList.h"
#include "zarvo/data/Config.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/Settings.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zarvo::fuzz::silenceLog();

    static const auto file = juce::File::createTempFile ("settings");
    file.replaceWithData (data, size);

    if (zarvo::Settings::checkFile (file).isEmpty())
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;

        {
            juce::PropertiesFile properties (file, options);
            zarvo::Settings settings (properties);

            zarvo::PluginList plugins;
            plugins.fromXmlText (settings.getPluginListXmlText());

            zarvo::BrandList brands (nullptr);

            if (const auto xml = settings.getBrandListXml())
                brands.fromXml (*xml);

            if (const auto xml = settings.getConfigXml())
                zarvo::Config config (*xml);

            settings.getCreateEntryDefaultsXml();
            settings.getLastPluginScanPathVst3();
            settings.getUiScaleFactor();
        }

        zarvo::fuzz::deliverMessages();
    }

    file.deleteFile();
    return 0;
}
