#include "zarvo/data/PluginInformation.h"

#include <array>

namespace zarvo
{

PluginInformation::PluginInformation (juce::PluginDescription d)
    : description (std::move (d))
{
}

std::optional<PluginFormat::Type> PluginInformation::formatOf (const juce::PluginDescription& d)
{
    // Asked for every entry of the list by every scan report, so the names are made once.
    // Most lists are mostly VST3, so that name is tried first.
    static const auto names = []
    {
        std::array<std::pair<PluginFormat::Type, juce::String>, 5> result;
        size_t i = 0;

        for (auto type : { PluginFormat::Type::VST3, PluginFormat::Type::CLAP, PluginFormat::Type::Kontakt,
                           PluginFormat::Type::AudioUnit, PluginFormat::Type::AAX })
            result[i++] = { type, PluginFormat::toString (type) };

        return result;
    }();

    for (const auto& [type, name] : names)
        if (d.pluginFormatName == name)
            return type;

    return std::nullopt;
}

PluginFormat::Type PluginInformation::getFormat() const
{
    return formatOf (description).value_or (PluginFormat::Type::AAX);
}

void PluginInformation::setDescription (juce::PluginDescription newDescription)
{
    if (newDescription.version != description.version)
        productEntry.status = ProductEntry::Status::unsynced;

    description = std::move (newDescription);
}

PluginStatistics PluginInformation::getStatistics() const
{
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
