/*
 * Turns the form's operating-system and format ticks into an XML element and back. toXml writes
 * one child per group, with one attribute per name. fromXml reads those attributes back into
 * optionals, so a stored element that lacks a name or a whole child gives empty ticks. The name
 * tables set both the attribute spelling and, through the enums' order, which slot each attribute
 * fills.
 */
#include "zarvo/ui/entryform/CreateProductEntryDefaults.h"

namespace zarvo
{

namespace
{
constexpr const char* rootTag = "CreateProductEntryDefaults";
constexpr const char* operatingSystemsTag = "OperatingSystems";
constexpr const char* formatsTag = "PluginFormats";

// Index i of each table names slot i of the matching array, so Format::vst (1) is written and read
// as "vst".
constexpr const char* operatingSystemNames[] { "windows", "mac", "macArm", "linux" };
constexpr const char* formatNames[] { "vst3", "vst", "au", "clap", "aax", "standalone" };

// These checks fail the build when an enum gains a value without a name, instead of letting the
// loops read past a table.
static_assert (std::size (operatingSystemNames) == (size_t) CreateProductEntryDefaults::OperatingSystem::count);
static_assert (std::size (formatNames) == (size_t) CreateProductEntryDefaults::Format::count);

template <size_t size>
void writeTicks (juce::XmlElement& child, const std::array<std::optional<bool>, size>& ticks, const char* const (&names)[size])
{
    for (size_t i = 0; i < size; ++i)
        child.setAttribute (names[i], ticks[i].value_or (false) ? 1 : 0);
}

template <size_t size>
void readTicks (const juce::XmlElement* child, std::array<std::optional<bool>, size>& ticks, const char* const (&names)[size])
{
    for (size_t i = 0; i < size; ++i)
    {
        // Reset first, so a name missing from the element leaves the slot empty rather than
        // keeping its earlier value.
        ticks[i].reset();

        // A null child (the group is absent) empties every slot of that group.
        if (child != nullptr && child->hasAttribute (names[i]))
            ticks[i] = child->getBoolAttribute (names[i]);
    }
}
} // namespace

juce::StringRef CreateProductEntryDefaults::getAttributeName (OperatingSystem system)
{
    return operatingSystemNames[(size_t) system];
}

juce::StringRef CreateProductEntryDefaults::getAttributeName (Format format)
{
    return formatNames[(size_t) format];
}

std::unique_ptr<juce::XmlElement> CreateProductEntryDefaults::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (rootTag);
    writeTicks (*xml->createNewChildElement (operatingSystemsTag), operatingSystems, operatingSystemNames);
    writeTicks (*xml->createNewChildElement (formatsTag), formats, formatNames);
    return xml;
}

bool CreateProductEntryDefaults::fromXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase (rootTag))
        return false;

    readTicks (xml.getChildByName (operatingSystemsTag), operatingSystems, operatingSystemNames);
    readTicks (xml.getChildByName (formatsTag), formats, formatNames);
    return true;
}

} // namespace zarvo
