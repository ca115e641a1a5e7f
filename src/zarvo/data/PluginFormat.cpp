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

std::optional<PluginFormat::Type> PluginFormat::fromString (const juce::String& name)
{
    for (auto type : { Type::VST3, Type::AudioUnit, Type::AAX, Type::CLAP, Type::Kontakt })
        if (name == toString (type))
            return type;

    jassertfalse;
    return std::nullopt;
}

std::span<const PluginFormat::Type> PluginFormat::getScannableTypes()
{
    static const std::array<Type, 3> scannable { Type::CLAP, Type::Kontakt, Type::VST3 };
    return scannable;
}

juce::FileSearchPath PluginFormat::getDefaultSearchPaths (Type type)
{
    juce::FileSearchPath path;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    switch (type)
    {
        case Type::VST3:
            // The per-user folder comes before the system-wide one.
            path.add (home.getChildFile (".vst3"));
            path.add (juce::File ("/usr/lib/vst3"));
            break;

        case Type::CLAP:
            // The system-wide folder comes before the per-user one.
            path.add (juce::File ("/usr/lib/clap"));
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
