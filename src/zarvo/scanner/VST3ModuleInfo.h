#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace zarvo
{

/** What a VST3 bundle's "moduleinfo.json" says about the module: enough to describe
    its plug-ins without loading its code. */
struct VST3ModuleInfo
{
    struct ClassInfo
    {
        juce::String cid;
        juce::String category;
        juce::String name;
        juce::String vendor;
        juce::String version;
        juce::StringArray subCategories;
    };

    juce::String name;
    juce::String version;
    juce::String factoryVendor;
    std::vector<ClassInfo> classes;

    /** Reads the JSON text; no value when it is not a JSON object. Missing entries read
        as empty texts. */
    static std::optional<VST3ModuleInfo> parseJson (const juce::String& text);
};

} // namespace zarvo
