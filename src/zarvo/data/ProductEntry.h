#pragma once

#include "zarvo/data/Developer.h"

#include <memory>
#include <vector>

namespace zarvo
{

/** What the Product Database says about one plug-in. A plain value. */
struct ProductEntry final
{
    /** The names are part of the stored form, the web API and the theme. */
    enum class Status : int32_t
    {
        unsynced = 0,
        notFound = 1,
        localNewer = 2,
        pdbNewer = 3,
        upToDate = 4,
        ignore = 5
    };

    ProductEntry() = default;

    /** Reads one object of the web API's "products" or "createPdbResult" arrays. Never fails:
        missing keys read as empty texts, 0 or `unsynced`. */
    explicit ProductEntry (const juce::var& json);

    /** A "PdbEntry" element. The uid and pdbUpdatedTo are not stored: the uid is the owning
        plug-in's, and pdbUpdatedTo only means something in the answer that carries it. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** False, leaving the entry untouched, when the element is not a "PdbEntry". */
    bool fromXml (const juce::XmlElement& xml);

    static juce::String statusToString (Status status);

    /** Unknown names (and "neverSynced", the old name) give `unsynced`. */
    static Status statusFromString (const juce::String& name);

    /** Merges a fresh answer of the database; true when nothing changed. */
    bool update (const ProductEntry& answer);

    /** True when the entry belongs to one of the developers, by id, name or other name. */
    bool isFromDeveloper (std::vector<Developer> developers) const;

    bool operator== (const ProductEntry&) const = default;

    int32_t uid = 0;
    juce::String brand;
    juce::String pdbVersion;
    juce::String pdbPath;
    int32_t pdbDevId = 0;
    juce::String url;
    juce::String pdbUpdatedTo;
    juce::String statusInfo;
    Status status = Status::unsynced;
};

} // namespace zarvo
