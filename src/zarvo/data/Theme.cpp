#include "zarvo/data/Theme.h"

namespace zarvo
{

namespace
{
struct ColourKey
{
    const char* name;
    juce::Colour Theme::*colour;
};

const ColourKey statusColours[] = {
    { "neverSyncedBg", &Theme::neverSyncedBg }, { "neverSyncedTxt", &Theme::neverSyncedTxt },
    { "notFoundBg", &Theme::notFoundBg },       { "notFoundTxt", &Theme::notFoundTxt },
    { "localNewerBg", &Theme::localNewerBg },   { "localNewerTxt", &Theme::localNewerTxt },
    { "upToDateBg", &Theme::upToDateBg },       { "upToDateTxt", &Theme::upToDateTxt },
    { "pdbNewerBg", &Theme::pdbNewerBg },       { "pdbNewerTxt", &Theme::pdbNewerTxt },
    { "ignoreBg", &Theme::ignoreBg },           { "ignoreTxt", &Theme::ignoreTxt },
};

const ColourKey buttonColours[] = {
    { "updateZarvoBg", &Theme::updateZarvoBg },       { "updateZarvoTxt", &Theme::updateZarvoTxt },
    { "updateZarvoBgHov", &Theme::updateZarvoBgHov }, { "updateZarvoTxtHov", &Theme::updateZarvoTxtHov },
};

/** Six digits mean an opaque colour; anything shorter than eight characters gets an opaque
    alpha in front, which also makes a missing colour "ff", the fully transparent 0x000000ff. */
juce::Colour colourFromJson (const juce::var& value)
{
    auto text = value.toString();

    if (text.length() < 8)
        text = "ff" + text;

    return juce::Colour::fromString (text);
}

template <size_t N>
void readJsonColours (Theme& theme, const juce::var& json, const ColourKey (&keys)[N])
{
    for (const auto& key : keys)
        theme.*key.colour = colourFromJson (json[key.name]);
}

template <size_t N>
std::unique_ptr<juce::XmlElement> writeColours (const Theme& theme, const char* tag, const ColourKey (&keys)[N])
{
    auto xml = std::make_unique<juce::XmlElement> (tag);

    for (const auto& key : keys)
        xml->setAttribute (key.name, (theme.*key.colour).toString());

    return xml;
}

template <size_t N>
void readXmlColours (Theme& theme, const juce::XmlElement* xml, const ColourKey (&keys)[N])
{
    if (xml == nullptr)
        return;

    for (const auto& key : keys)
        theme.*key.colour = juce::Colour::fromString (xml->getStringAttribute (key.name));
}
} // namespace

Theme::Theme (const juce::var& json)
    : version (static_cast<int> (json["version"]))
{
    if (version != 1)
        return;

    readJsonColours (*this, json["status"], statusColours);
    readJsonColours (*this, json["buttons"], buttonColours);
}

std::unique_ptr<juce::XmlElement> Theme::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("Theme");
    xml->addChildElement (writeColours (*this, "Status", statusColours).release());
    xml->addChildElement (writeColours (*this, "Buttons", buttonColours).release());
    return xml;
}

bool Theme::fromXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName ("Theme"))
        return false;

    readXmlColours (*this, xml.getChildByName ("Status"), statusColours);
    readXmlColours (*this, xml.getChildByName ("Buttons"), buttonColours);
    return true;
}

} // namespace zarvo
