/*
 * Reads a VST3 module's moduleinfo.json. The byte form and the file form both bound the size with
 * limits.maxBytes and decode the text, then share the text parser, which keeps only string values.
 */
#include "zarvo/scanner/VST3ModuleInfo.h"

namespace zarvo
{

namespace
{
juce::String textOf (const juce::var& object, const char* key)
{
    const auto& value = object[key];
    // A key that is missing, or that holds a number, array or object, reads as empty text.
    return value.isString() ? value.toString() : juce::String();
}
} // namespace

std::optional<VST3ModuleInfo> VST3ModuleInfo::parseJson (const char* data, size_t size)
{
    const auto text = OutsideText::fromUtf8 (data, size, limits.maxBytes);

    if (text.failed())
        return std::nullopt;

    return parseJson (text.text);
}

std::optional<VST3ModuleInfo> VST3ModuleInfo::readFile (const juce::File& file)
{
    const auto text = OutsideText::readFile (file, limits.maxBytes);

    if (text.failed())
        return std::nullopt;

    return parseJson (text.text);
}

std::optional<VST3ModuleInfo> VST3ModuleInfo::parseJson (const juce::String& text)
{
    const auto parsed = OutsideText::parseJson (text, limits);
    const auto& root = parsed.value;

    if (parsed.failed() || ! root.isObject())
        return std::nullopt;

    VST3ModuleInfo info;
    info.name = textOf (root, "Name");
    info.version = textOf (root, "Version");
    // Without a "Factory Info" object, the inner lookup finds no object, so the vendor is empty
    // rather than the parse failing.
    info.factoryVendor = textOf (root["Factory Info"], "Vendor");

    if (const auto* classes = root["Classes"].getArray())
    {
        for (const auto& entry : *classes)
        {
            // An entry that is not an object is skipped, and the module is still read.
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
