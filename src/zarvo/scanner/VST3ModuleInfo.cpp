#include "zarvo/scanner/VST3ModuleInfo.h"

namespace zarvo
{

namespace
{
juce::String textOf (const juce::var& object, const char* key)
{
    const auto& value = object[key];
    return value.isString() ? value.toString() : juce::String();
}
} // namespace

std::optional<VST3ModuleInfo> VST3ModuleInfo::parseJson (const juce::String& text)
{
    juce::var root;

    if (juce::JSON::parse (text, root).failed() || ! root.isObject())
        return std::nullopt;

    VST3ModuleInfo info;
    info.name = textOf (root, "Name");
    info.version = textOf (root, "Version");
    info.factoryVendor = textOf (root["Factory Info"], "Vendor");

    if (const auto* classes = root["Classes"].getArray())
    {
        for (const auto& entry : *classes)
        {
            if (! entry.isObject())
                continue;

            ClassInfo classInfo;
            classInfo.cid = textOf (entry, "CID");
            classInfo.category = textOf (entry, "Category");
            classInfo.name = textOf (entry, "Name");
            classInfo.vendor = textOf (entry, "Vendor");
            classInfo.version = textOf (entry, "Version");

            if (const auto* subCategories = entry["Sub Categories"].getArray())
                for (const auto& subCategory : *subCategories)
                    classInfo.subCategories.add (subCategory.toString());

            info.classes.push_back (std::move (classInfo));
        }
    }

    return info;
}

} // namespace zarvo
