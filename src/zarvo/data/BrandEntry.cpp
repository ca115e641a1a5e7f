/*
 * Converts one brand record between the web answer's JSON, a stored XML element and plain fields,
 * and builds the logo address from the record's logo name.
 */
#include "zarvo/data/BrandEntry.h"

namespace zarvo
{

// Absent keys read as a void var, so they give id 0 and empty strings instead of failing; the
// portal fields come from a nested object.
BrandEntry::BrandEntry (const juce::var& json)
    : pdbDevId (static_cast<int> (json["pdbDevId"])),
      brand (json["brand"].toString()),
      pdbDevName (json["pdbDevName"].toString()),
      logo50 (json["logo50"].toString()),
      logo100 (json["logo100"].toString()),
      portal { json["portal"]["name"].toString(), json["portal"]["url"].toString(), json["portal"]["desc"].toString() },
      url (json["url"].toString())
{
}

std::unique_ptr<juce::XmlElement> BrandEntry::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("BrandEntry");
    xml->setAttribute ("pdbDevId", pdbDevId);
    xml->setAttribute ("brand", brand);
    xml->setAttribute ("logo50", logo50);
    xml->setAttribute ("logo100", logo100);
    xml->setAttribute ("portalName", portal.name);
    xml->setAttribute ("portalUrl", portal.url);
    xml->setAttribute ("portalDesc", portal.desc);
    xml->setAttribute ("url", url);
    return xml;
}

bool BrandEntry::fromXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName ("BrandEntry"))
        return false;

    // Missing attributes fall back to 0 and empty strings, so an element with the right tag
    // overwrites every field except pdbDevName.
    pdbDevId = xml.getIntAttribute ("pdbDevId");
    brand = xml.getStringAttribute ("brand");
    logo50 = xml.getStringAttribute ("logo50");
    logo100 = xml.getStringAttribute ("logo100");
    portal.name = xml.getStringAttribute ("portalName");
    portal.url = xml.getStringAttribute ("portalUrl");
    portal.desc = xml.getStringAttribute ("portalDesc");
    url = xml.getStringAttribute ("url");
    return true;
}

std::optional<juce::URL> BrandEntry::getLogoUrl() const
{
    if (logo50.isEmpty())
        return std::nullopt;

    // Joins the image server, the 50-pixel path and the logo's file name; logo100 is only carried,
    // never used for an address.
    return juce::URL (juce::String (imageServer) + "/i/news/50/" + logo50);
}

} // namespace zarvo
