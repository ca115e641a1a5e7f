#include "zarvo/data/PluginFormat.h"

#include <array>

namespace zarvo
{

juce::String PluginFormat::toString (Type type)
{
    switch (type)
    {
        case Type::AAX:       return "AAX";
        case Type::AudioUnit: return "AudioUnit";
        case Type::CLAP:      return "CLAP";
        case Type::Kontakt:   return "Kontakt";
        case Type::VST3:      return "VST3";
    }

    return {};
}

std::optional<PluginFormat::Type> PluginFormat::readName (const juce::String& name)
{
    // Asked for every entry of the list by every scan report, so the names are made once.
    static const auto names = []
    {
        std::array<std::pair<Type, juce::String>, 5> result;
        size_t i = 0;

        for (auto type : { Type::VST3, Type::AudioUnit, Type::AAX, Type::CLAP, Type::Kontakt })
            result[i++] = { type, toString (type) };

        return result;
    }();

    for (const auto& [type, text] : names)
        if (name == text)
            return type;

    return std::nullopt;
}

std::optional<PluginFormat::Type> PluginFormat::fromString (const juce::String& name)
{
    const auto type = readName (name);
    jassert (type.has_value());
    return type;
}

std::span<const PluginFormat::Type> PluginFormat::getScannableTypes()
{
    static const std::array<Type, 3> scannable { Type::CLAP, Type::Kontakt, Type::VST3 };
    return scannable;
}

std::vector<juce::File> PluginFormat::getClapPathFolders (const juce::String& clapPath)
{
    std::vector<juce::File> folders;

    // Formatted as PATH is. An empty or relative entry would name a folder that depends on
    // where the program was started from, so it is left out.
    for (const auto& entry : juce::StringArray::fromTokens (clapPath, ":", {}))
        if (juce::File::isAbsolutePath (entry))
            folders.emplace_back (entry);

    return folders;
}

juce::FileSearchPath PluginFormat::getDefaultSearchPaths (Type type)
{
    juce::FileSearchPath path;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    switch (type)
    {
        case Type::VST3:
            // The per-user folder comes before the system-wide ones, in the order of the
            // VST3 standard's list for Linux.
            path.add (home.getChildFile (".vst3"));
            path.add (juce::File ("/usr/lib/vst3"));
            path.add (juce::File ("/usr/local/lib/vst3"));
            break;

        case Type::CLAP:
            // The folders the user named in CLAP_PATH come first, as the CLAP standard asks
            // hosts to read them; then the system-wide folders before the per-user one.
            for (const auto& folder : getClapPathFolders (juce::SystemStats::getEnvironmentVariable ("CLAP_PATH", {})))
                path.add (folder);

            path.add (juce::File ("/usr/lib/clap"));
            path.add (juce::File ("/usr/local/lib/clap"));
            path.add (home.getChildFile (".clap"));
            break;

        case Type::Kontakt:
            path.add (juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory));
            break;

        case Type::AAX:
        case Type::AudioUnit:
            break;
    }

    return path;
}

} // namespace zarvo
