/*
 * Builds the configuration from the web answer or from stored XML; only the help address and theme
 * go into XML.
 */
#include "zarvo/data/Config.h"

namespace zarvo
{

Config::Config (const juce::var& json)
    : helpUrl (json["helpUrl"].toString()),
      theme (json["theme"]),
      appVersionWindows (json["appVersionWindows"].toString()),
      appUrlWindows (json["appUrlWindows"].toString())
{
}

// The version and installer fields keep their defaults, because the stored element does not hold
// them.
Config::Config (const juce::XmlElement& xml)
{
    fromXml (xml);
}

std::unique_ptr<juce::XmlElement> Config::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("Config");
    xml->setAttribute ("helpUrl", helpUrl);
    xml->addChildElement (theme.toXml().release());
    return xml;
}

bool Config::fromXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName ("Config"))
        return false;

    helpUrl = xml.getStringAttribute ("helpUrl");

    // The result is whatever the theme's own fromXml reports.
    if (const auto* themeXml = xml.getChildByName ("Theme"))
        return theme.fromXml (*themeXml);

    return false;
}

} // namespace zarvo
