/*
 * Keeps the plug-in list in a shared vector that snapshots may still hold, and copies it only when
 * it must change while shared. Two position indexes sit beside it: the first position of each
 * unique id, and the first position of each format-and-id key. Every change takes its vector from
 * writableEntries, then patches or rebuilds the indexes, raises revision and sends a change
 * message. descriptionsRevision is raised too whenever descriptions or membership change. Changes
 * by id act only on the first entry with that id; changes by key act on every entry with that key.
 */
#include "zarvo/data/PluginList.h"

#include "zarvo/data/OutsideText.h"
#include "zarvo/data/PluginListText.h"

#include <atomic>
#include <limits>

namespace zarvo
{

namespace
{
// The stored list of far more than 100,000 plug-ins; entries are three levels deep.
constexpr OutsideText::Limits storedTextLimits { 1024 * 1024 * 1024, 64 };
} // namespace

// The indexes hold positions, not addresses, and the copy keeps the order, so they stay right
// after it. Every mutation must take its vector from here, or a snapshot would see the change.
std::vector<PluginInformation>& PluginList::writableEntries()
{
    // Entries still shared with a snapshot stay as they were for it; a snapshot let go of on
    // another thread was done reading them before its count went down.
    if (entries.use_count() > 1)
        entries = std::make_shared<std::vector<PluginInformation>> (*entries);
    else
        std::atomic_thread_fence (std::memory_order_acquire);

    return *entries;
}

std::optional<size_t> PluginList::indexOf (int32_t uniqueId) const
{
    if (const auto found = firstById.find (uniqueId); found != firstById.end())
        return found->second;

    return std::nullopt;
}

void PluginList::indexAppended (size_t position)
{
    const auto& description = (*entries)[position].getDescription();
    // try_emplace leaves an earlier position in place, and positions are appended in ascending
    // order, so each id keeps its first entry.
    firstById.try_emplace (description.uniqueId, position);

    // A false return means the key is already indexed, so two entries share both format and id.
    // The flag then makes forEachWithKey scan the rest of the list.
    if (! firstByKey.tryEmplace (PluginInformation::keyOf (description), position))
        hasRepeatedKeys = true;
}

void PluginList::rebuildIndex()
{
    firstById.clear();
    firstByKey.clear();
    // It is cleared only here, before the loop sets it again for any key that still repeats, so
    // removals can turn the scan off.
    hasRepeatedKeys = false;
    const auto& plugins = *entries;
    firstById.reserve (plugins.size());
    firstByKey.reserve (plugins.size());

    for (size_t i = 0; i < plugins.size(); ++i)
        indexAppended (i);
}

std::unique_ptr<juce::XmlElement> PluginList::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("Plugins");
    xml->setAttribute ("version", 1);

    // Appending a child walks the whole child list; prepending from the back keeps this linear.
    const auto& plugins = *entries;

    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        xml->prependChildElement (it->toXml().release());

    return xml;
}

bool PluginList::fromXml (juce::XmlElement& xml)
{
    if (! xml.hasTagName ("Plugins"))
        return false;

    // A missing attribute reads as 0. A version of 0 counts as an empty list: it is accepted
    // without touching the entries and without a message.
    version = xml.getIntAttribute ("version");

    if (version == 0)
        return true;

    auto& plugins = writableEntries();
    // Entries are appended to those already present. Children that are not PluginInformation
    // elements are skipped, yet the revisions still move.
    plugins.reserve (plugins.size() + static_cast<size_t> (xml.getNumChildElements()));

    for (auto* child : xml.getChildIterator())
    {
        PluginInformation plugin;

        if (plugin.fromXml (*child))
        {
            plugins.push_back (std::move (plugin));
            indexAppended (plugins.size() - 1);
        }
    }

    ++revision;
    ++descriptionsRevision;
    sendChangeMessage();
    return true;
}

juce::String PluginList::toXmlText() const
{
    return PluginListText::write (*entries);
}

bool PluginList::fromXmlText (const juce::String& text)
{
    auto contents = PluginListText::read (text);

    if (! contents.has_value())
    {
        // Text that was written by hand or by another writer is read as outside XML, into
        // the tree JUCE's parser would have built from it.
        if (auto parsed = OutsideText::parseXml (text, storedTextLimits); ! parsed.failed())
            return fromXml (*parsed.element);

        // This is reached only when OutsideText refused or could not parse the text. A parsed root
        // other than Plugins makes fromXml return false instead.
        return false;
    }

    fromXmlText (std::move (*contents));
    return true;
}

void PluginList::fromXmlText (PluginListText::Contents&& contents)
{
    version = contents.version;

    if (version == 0)
        return;

    auto& plugins = writableEntries();

    // An empty list takes the read vector whole and indexes it once. A non-empty one gets each
    // entry appended and indexed in turn.
    if (plugins.empty())
    {
        plugins = std::move (contents.plugins);
        rebuildIndex();
    }
    else
    {
        plugins.reserve (plugins.size() + contents.plugins.size());

        for (auto& plugin : contents.plugins)
        {
            plugins.push_back (std::move (plugin));
            indexAppended (plugins.size() - 1);
        }
    }

    ++revision;
    ++descriptionsRevision;
    sendChangeMessage();
}

