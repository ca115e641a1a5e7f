#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zarvo
{

/** What a developer asks the Product Database to create: the target systems, formats, kinds
    and builds, and the products themselves. A plain record; names outside the tables are
    sent as "Unknown".
*/
struct CreateProductRequest final
{
    enum class OperatingSystem : int32_t { macOS = 0, Windows = 1, Linux = 2 };
    enum class PluginFormatType : int32_t { VST3 = 0, AudioUnit = 1, CLAP = 2, VST2 = 3, AAX = 4, Standalone = 5 };
    enum class PluginKind : int32_t { Instrument = 0, Effect = 1 };
    enum class BuildOption : int32_t { Win64 = 0, Mac64 = 1, MacArm = 2 };

    /** One product to create; the texts are sent as they are. */
    struct Product final
    {
        int32_t uid = 0;
        juce::String name, brand, version, format, filename, type, category, price, image;
    };

    static juce::String getName (OperatingSystem value);
    static juce::String getName (PluginFormatType value);
    static juce::String getName (PluginKind value);
    static juce::String getName (BuildOption value);

    /** The JSON body fields, in the order the service expects them. */
    juce::var toJson() const;

    OperatingSystem os = OperatingSystem::Windows;
    std::vector<OperatingSystem> createOSes;
    std::vector<PluginFormatType> createFormats;
    std::vector<PluginKind> createTypes;
    std::vector<BuildOption> createOptions;
    std::vector<Product> products;
};

} // namespace zarvo
