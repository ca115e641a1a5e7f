#pragma once

#include "zarvo/data/PluginFormat.h"
#include "zarvo/data/PluginStatistics.h"
#include "zarvo/data/ProductEntry.h"
#include "zarvo/data/Version.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace zarvo
{

/** One entry of the plug-in list: what a scan found, what the Product Database says about it,
    when that was last compared, and the user's options. A plain value. */
class PluginInformation final
{
public:
    PluginInformation() = default;
    explicit PluginInformation (juce::PluginDescription description);

    const juce::PluginDescription& getDescription() const noexcept  { return description; }
    const ProductEntry& getProductEntry() const noexcept             { return productEntry; }

    juce::Time getLastSyncedTime() const noexcept                    { return lastSyncedTime; }
    void setLastSyncedTime (juce::Time time) noexcept                { lastSyncedTime = time; }

    bool isExcludedFromSync() const noexcept                         { return excludedFromSync; }
    void setExcludedFromSync (bool shouldBeExcluded) noexcept        { excludedFromSync = shouldBeExcluded; }
    bool isHidden() const noexcept                                   { return hidden; }
    void setHidden (bool shouldBeHidden) noexcept                    { hidden = shouldBeHidden; }

    juce::String getPdbPath() const                                  { return productEntry.pdbPath; }
    juce::URL getPdbUrl() const                                      { return juce::URL (productEntry.url); }
    Version getLocalVersion() const                                  { return Version (description.version); }
    Version getPdbVersion() const                                    { return Version (productEntry.pdbVersion); }

    /** The format named by the description. The list only holds descriptions whose format the
        scanners set; a name that is none of the format names (a hand-edited settings file)
        reads as AAX, a format that is never scanned. */
    PluginFormat::Type getFormat() const;

    /** The format named by a description, or none for an unknown name. */
    static std::optional<PluginFormat::Type> formatOf (const juce::PluginDescription& description);

    /** What lists and scan reports match plug-ins by: format and unique id together. An
        unknown format has a value of its own, so such plug-ins match each other by id and
        never one of a real format. */
    using Key = uint64_t;
    static Key keyOf (std::optional<PluginFormat::Type> format, int32_t uniqueId) noexcept;
    static Key keyOf (const juce::PluginDescription& description);

    /** The format of a key; none for the value of unknown formats. */
    static std::optional<PluginFormat::Type> formatOfKey (Key key) noexcept;

    /** The manufacturer whose plug-ins come with the operating system: a sync leaves them
        out, and the table hides them until its manufacturer filter is changed. */
    static constexpr const char* systemManufacturer = "Apple";

    /** Replaces the description; a new version text makes the entry unsynced again. */
    void setDescription (juce::PluginDescription newDescription);

    /** Merges a fresh database answer; true when nothing changed. */
    bool updateProductEntry (const ProductEntry& answer)              { return productEntry.update (answer); }

    PluginStatistics getStatistics() const;

    /** A "PluginInformation" element holding the description, the product entry and the options. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** False when the element is not a "PluginInformation". Parts that are missing from the
        element keep their values; a missing time reads as 0. */
    bool fromXml (juce::XmlElement& xml);

private:
    // Reads the stored list straight into the entries' fields.
    friend class PluginListText;

    juce::PluginDescription description;
    ProductEntry productEntry;
    juce::Time lastSyncedTime;
    bool excludedFromSync = false;
    bool hidden = false;
};

} // namespace zarvo