std::vector<PluginInformation> PluginList::getPlugins (bool includeExcluded) const
{
    std::vector<PluginInformation> result;
    // The result is a copy, so later changes to the list do not reach it.
    result.reserve (entries->size());

    for (const auto& plugin : *entries)
        if (includeExcluded || ! plugin.isExcludedFromSync())
            result.push_back (plugin);

    return result;
}

std::optional<PluginInformation> PluginList::find (int32_t uniqueId) const
{
    if (const auto position = indexOf (uniqueId))
        return (*entries)[*position];

    return std::nullopt;
}

PluginStatistics PluginList::getStatistics() const
{
    PluginStatistics statistics;

    for (const auto& plugin : *entries)
        statistics += plugin.getStatistics();

    return statistics;
}

void PluginList::remove (int32_t uniqueId)
{
    if (const auto position = indexOf (uniqueId))
    {
        auto& plugins = writableEntries();
        // Only the entry at the id's first position is erased. Every later position shifts down by
        // one, so the indexes are rebuilt rather than patched.
        plugins.erase (plugins.begin() + static_cast<std::ptrdiff_t> (*position));
        rebuildIndex();
        ++revision;
        ++descriptionsRevision;
        sendChangeMessage();
    }
}

void PluginList::setExcludedFromSync (int32_t uniqueId, bool shouldBeExcluded)
{
    if (const auto position = indexOf (uniqueId))
    {
        // The description is unchanged, so descriptionsRevision stays as it was.
        writableEntries()[*position].setExcludedFromSync (shouldBeExcluded);
        ++revision;
        sendChangeMessage();
    }
}

void PluginList::setHidden (int32_t uniqueId, bool shouldBeHidden)
{
    if (const auto position = indexOf (uniqueId))
    {
        writableEntries()[*position].setHidden (shouldBeHidden);
        ++revision;
        sendChangeMessage();
    }
}

void PluginList::clear()
{
    // A snapshot still held keeps the old entries.
    entries = std::make_shared<std::vector<PluginInformation>>();
    rebuildIndex();
    ++revision;
    ++descriptionsRevision;
    sendChangeMessage();
}

template <typename Function>
bool PluginList::forEachWithKey (const PluginKey& key, Function&& function)
{
    const auto bits = key.toBits();
    const auto first = firstByKey.find (bits);

    if (! first.has_value())
        return false;

    auto& plugins = writableEntries();
    function (plugins[*first]);

    // The index holds only the smallest position of a key, so any repeats lie after it. For
    // example, key K at positions 2 and 5 calls the function on 2 through the index, then on 5
    // through the scan.
    if (hasRepeatedKeys)
        for (auto i = *first + 1; i < plugins.size(); ++i)
            if (PluginInformation::keyOf (plugins[i].getDescription()) == bits)
                function (plugins[i]);

    return true;
}

std::optional<int> PluginList::findPosition (int32_t uniqueId) const
{
    if (const auto position = indexOf (uniqueId))
        return static_cast<int> (*position);

    return std::nullopt;
}

std::optional<int> PluginList::findPosition (const PluginKey& key) const
{
    if (const auto position = firstByKey.find (key.toBits()))
        return static_cast<int> (*position);

    return std::nullopt;
}

std::optional<PluginInformation> PluginList::find (const PluginKey& key) const
{
    if (const auto position = firstByKey.find (key.toBits()))
        return (*entries)[*position];

    return std::nullopt;
}

void PluginList::remove (const PluginKey& key)
{
    remove (std::span<const PluginKey> (&key, 1));
}

void PluginList::remove (std::span<const PluginKey> keys)
{
    KeyIndex doomed;
    doomed.reserve (keys.size());
    bool anyFound = false;

    // Only keys present in the list are collected, each once. When none is present, nothing
    // changes and no message is sent.
    for (const auto& key : keys)
    {
        if (firstByKey.contains (key.toBits()))
        {
            doomed.tryEmplace (key.toBits(), 0);
            anyFound = true;
        }
    }

    if (! anyFound)
        return;

    // Every entry with a doomed key is erased, not just the first, and the rest keep their order.
    std::erase_if (writableEntries(), [&doomed] (const PluginInformation& plugin) { return doomed.contains (PluginInformation::keyOf (plugin.getDescription())); });
    rebuildIndex();
    ++revision;
    ++descriptionsRevision;
    sendChangeMessage();
}

void PluginList::setExcludedFromSync (const PluginKey& key, bool shouldBeExcluded)
{
    if (forEachWithKey (key, [shouldBeExcluded] (PluginInformation& plugin) { plugin.setExcludedFromSync (shouldBeExcluded); }))
    {
        ++revision;
        sendChangeMessage();
    }
}

void PluginList::setHidden (const PluginKey& key, bool shouldBeHidden)
{
    if (forEachWithKey (key, [shouldBeHidden] (PluginInformation& plugin) { plugin.setHidden (shouldBeHidden); }))
    {
        ++revision;
        sendChangeMessage();
    }
}

