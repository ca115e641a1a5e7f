/*
 * Holds one plug-in list entry as a plain value and converts it to and from its stored XML
 * element. The format is read with PluginFormat::readName, so an unknown format name gives no
 * value instead of an assertion. keyOf packs that format and the unique id into the one 64-bit key
 * that PluginKey and the list's indexes use. setDescription is where a version change resets the
 * sync status. fromXml reads the PluginDescription, PdbEntry and options children, each only when
 * present.
 */
#include "zarvo/data/PluginInformation.h"

namespace zarvo
{

PluginInformation::PluginInformation (juce::PluginDescription d)
    : description (std::move (d))
{
}

std::optional<PluginFormat::Type> PluginInformation::formatOf (const juce::PluginDescription& d)
{
    return PluginFormat::readName (d.pluginFormatName);
}

namespace
{
// This sits above the five format values, which run from 0 to 4, so a key made from an unknown
// name never equals a key of a real format.
constexpr PluginInformation::Key unknownFormat = 0xff;
} // namespace

PluginInformation::Key PluginInformation::keyOf (std::optional<PluginFormat::Type> format, int32_t uniqueId) noexcept
{
    // The format fills the upper 32 bits and the id, cast to unsigned, fills the lower 32, so a
    // negative id cannot spill into the format bits. For example, VST3 (4) with id -1 gives
    // 0x4FFFFFFFF.
    const Key formatBits = format.has_value() ? static_cast<Key> (*format) : unknownFormat;
    return (formatBits << 32) | static_cast<uint32_t> (uniqueId);
}

PluginInformation::Key PluginInformation::keyOf (const juce::PluginDescription& description)
{
    return keyOf (formatOf (description), description.uniqueId);
}

std::optional<PluginFormat::Type> PluginInformation::formatOfKey (Key key) noexcept
{
    // This expects a key made by keyOf, whose upper half is either 0 to 4 or the unknown value.
    const auto formatBits = key >> 32;

    if (formatBits == unknownFormat)
        return std::nullopt;

    return static_cast<PluginFormat::Type> (formatBits);
}

PluginFormat::Type PluginInformation::getFormat() const
{
    return formatOf (description).value_or (PluginFormat::Type::AAX);
}

void PluginInformation::setDescription (juce::PluginDescription newDescription)
{
    // The versions are compared before the move, since the old version text is gone afterwards. A
    // new description with the same version keeps the entry's status.
    if (newDescription.version != description.version)
        productEntry.status = ProductEntry::Status::unsynced;

    description = std::move (newDescription);
}

PluginStatistics PluginInformation::getStatistics() const
{
    // These are the counts of this one entry, so the list can sum them with +=. An unknown format
    // adds to no format count.
    PluginStatistics statistics;
    statistics.numPlugins = 1;
    statistics.numExcludedFromSync = excludedFromSync ? 1 : 0;
    statistics.numHidden = hidden ? 1 : 0;
    statistics.numByStatus[productEntry.status] = 1;

    if (const auto format = formatOf (description))
        statistics.numByFormat[*format] = 1;

    return statistics;
}

std::unique_ptr<juce::XmlElement> PluginInformation::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("PluginInformation");
    xml->setAttribute ("lastSyncedTime", lastSyncedTime.toISO8601 (false));

    auto descriptionXml = description.createXml();
    descriptionXml->setTagName ("PluginDescription");

    auto options = std::make_unique<juce::XmlElement> ("options");
    options->setAttribute ("excludedFromSync", excludedFromSync ? 1 : 0);
    options->setAttribute ("hidden", hidden ? 1 : 0);

    // Prepending is constant time; the children end up in the order description, entry, options.
    xml->prependChildElement (options.release());
    xml->prependChildElement (productEntry.toXml().release());
    xml->prependChildElement (descriptionXml.release());
    return xml;
}

bool PluginInformation::fromXml (juce::XmlElement& xml)
{
    if (! xml.hasTagName ("PluginInformation"))
        return false;

    lastSyncedTime = juce::Time::fromISO8601 (xml.getStringAttribute ("lastSyncedTime"));

    if (auto* descriptionXml = xml.getChildByName ("PluginDescription"))
    {
        // JUCE reads descriptions only from its own tag; the stored name is put back afterwards
        // so that the caller's element is left as it was.
        const auto storedTag = descriptionXml->getTagName();
        descriptionXml->setTagName ("PLUGIN");
        description.loadFromXml (*descriptionXml);
        descriptionXml->setTagName (storedTag);
    }

    if (const auto* entryXml = xml.getChildByName ("PdbEntry"))
        productEntry.fromXml (*entryXml);

    if (const auto* options = xml.getChildByName ("options"))
    {
        excludedFromSync = options->getBoolAttribute ("excludedFromSync", false);
        hidden = options->getBoolAttribute ("hidden", false);
    }

    return true;
}

} // namespace zarvo
