#pragma once

#include "zarvo/data/OutsideText.h"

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

    /** Reads the JSON text; no value when it is not a JSON object, or when it is larger or
        nested deeper than `limits` allow. Missing entries read as empty texts. */
    static std::optional<VST3ModuleInfo> parseJson (const juce::String& text);

    /** Reads JSON from raw bytes; no value when they are not UTF-8 either. */
    static std::optional<VST3ModuleInfo> parseJson (const char* data, size_t size);

    /** Reads a "moduleinfo.json" file; no value when it is missing, unreadable or too large. */
    static std::optional<VST3ModuleInfo> readFile (const juce::File& file);

    /** A module's own description is a few kilobytes and four levels deep. */
    static constexpr OutsideText::Limits limits { 4 * 1024 * 1024, 32 };
};

} // namespace zarvo