void PluginList::applyScanReport (const ScanReport& report)
{
    applyChanges (report.changesRef(), report.refreshedRef());
}

void PluginList::applyChanges (std::span<const ScanReport::Change> changes,
                               std::span<const ScanReport::RefreshedPlugin> refreshed)
{
    // The same outcome as applying each change on its own in turn, but
    // removals only mark their entries and the list is compacted once at the end, so a rescan
    // that removes thousands of plug-ins stays linear. The entries of one key are chained in
    // list order from the first of them.
    constexpr auto endOfChain = std::numeric_limits<size_t>::max();
    auto& plugins = writableEntries();
    KeyIndex firstOfKey;
    firstOfKey.reserve (plugins.size() + changes.size());
    std::vector<size_t> nextOfKey (plugins.size(), endOfChain);

    // Walking from the back makes each key's first position its smallest and chains the positions
    // in ascending order. For example, with K at 2 and 5: at 5, next is endOfChain and first is 5;
    // at 2, next becomes 5 and first becomes 2.
    for (auto i = plugins.size(); i-- > 0;)
    {
        const auto key = PluginInformation::keyOf (plugins[i].getDescription());
        nextOfKey[i] = firstOfKey.find (key).value_or (endOfChain);
        firstOfKey.set (key, i);
    }

    std::vector<bool> removed (plugins.size(), false);

    // A refreshed plug-in keeps everything of its entry but where it lies and its category.
    for (const auto& refresh : refreshed)
    {
        // Refreshes run before the changes and reach every entry of the key. The version is kept,
        // so setDescription leaves the sync status as it was.
        const auto first = firstOfKey.find (PluginInformation::keyOf (refresh.description));

        for (auto position = first.value_or (endOfChain); position != endOfChain; position = nextOfKey[position])
        {
            auto description = plugins[position].getDescription();
            description.fileOrIdentifier = refresh.description.fileOrIdentifier;
            description.category = refresh.description.category;
            plugins[position].setDescription (std::move (description));
        }
    }

    const auto addOrUpdateDescription = [&] (const juce::PluginDescription& description)
    {
        const auto key = PluginInformation::keyOf (description);

        if (const auto first = firstOfKey.find (key))
        {
            // For an existing key only the first entry is updated; later entries with the same key
            // keep their old descriptions.
            plugins[*first].setDescription (description);
            return;
        }

        // removed and nextOfKey grow along with plugins, so all three stay the same length for the
        // compaction below.
        firstOfKey.set (key, plugins.size());
        plugins.emplace_back (description);
        removed.push_back (false);
        nextOfKey.push_back (endOfChain);
    };

    for (const auto& change : changes)
    {
        if (const auto* added = std::get_if<ScanReport::AddedPlugin> (&change))
        {
            addOrUpdateDescription (added->description);
        }
        else if (const auto* updated = std::get_if<ScanReport::UpdatedPlugin> (&change))
        {
            addOrUpdateDescription (updated->description);
        }
        else if (const auto* gone = std::get_if<ScanReport::RemovedPlugin> (&change))
        {
            // A removal that names an unknown format removes nothing.
            if (! PluginInformation::formatOf (gone->description).has_value())
                continue;

            const auto key = PluginInformation::keyOf (gone->description);

            if (const auto first = firstOfKey.find (key))
            {
                for (auto position = *first; position != endOfChain; position = nextOfKey[position])
                    removed[position] = true;

                // Forgetting the key means a later addition of it in the same report appends a
                // fresh entry instead of updating one already marked for removal.
                firstOfKey.forget (key);
            }
        }
    }

    size_t kept = 0;

    for (size_t i = 0; i < plugins.size(); ++i)
    {
        if (removed[i])
            continue;

        if (kept != i)
            plugins[kept] = std::move (plugins[i]);

        ++kept;
    }

    plugins.resize (kept);
    rebuildIndex();
    // The revision is raised and the message sent even when the report changed nothing.
    ++revision;
    ++descriptionsRevision;
    sendChangeMessage();
}

std::vector<int32_t> PluginList::applyProductEntries (std::span<const ProductEntry> entries)
{
    const auto now = juce::Time::getCurrentTime();
    std::vector<int32_t> changedIds;
    bool touchedAny = false;
    // In this method, entries is the span of answers, which hides the member of that name; the
    // list's vector is plugins.
    auto& plugins = writableEntries();

    for (const auto& entry : entries)
    {
        // Answers match by id alone, so each reaches the first entry with that id whatever its
        // format.
        if (const auto position = indexOf (entry.uid))
        {
            auto& plugin = plugins[*position];
            plugin.setLastSyncedTime (now);
            touchedAny = true;

            // updateProductEntry returns true when nothing changed, so only ids whose entry
            // changed are collected, in answer order. Every matched entry gets the same sync time.
            if (! plugin.updateProductEntry (entry))
                changedIds.push_back (entry.uid);
        }
    }

    // A sync that changes no entry still moves the sync times; without a change message they
    // would never reach the stored list.
    if (touchedAny)
    {
        ++revision;
        sendChangeMessage();
    }

    return changedIds;
}

} // namespace zarvo
