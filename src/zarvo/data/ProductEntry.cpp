/*
 * Builds Product Database entries from the web API's JSON objects and from stored "PdbEntry"
 * elements, writes them back as elements, and merges a later answer into a kept entry. Status
 * names go through one table in both directions, so the stored text and the enum stay matched. The
 * merge goes through a helper that assigns a field only when its value differs and records that
 * one did.
 */
#include "zarvo/data/ProductEntry.h"

#include <utility>

namespace zarvo
{

namespace
{
// Sets `changed` only on a real difference, so a run of calls tells whether any field changed. An
// unchanged field is not written.
template <typename Value>
void assign (Value& field, const Value& newValue, bool& changed)
{
    if (! (field == newValue))
    {
        field = newValue;
        changed = true;
    }
}
} // namespace

// The uid arrives as hexadecimal text, so "1a" gives 26. Text that is not hexadecimal gives what
// JUCE's hex reading makes of it.
ProductEntry::ProductEntry (const juce::var& json)
    : uid (json["uid"].toString().getHexValue32()),
      brand (json["brand"].toString()),
      pdbVersion (json["pdbVersion"].toString()),
      pdbPath (json["pdbPath"].toString()),
      pdbDevId (static_cast<int> (json["pdbDevId"])),
      url (json["url"].toString()),
      pdbUpdatedTo (json["pdbUpdatedTo"].toString()),
      statusInfo (json["statusInfo"].toString()),
      status (statusFromString (json["status"].toString()))
{
}

std::unique_ptr<juce::XmlElement> ProductEntry::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("PdbEntry");
    xml->setAttribute ("brand", brand);
    xml->setAttribute ("pdbVersion", pdbVersion);
    xml->setAttribute ("pdbPath", pdbPath);
    xml->setAttribute ("pdbDevId", pdbDevId);
    xml->setAttribute ("url", url);
    xml->setAttribute ("pdbStatus", statusToString (status));
    xml->setAttribute ("statusInfo", statusInfo);
    return xml;
}

// Only the stored fields are read, so uid and pdbUpdatedTo keep their values. A missing attribute
// reads as empty text or 0, and its status as unsynced.
bool ProductEntry::fromXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName ("PdbEntry"))
        return false;

    brand = xml.getStringAttribute ("brand");
    pdbVersion = xml.getStringAttribute ("pdbVersion");
    pdbPath = xml.getStringAttribute ("pdbPath");
    pdbDevId = xml.getIntAttribute ("pdbDevId");
    url = xml.getStringAttribute ("url");
    status = statusFromString (xml.getStringAttribute ("pdbStatus"));
    statusInfo = xml.getStringAttribute ("statusInfo");
    return true;
}

namespace
{
/** Compared with as they are: a stored list names a status for every entry. */
constexpr std::pair<ProductEntry::Status, const char*> statusNames[] {
    { ProductEntry::Status::unsynced,   "unsynced" },
    { ProductEntry::Status::notFound,   "notFound" },
    { ProductEntry::Status::localNewer, "localNewer" },
    { ProductEntry::Status::pdbNewer,   "pdbNewer" },
    { ProductEntry::Status::upToDate,   "upToDate" },
    { ProductEntry::Status::ignore,     "ignore" },
};
} // namespace

// A status missing from the table gives empty text.
juce::String ProductEntry::statusToString (Status s)
{
    for (const auto& [status, name] : statusNames)
        if (status == s)
            return name;

    return {};
}

ProductEntry::Status ProductEntry::statusFromString (const juce::String& name)
{
    for (const auto& [status, text] : statusNames)
        if (name == text)
            return status;

    return Status::unsynced;
}

// An answer carrying pdbUpdatedTo overrides its own fields. For example, pdbUpdatedTo "2.1" makes
// pdbVersion "2.1" and status upToDate, whatever the answer's pdbVersion and status say. Every
// field is assigned even after a change, and uid and pdbUpdatedTo are never merged.
bool ProductEntry::update (const ProductEntry& answer)
{
    bool changed = false;
    const bool raised = answer.pdbUpdatedTo.isNotEmpty();

    assign (brand, answer.brand, changed);
    assign (pdbVersion, raised ? answer.pdbUpdatedTo : answer.pdbVersion, changed);
    assign (pdbPath, answer.pdbPath, changed);
    assign (pdbDevId, answer.pdbDevId, changed);
    assign (url, answer.url, changed);
    assign (status, raised ? Status::upToDate : answer.status, changed);
    assign (statusInfo, answer.statusInfo, changed);

    return ! changed;
}

// The first developer that matches on id, name or one of its aka entries ends the search. An empty
// list gives false.
bool ProductEntry::isFromDeveloper (std::vector<Developer> developers) const
{
    for (const auto& developer : developers)
        if (pdbDevId == developer.id || brand == developer.name || developer.aka.contains (brand, false))
            return true;

    return false;
}

} // namespace zarvo
