#pragma once

#include "zarvo/data/KeyIndex.h"
#include "zarvo/data/PluginInformation.h"
#include "zarvo/data/PluginListText.h"
#include "zarvo/data/PluginKey.h"
#include "zarvo/data/ScanReport.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace zarvo
{

/** The installed plug-ins, in list order. Entries are found by unique id alone (the first in
    list order) or, for the changes of a scan, by unique id and format. Lookups are hashed, so
    a list of many thousands of plug-ins stays quick. Message thread only, except for the
    snapshots it gives. */
class PluginList final : public juce::ChangeBroadcaster
{
public:
    PluginList() = default;

    int32_t getVersion() const noexcept                         { return version; }
    void setCurrentVersion() noexcept                           { version = 1; }

    int size() const noexcept                                   { return static_cast<int> (entries->size()); }
    const PluginInformation& getPluginAt (int position) const  { return (*entries)[static_cast<size_t> (position)]; }

    using Snapshot = std::shared_ptr<const std::vector<PluginInformation>>;

    /** The entries as they are now, for any thread to read. Costs no copy: the list shares its
        entries with the snapshot and copies them only if it changes while the snapshot is
        still held. */
    Snapshot getSnapshot() const                                { return entries; }

    /** A "Plugins" element of version 1 with one "PluginInformation" per entry. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Appends the entries of a stored list. A list stored without a schema version is dropped.
        The element is not changed (a child's tag is renamed while it is read, then put back). */
    bool fromXml (juce::XmlElement& xml);

    /** The text of toXml() on one line without a header, written straight from the entries:
        the form in which the settings keep the list. */
    juce::String toXmlText() const;

    /** The same as parsing the text with JUCE and calling fromXml, without building the
        element tree for text in the form that toXmlText() gives. False when the text is not
        a "Plugins" element. */
    bool fromXmlText (const juce::String& text);

    /** fromXmlText for the text that PluginListText::read gave these contents for. */
    void fromXmlText (PluginListText::Contents&& contents);

    std::vector<PluginInformation> getPlugins (bool includeExcluded) const;
    std::optional<PluginInformation> find (int32_t uniqueId) const;
    bool contains (int32_t uniqueId) const                      { return firstById.contains (uniqueId); }
    PluginStatistics getStatistics() const;

    void remove (int32_t uniqueId);
    void setExcludedFromSync (int32_t uniqueId, bool shouldBeExcluded);
    void setHidden (int32_t uniqueId, bool shouldBeHidden);
    void clear();

    /** Applies the changes of a scan report in order, and gives the refreshed plug-ins their
        file and category, then sends one change message. */
    void applyChanges (std::span<const ScanReport::Change> changes,
                       std::span<const ScanReport::RefreshedPlugin> refreshed = {});

    /** Applies all a scan report holds for the list: its changes and refreshed plug-ins. */
    void applyScanReport (const ScanReport& report);

    /** Merges Product Database answers into the plug-ins with their uids and stamps those
        plug-ins with the current time. Returns the ids whose entry changed. Sends one change
        message when any plug-in was touched, so that the new sync times are stored too. */
    std::vector<int32_t> applyProductEntries (std::span<const ProductEntry> entries);

    //==============================================================================
    // One plug-in named by its id and format: views act on the plug-in of their row, not on
    // whichever entry comes first with its id. The key of an entry whose format name is
    // unknown names exactly such entries. Every entry with the key is acted on.

    /** Grows with every change of the entries, whether or not a change message follows, so
        that a view holding list positions can tell that they may be stale before the message
        arrives. */
    uint64_t getRevision() const noexcept                       { return revision; }

    /** Grows with every change of the entries except those of their sync state and of their
        hidden and excluded flags (a sync answer, hiding, excluding): while it stays, every entry
        keeps its position and its description, so that a view may keep what it derived from
        them. */
    uint64_t getDescriptionsRevision() const noexcept           { return descriptionsRevision; }

    /** The position of the first entry with the id. */
    std::optional<int> findPosition (int32_t uniqueId) const;

    /** The position of the first entry with the key. */
    std::optional<int> findPosition (const PluginKey& key) const;
    std::optional<PluginInformation> find (const PluginKey& key) const;
    bool contains (const PluginKey& key) const                  { return firstByKey.contains (key.toBits()); }

    /** Each sends one change message when an entry with the key was found. */
    void remove (const PluginKey& key);
    void setExcludedFromSync (const PluginKey& key, bool shouldBeExcluded);
    void setHidden (const PluginKey& key, bool shouldBeHidden);

    /** Erases every entry with one of the keys, compacting the list once: one change message
        when anything was erased. */
    void remove (std::span<const PluginKey> keys);

private:
    /** The entries to change, no longer shared with a snapshot. */
    std::vector<PluginInformation>& writableEntries();
    std::optional<size_t> indexOf (int32_t uniqueId) const;
    template <typename Function>
    bool forEachWithKey (const PluginKey& key, Function&& function);
    void indexAppended (size_t position);
    void rebuildIndex();

    int32_t version = -1;
    std::shared_ptr<std::vector<PluginInformation>> entries = std::make_shared<std::vector<PluginInformation>>();
    // Sync answers come in list order; the nodes of a standard map, allocated in list order
    // as well, are then read one after the other.
    std::unordered_map<int32_t, size_t> firstById;
    KeyIndex firstByKey;
    // Whether some key is held by more than one entry (possible only in a stored list): without
    // that, a keyed change touches the indexed entry alone.
    bool hasRepeatedKeys = false;
    uint64_t revision = 0;
    uint64_t descriptionsRevision = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginList)
};

} // namespace zarvo
