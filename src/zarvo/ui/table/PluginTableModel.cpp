/*
 * Builds the rows of the plug-in table from the plug-in list: it filters and sorts them, paints
 * text cells, hands out cell components, and tracks ticked and marked plug-ins by key.
 * PluginTableModel passes filter and sort settings to its Impl. Impl keeps a flat copy of what
 * filtering and sorting read, as Entry records plus one string of lower-cased texts, and
 * per-column ranks. It refreshes these only when the list's revision moves. Every filter or sort
 * change runs refilter or resort: save the selected plug-ins, update the entries, filter, sort,
 * reselect, then notify. Rows are positions into the entries, and once the list has changed a row
 * is mapped back to the list through its key.
 */
#include "zarvo/ui/table/PluginTableModel.h"

#include "zarvo/ui/table/LogoCellComponent.h"
#include "zarvo/ui/table/SelectionColumnComponent.h"
#include "zarvo/ui/table/StatusColumnComponent.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <string_view>

namespace zarvo
{

namespace
{
// Format types and statuses are taken to run from 0 to these counts minus one: format i sets bit i
// of an eight-bit mask, and a status value indexes the count array and the status mask.
constexpr int numFormats = 5;
constexpr int numStatuses = 6;

// The name of each format type, indexed by its numeric value and built once on first use. Because
// index i matches type i, bit i of an entry's format mask and bit i of the filter mask name the
// same format.
const std::array<juce::String, numFormats>& getFormatNames()
{
    static const auto names = []
    {
        std::array<juce::String, numFormats> result;

        for (int i = 0; i < numFormats; ++i)
            result[(size_t) i] = PluginFormat::toString (static_cast<PluginFormat::Type> (i));

        return result;
    }();

    return names;
}

/** The UTF-8 bytes of a text, without a copy. Byte order of UTF-8 is code point order, the
    order of JUCE's own comparison. */
std::string_view viewOf (const juce::String& text)
{
    // The view points into the String's own buffer, so it is valid only while that String lives
    // unchanged; denseRanks uses such views and drops them within one pass.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** The first eight bytes, most significant first: comparing these orders most texts. */
uint64_t prefixOf (std::string_view text)
{
    // Example: a name of two bytes b0 b1 puts b0 in the top byte, b1 in the next, and zeros below.
    // A text that is a prefix of a longer one therefore never gets the larger prefix, and equal
    // prefixes fall back to a full comparison in updateRanks.
    uint64_t prefix = 0;

    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < text.size() ? static_cast<unsigned char> (text[i]) : 0u);

    return prefix;
}

struct VersionHash final
{
    size_t operator() (const Version& v) const noexcept
    {
        // Mixes major, minor, patch and build in order by multiply-and-add, so versions differing
        // in any one field usually hash apart. Each field is cast to unsigned 32 bits first, so a
        // negative value wraps rather than sign-extends.
        auto h = static_cast<uint64_t> (static_cast<uint32_t> (v.major));
        h = h * 0x9e3779b97f4a7c15ull + static_cast<uint32_t> (v.minor);
        h = h * 0x9e3779b97f4a7c15ull + static_cast<uint32_t> (v.patch);
        h = h * 0x9e3779b97f4a7c15ull + static_cast<uint32_t> (v.build);
        return static_cast<size_t> (h);
    }
};

/** The rank of each value among the distinct values, ascending; equal values share a rank.
    Hashing first keeps the sort to the few distinct values of a column. */
template <typename Value, typename Hash = std::hash<Value>, typename ValueOf>
std::vector<uint32_t> denseRanks (size_t count, ValueOf&& valueOf)
{
    // idOfValue gives each distinct value an id in first-seen order, and values holds the values
    // by id. Example: VST3, AU, VST3 get ids 0, 1, 0. Sorting the two values puts AU (id 1) at
    // rank 0 and VST3 (id 0) at rank 1, so the result is 1, 0, 1.
    std::unordered_map<Value, uint32_t, Hash> idOfValue;
    std::vector<Value> values;
    std::vector<uint32_t> result (count);

    for (size_t i = 0; i < count; ++i)
    {
        const auto [it, isNew] = idOfValue.try_emplace (valueOf (i), static_cast<uint32_t> (values.size()));

        if (isNew)
            values.push_back (it->first);

        result[i] = it->second;
    }

    // Only the distinct values are sorted, through their ids; rankOfId then turns each id into its
    // place in that order.
    std::vector<uint32_t> order (values.size());
    std::iota (order.begin(), order.end(), 0u);
    std::sort (order.begin(), order.end(), [&values] (uint32_t a, uint32_t b) { return values[a] < values[b]; });

    std::vector<uint32_t> rankOfId (values.size());

    for (uint32_t rank = 0; rank < order.size(); ++rank)
        rankOfId[order[rank]] = rank;

    for (auto& id : result)
        id = rankOfId[id];

    return result;
}

const juce::Image& getPlaceholderLogo()
{
    // A 50 by 50 image of one flat colour, drawn once and returned by reference for every row
    // whose brand has no logo.
    static const juce::Image placeholder = []
    {
        juce::Image image (juce::Image::RGB, 50, 50, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (51, 51, 51));
        return image;
    }();

    return placeholder;
}
} // namespace

// Impl leaves out a plug-in when a filter returns true for it. This filter matches when the
// description's manufacturer name equals one of the names exactly, case included; an empty name
// list matches nothing.
PluginFilter createManufacturerFilter (std::vector<juce::String> manufacturerNames)
{
    return [names = std::move (manufacturerNames)] (const PluginInformation& plugin)
    {
        return std::find (names.begin(), names.end(), plugin.getDescription().manufacturerName) != names.end();
    };
}

//==============================================================================
/** The filter chain, the rows and their order. What a filter or a sort looks at is taken from
    the list once per change of the list (lower-cased texts) or once per column (ranks), so
    that a keystroke only scans flat memory and sorts integers. */
class PluginTableModel::Impl final : private juce::ChangeListener
{
public:
    // The list must outlive the Impl, which listens to it from here until the destructor; brands
    // may be null, and then every row gets the placeholder logo.
    Impl (PluginTableModel& m, PluginList& list, BrandList* brands)
        : model (m), pluginList (list), brandList (brands)
    {
        // The default filters are set before the first refilter because readEntries runs them on
        // every entry.
        filters = createDefaultFilters();
        pluginList.addChangeListener (this);
        refilter();
    }

    ~Impl() override
    {
        pluginList.removeChangeListener (this);
    }

    int getNumRows() const noexcept        { return static_cast<int> (rows.size()); }

    /** The list position of a row's plug-in now: the row's own position while the list is as
        it was when the rows were made, the plug-in's new position after a change. */
    std::optional<int> getPosition (int row) const
    {
        // Out-of-range rows, negative ones included, give no position.
        if (! juce::isPositiveAndBelow (row, rows.size()))
            return std::nullopt;

        const auto position = rows[(size_t) row];

        // While the list's revision equals the one the entries were read at, entry positions are
        // list positions. Otherwise the key is looked up again, which gives nothing once the
        // plug-in has left the list.
        if (pluginList.getRevision() == entriesRevision)
            return static_cast<int> (position);

        return pluginList.findPosition (entries[position].key);
    }

    std::optional<PluginKey> getKey (int row) const
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
            return std::nullopt;

        return entries[rows[(size_t) row]].key;
    }

    // A linear scan over the shown rows; a plug-in that the filters leave out has no row.
    std::optional<int> findRow (const PluginKey& key) const
    {
        for (size_t row = 0; row < rows.size(); ++row)
            if (entries[rows[row]].key == key)
                return static_cast<int> (row);

        return std::nullopt;
    }

    /** Adds the key of every shown plug-in that is not excluded from sync. */
    void collectCheckable (KeySet& keys) const
    {
        keys.reserve (keys.size() + rows.size());
        // An unchanged list lets the cached excluded flag be read. After a change each row is
        // mapped to its plug-in's current position and the current flag is read; rows whose
        // plug-in is gone add nothing. Keys already in the set stay, so checkAll adds to the
        // ticks.
        const bool isCurrent = pluginList.getRevision() == entriesRevision;

        for (size_t row = 0; row < rows.size(); ++row)
        {
            const auto& entry = entries[rows[row]];

            if (isCurrent)
            {
                if (! entry.excluded)
                    keys.insert (entry.key);
            }
            else if (const auto position = getPosition (static_cast<int> (row)))
            {
                if (! pluginList.getPluginAt (*position).isExcludedFromSync())
                    keys.insert (entry.key);
            }
        }
    }

    // A row without a plug-in gives an empty image. The logo is sought by developer id first, then
    // by brand name; with no brand list, or no logo found, the shared placeholder is returned.
    juce::Image getLogo (int row) const
    {
        const auto position = getPosition (row);

        if (! position.has_value())
            return {};

        const auto entry = pluginList.getPluginAt (*position).getProductEntry();

        if (brandList != nullptr)
        {
            if (auto logo = brandList->getBrandLogo (entry.pdbDevId))
                return *logo;

            if (auto logo = brandList->getBrandLogoByName (entry.brand))
                return *logo;
        }

        return getPlaceholderLogo();
    }

    //==============================================================================
    void setSearchText (const juce::String& text)
    {
        // The search text and the entry texts are lower-cased by the same call, so matching
        // ignores case; filterRows searches for the std::string copy.
        searchText = text.toLowerCase();
        searchNeedle = searchText.toStdString();
        refilter();
    }

    void setBrandFilter (std::vector<Developer> developers)
    {
        brandFilter = std::move (developers);
        // Drops the cached per-entry brand results so that filterRows recomputes them against the
        // new developers.
        brandPassRevision.reset();
        refilter();
    }

    void setFormatFilter (std::vector<PluginFormat::Type> formats)
    {
        formatFilter = std::move (formats);
        // Example: formats with values 0 and 2 give the mask 0b101, and an entry passes when its
        // own mask shares at least one bit. An empty list leaves the mask at zero, which shows
        // every format.
        formatFilterMask = 0;

        for (auto format : formatFilter)
            formatFilterMask |= static_cast<uint8_t> (1u << static_cast<int> (format));

        refilter();
    }

    void setStatusFilter (std::vector<ProductEntry::Status> statuses)
    {
        statusFilter = std::move (statuses);
        // Statuses outside the known range set no bit. If no given status is in range, the mask
        // stays zero and no plug-in is filtered by status.
        statusFilterMask = 0;

        for (auto status : statusFilter)
            if (juce::isPositiveAndBelow (static_cast<int> (status), numStatuses))
                statusFilterMask |= static_cast<uint8_t> (1u << static_cast<int> (status));

        refilter();
    }

    void setShowOnlyExcludedFromSync (bool shouldShowOnlyExcluded)
    {
        showOnlyExcludedFromSync = shouldShowOnlyExcluded;
        refilter();
    }

    void setShowOnlyHidden (bool shouldShowOnlyHidden)
    {
        showOnlyHidden = shouldShowOnlyHidden;
        refilter();
    }

    void setSortOrder (int columnId, bool forwards)
    {
        // On an unchanged list only the rows are re-sorted and no change message is sent; a
        // changed list goes through refilter instead.
        sortColumnId = columnId;
        sortForwards = forwards;
        resort();
    }

    const std::vector<PluginFormat::Type>& getFormatFilter() const noexcept       { return formatFilter; }
    const std::vector<ProductEntry::Status>& getStatusFilter() const noexcept     { return statusFilter; }
    bool getShowOnlyExcludedFromSync() const noexcept                             { return showOnlyExcludedFromSync; }
    bool getShowOnlyHidden() const noexcept                                       { return showOnlyHidden; }
    int getSortColumnId() const noexcept                                          { return sortColumnId; }
    bool isSortedForwards() const noexcept                                        { return sortForwards; }

    // The counts of the last filterRows pass, by status; statuses with a zero count are left out
    // of the map.
    std::unordered_map<ProductEntry::Status, int32_t> getStatusCounts() const
    {
        std::unordered_map<ProductEntry::Status, int32_t> result;

        for (int i = 0; i < numStatuses; ++i)
            if (statusCounts[(size_t) i] > 0)
                result[static_cast<ProductEntry::Status> (i)] = statusCounts[(size_t) i];

        return result;
    }

    //==============================================================================
    void refilter()
    {
        // The selection is read first because getSelectedKeys maps selected rows through the
        // current rows and entries, which the next two steps replace. Sorting orders the new rows,
        // and showRows restores the selection on them before listeners hear of the change.
        const auto selection = getSelectedKeys();
        updateEntries();
        filterRows();
        sortRows();
        showRows (selection);
        model.sendChangeMessage();
    }

    void resort()
    {
        // The sort keys are those of the list as it was; a changed list is read again first.
        if (pluginList.getRevision() != entriesRevision)
        {
            refilter();
            return;
        }

        // The same steps as refilter, without re-reading or re-filtering.
        const auto selection = getSelectedKeys();
        sortRows();
        showRows (selection);
    }

private:
    /** What the filters and the sort need of one list entry. */
    struct Entry final
    {
        // The key a row is mapped back through after the list changes; ticks, marks and the saved
        // selection are stored under it.
        PluginKey key;
        // The lower-cased name, manufacturer name and category in `texts`, each ended by a
        // zero byte, which no search text holds: a match never spans two of them.
        uint32_t textBegin = 0;
        uint32_t nameEnd = 0;
        uint32_t manufacturerEnd = 0;
        uint32_t textEnd = 0;
        ProductEntry::Status status = ProductEntry::Status::unsynced;
        uint8_t formatMask = 0;                 // the formats whose name begins the format name
        bool hidden = false;
        bool excluded = false;
        // True when a default filter matches the plug-in; such an entry gets no row and no status
        // count.
        bool leftOutByDefault = false;
    };

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        // Any change message from the list runs a full refilter, and updateEntries decides from
        // the revisions how much to re-read.
        if (source == &pluginList)
            refilter();
    }

    juce::TableListBox* getTable() const
    {
        // The owner's table is returned only while this model is attached to it, so a detached
        // model never updates the table or reads its selection.
        auto& table = model.owner.getTable();
        return table.getModel() == &model ? &table : nullptr;
    }

    std::string_view textOf (uint32_t begin, uint32_t end) const
    {
        // Offsets are byte positions into texts, with end one past the last byte, so a field's
        // zero separator is not part of its text.
        return { texts.data() + begin, end - begin };
    }

    void updateEntries()
    {
        const auto revision = pluginList.getRevision();

        if (entriesRevision == revision)
            return;

        // The code takes an unchanged descriptions revision to mean the texts, keys and count are
        // as read, which the assertion below checks. Then only sync state and flags are refreshed;
        // any other change re-reads every entry.
        if (entriesDescriptionsRevision == pluginList.getDescriptionsRevision())
            updateSyncStateAndFlags();
        else
            readEntries();

        entriesRevision = revision;
        // Both paths may change the product entries that the brand check reads, so it is
        // recomputed on next use. Ticked and marked keys are then pruned of plug-ins that have
        // left the list.
        brandPassRevision.reset();
        model.forgetRemovedPlugins();
    }

    /** A sync answer, hiding or excluding changed the entries in place: their texts, keys and
        the ranks of the columns that show the description stay as they are. */
    void updateSyncStateAndFlags()
    {
        jassert (entries.size() == static_cast<size_t> (pluginList.size()));

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& plugin = pluginList.getPluginAt (static_cast<int> (i));
            auto& entry = entries[i];
            entry.status = plugin.getProductEntry().status;
            entry.hidden = plugin.isHidden();
            entry.excluded = plugin.isExcludedFromSync();
            entry.leftOutByDefault = isLeftOutByDefault (plugin);
        }

        // Only these three columns rank values that a sync or flag change can alter; the name,
        // format, category, developer and installed-version ranks stay valid.
        for (auto column : { availableVersionColumn, statusColumn, lastSyncedColumn })
            ranksReady[(size_t) column] = false;
    }

    bool isLeftOutByDefault (const PluginInformation& plugin) const
    {
        return std::any_of (filters.begin(), filters.end(), [&plugin] (const PluginFilter& filter) { return filter (plugin); });
    }

    void readEntries()
    {
        const auto count = static_cast<size_t> (pluginList.size());
        // Every entry is reset, so format masks and flags start from zero; texts is rebuilt from
        // empty with capacity reserved up front.
        entries.assign (count, {});
        texts.clear();
        texts.reserve (count * 48);

        // Appends the lower-cased text and returns the new end offset. Per entry the layout is
        // name, zero, manufacturer, zero, category, so the developer text runs from nameEnd + 1 to
        // manufacturerEnd.
        const auto append = [this] (const juce::String& text)
        {
            const auto lower = text.toLowerCase();
            texts.append (lower.toRawUTF8(), lower.getNumBytesAsUTF8());
            return static_cast<uint32_t> (texts.size());
        };

        const auto& formatNames = getFormatNames();

        for (size_t i = 0; i < count; ++i)
        {
            const auto& plugin = pluginList.getPluginAt (static_cast<int> (i));
            const auto& description = plugin.getDescription();
            auto& entry = entries[i];

            entry.key = PluginKey::of (description);
            entry.textBegin = static_cast<uint32_t> (texts.size());
            entry.nameEnd = append (description.name);
            texts.push_back ('\0');
            entry.manufacturerEnd = append (description.manufacturerName);
            texts.push_back ('\0');
            entry.textEnd = append (description.category);
            entry.status = plugin.getProductEntry().status;
            entry.hidden = plugin.isHidden();
            entry.excluded = plugin.isExcludedFromSync();

            // Bit f is set when the format name starts with the name of format type f. A name
            // matching no type sets no bit, and any non-empty format filter then leaves that entry
            // out.
            for (int f = 0; f < numFormats; ++f)
                if (description.pluginFormatName.startsWith (formatNames[(size_t) f]))
                    entry.formatMask |= static_cast<uint8_t> (1u << f);

            entry.leftOutByDefault = isLeftOutByDefault (plugin);
        }

        // Records the description revision these texts belong to. Every column's ranks are
        // dropped, since any of them may now be out of date.
        entriesDescriptionsRevision = pluginList.getDescriptionsRevision();
        ranksReady.fill (false);
    }

    void updateBrandPass()
    {
        if (brandPassRevision == entriesRevision)
            return;

        // One flag per entry, indexed like entries, from ProductEntry::isFromDeveloper with the
        // current developers.
        brandPass.assign (entries.size(), false);

        for (size_t i = 0; i < entries.size(); ++i)
            brandPass[i] = pluginList.getPluginAt (static_cast<int> (i)).getProductEntry().isFromDeveloper (brandFilter);

        brandPassRevision = entriesRevision;
    }

    void filterRows()
    {
        // Counts are taken after the default, hidden and format filters but before the search,
        // brand, status and excluded filters. The counts therefore stay put while the search text,
        // brand filter or status filter changes.
        statusCounts.fill (0);
        rows.clear();

        if (! brandFilter.empty())
            updateBrandPass();

        const bool searching = ! searchNeedle.empty();

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];

            // Hidden plug-ins show only in the hidden-only view, and the others only outside it.
            if (entry.leftOutByDefault || entry.hidden != showOnlyHidden)
                continue;

            if (formatFilterMask != 0 && (entry.formatMask & formatFilterMask) == 0)
                continue;

            const auto status = static_cast<int> (entry.status);

            // A status outside the known range is not counted, and any non-empty status filter
            // leaves such an entry out.
            if (juce::isPositiveAndBelow (status, numStatuses))
                ++statusCounts[(size_t) status];

            if (searching && textOf (entry.textBegin, entry.textEnd).find (searchNeedle) == std::string_view::npos)
                continue;

            // brandPass is current here because updateBrandPass ran above whenever the developer
            // list is not empty.
            if (! brandFilter.empty() && ! brandPass[i])
                continue;

            if (statusFilterMask != 0 && (! juce::isPositiveAndBelow (status, numStatuses) || (statusFilterMask & (1u << status)) == 0))
                continue;

            if (showOnlyExcludedFromSync && ! entry.excluded)
                continue;

            // Rows are in list order at this point; sortRows reorders them.
            rows.push_back (static_cast<uint32_t> (i));
        }
    }

    /** Ranks of the entries by a column's own key. Names rank every entry apart (equal names in
        list order), so a column's rank followed by the name rank orders any two entries. */
    void updateRanks (int columnId)
    {
        // Ranks are indexed by entry position. They are rebuilt only after readEntries or
        // updateSyncStateAndFlags clears the ready flag of the column.
        auto& ranks = ranksOf[(size_t) columnId];

        if (ranksReady[(size_t) columnId])
            return;

        const auto count = entries.size();
        const auto pluginAt = [this] (size_t i) -> const PluginInformation& { return pluginList.getPluginAt (static_cast<int> (i)); };

        switch (columnId)
        {
            case nameColumn:
            {
                // Lower-cased names are compared by their eight-byte prefix as one integer, then
                // by full text only when prefixes are equal. Ties fall to list position, so equal
                // names keep list order and each entry gets its own rank.
                std::vector<std::pair<uint64_t, uint32_t>> order (count);

                for (size_t i = 0; i < count; ++i)
                    order[i] = { prefixOf (textOf (entries[i].textBegin, entries[i].nameEnd)), static_cast<uint32_t> (i) };

                std::sort (order.begin(), order.end(), [this] (const auto& a, const auto& b)
                {
                    if (a.first != b.first)
                        return a.first < b.first;

                    const auto nameA = textOf (entries[a.second].textBegin, entries[a.second].nameEnd);
                    const auto nameB = textOf (entries[b.second].textBegin, entries[b.second].nameEnd);

                    if (const auto c = nameA.compare (nameB); c != 0)
                        return c < 0;

                    return a.second < b.second;
                });

                ranks.resize (count);

                for (size_t rank = 0; rank < count; ++rank)
                    ranks[order[rank].second] = static_cast<uint32_t> (rank);

                break;
            }

            case formatColumn:
                // Format and category rank on the description's own text, case included, while the
                // developer column ranks on the lower-cased copy in texts.
                ranks = denseRanks<std::string_view> (count, [&] (size_t i) { return viewOf (pluginAt (i).getDescription().pluginFormatName); });
                break;

            case categoryColumn:
                ranks = denseRanks<std::string_view> (count, [&] (size_t i) { return viewOf (pluginAt (i).getDescription().category); });
                break;

            case developerColumn:
                ranks = denseRanks<std::string_view> (count, [&] (size_t i) { return textOf (entries[i].nameEnd + 1, entries[i].manufacturerEnd); });
                break;

            case installedVersionColumn:
                ranks = denseRanks<Version, VersionHash> (count, [&] (size_t i) { return pluginAt (i).getLocalVersion(); });
                break;

            case availableVersionColumn:
                ranks = denseRanks<Version, VersionHash> (count, [&] (size_t i) { return pluginAt (i).getPdbVersion(); });
                break;

            case statusColumn:
                // Status values already order the statuses, so each value serves as its own rank.
                ranks.resize (count);

                for (size_t i = 0; i < count; ++i)
                    ranks[i] = static_cast<uint32_t> (entries[i].status);

                break;

            case lastSyncedColumn:
                // Times rank by milliseconds, so the default time of a never-synced plug-in ranks
                // before any later sync.
                ranks = denseRanks<juce::int64> (count, [&] (size_t i) { return pluginAt (i).getLastSyncedTime().toMilliseconds(); });
                break;

            default:
                jassertfalse;
                return;
        }

        ranksReady[(size_t) columnId] = true;
    }

    void sortRows()
    {
        const bool isKnownColumn = sortColumnId >= nameColumn && sortColumnId <= lastSyncedColumn;

        // Sorting by a column that has no sort key keeps list order.
        jassert (isKnownColumn);

        if (isKnownColumn)
        {
            // Name ranks are always needed because they form the low half of every sort key.
            updateRanks (nameColumn);
            updateRanks (sortColumnId);
        }

        std::vector<std::pair<uint64_t, uint32_t>> keyed (rows.size());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto position = rows[i];
            // Example: two rows with column rank 2 and name ranks 7 and 3 get keys 2·2^32+7 and
            // 2·2^32+3. The column decides first and the name breaks the tie. An unknown column
            // keeps the list position as the key, which keeps list order.
            uint64_t key = position;

            if (isKnownColumn)
            {
                key = ranksOf[nameColumn][position];

                if (sortColumnId != nameColumn)
                    key |= static_cast<uint64_t> (ranksOf[(size_t) sortColumnId][position]) << 32;
            }

            keyed[i] = { key, position };
        }

        // Keys are unique, so descending is the exact reverse of ascending, tie-breaks included.
        if (sortForwards)
            std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        else
            std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });

        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].second;
    }

    /** The plug-ins of the table's selected rows, read before the rows change. */
    std::optional<KeySet> getSelectedKeys() const
    {
        // With no table, or nothing selected, there is no saved selection, and showRows then
        // leaves the table's selection as it is.
        auto* table = getTable();

        if (table == nullptr || table->getNumSelectedRows() == 0)
            return std::nullopt;

        KeySet keys;
        const auto selected = table->getSelectedRows();

        for (int i = 0; i < selected.getNumRanges(); ++i)
        {
            const auto range = selected.getRange (i);

            // The row bound skips selected row numbers beyond the current rows.
            for (auto row = range.getStart(); row < range.getEnd() && row < getNumRows(); ++row)
                keys.insert (entries[rows[(size_t) row]].key);
        }

        return keys;
    }

    /** Brings the table up to date with the rows, cell components included, and selects the
        rows of the plug-ins that were selected. */
    void showRows (const std::optional<KeySet>& selection)
    {
        auto* table = getTable();

        if (table == nullptr)
            return;

        // updateContent makes the table ask again for the row count and cell components before the
        // selection is set on the new rows.
        table->updateContent();

        if (selection.has_value())
        {
            juce::SparseSet<int> selectedRows;
            int runStart = -1;

            // The loop runs one past the last row, where nothing is selected, so a run reaching
            // the last row still gets closed. Example: plug-ins selected at rows 1, 2 and 4 of 5
            // give the ranges [1, 3) and [4, 5).
            for (int row = 0; row <= getNumRows(); ++row)
            {
                const bool isSelected = row < getNumRows() && selection->contains (entries[rows[(size_t) row]].key);

                if (isSelected && runStart < 0)
                    runStart = row;

                if (! isSelected && runStart >= 0)
                {
                    selectedRows.addRange ({ runStart, row });
                    runStart = -1;
                }
            }

            // No notification is sent, so restoring the selection does not fire the table's
            // selection callbacks.
            table->setSelectedRows (selectedRows, juce::dontSendNotification);
        }

        table->repaint();
    }

    PluginTableModel& model;
    PluginList& pluginList;
    BrandList* const brandList;

    // Name ascending until the header reports another order.
    int sortColumnId = nameColumn;
    bool sortForwards = true;
    std::array<int32_t, numStatuses> statusCounts {};
    std::vector<uint32_t> rows;

    std::vector<PluginFilter> filters;
    juce::String searchText;
    std::string searchNeedle;
    std::vector<Developer> brandFilter;
    std::vector<PluginFormat::Type> formatFilter;
    uint8_t formatFilterMask = 0;
    std::vector<ProductEntry::Status> statusFilter;
    uint8_t statusFilterMask = 0;
    bool showOnlyExcludedFromSync = false;
    bool showOnlyHidden = false;

    // Taken from the list at the revision `entriesRevision`; `rows` are positions into them.
    std::vector<Entry> entries;
    std::string texts;
    // Empty until the first read, so the first updateEntries always reads every entry.
    std::optional<uint64_t> entriesRevision, entriesDescriptionsRevision;
    // Indexed by column id; ranksReady[id] tells whether ranksOf[id] fits the current entries.
    std::array<std::vector<uint32_t>, lastSyncedColumn + 1> ranksOf;
    std::array<bool, lastSyncedColumn + 1> ranksReady {};
    std::vector<bool> brandPass;
    // The entries revision that brandPass was computed for; it is reset whenever the developers or
    // the entries change.
    std::optional<uint64_t> brandPassRevision;
};

//==============================================================================
PluginTableModel::PluginTableModel (Owner& o, PluginList* list, BrandList* brands)
    : owner (o), pluginList (*list)
{
    // list must not be null, since the initializer dereferences it. Impl is made last because its
    // constructor refilters, which reaches the owner's table and sends change messages through
    // this model.
    JUCE_ASSERT_MESSAGE_THREAD
    impl = std::make_unique<Impl> (*this, pluginList, brands);
}

// Defined here, where Impl is a complete type, so the unique_ptr can delete it.
PluginTableModel::~PluginTableModel() = default;

int PluginTableModel::getNumRows()
{
    return impl->getNumRows();
}

// Selected rows blend the list background halfway toward the text colour; other rows get the plain
// background.
void PluginTableModel::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    auto& component = owner.getComponent();
    auto colour = component.findColour (juce::ListBox::backgroundColourId);

    if (rowIsSelected)
        colour = colour.interpolatedWith (component.findColour (juce::ListBox::textColourId), 0.5f);

    g.fillAll (colour);
}

void PluginTableModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // An empty text covers the graphic columns and rows without a plug-in. A non-empty text means
    // getPlugin found this row's plug-in, which is copied for the drawing.
    const auto text = getCellText (row, columnId);

    if (text.isEmpty())
        return;

    const auto plugin = *getPlugin (row);
    // Plug-ins excluded from sync draw in indian red, alongside the italic font that getCellFont
    // gives them.
    const auto colour = plugin.isExcludedFromSync() ? juce::Colours::indianred
                                                    : owner.getComponent().findColour (juce::ListBox::textColourId);
    drawCellText (g, width, height, plugin, text, colour);
}

// Graphic columns and rows with no plug-in give empty text; a missing category, available version
// or sync time shows a dash.
juce::String PluginTableModel::getCellText (int row, int columnId) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* plugin = getPlugin (row);

    if (plugin == nullptr)
        return {};

    const auto& description = plugin->getDescription();
    const auto& entry = plugin->getProductEntry();

    switch (columnId)
    {
        case nameColumn:                return description.name;
        case formatColumn:              return description.pluginFormatName;
        case categoryColumn:            return description.category.isEmpty() ? "-" : description.category;
        case developerColumn:           return description.manufacturerName;
        case installedVersionColumn:    return description.version;
        case availableVersionColumn:    return entry.pdbVersion.isEmpty() ? "-" : entry.pdbVersion;
        case lastSyncedColumn:
            // A default-constructed time means never synced. The toString arguments ask for date,
            // time and seconds on a 12-hour clock.
            return plugin->getLastSyncedTime() == juce::Time() ? juce::String ("-")
                                                               : plugin->getLastSyncedTime().toString (true, true, true, false);
        case selectColumn:
        case logoColumn:
        case statusColumn:
            return {};
        default:
            jassertfalse;
            return {};
    }
}

namespace
{
/** The cell of the given type: the table's own one when it is of that type, else a new one (the
    table hands the model a cell to reuse, and a cell the model does not return is the model's
    to delete). */
template <typename Cell, typename... Args>
Cell* reuseOrCreate (juce::Component* existing, Args&&... args)
{
    if (auto* cell = dynamic_cast<Cell*> (existing))
        return cell;

    // Deleting a null pointer does nothing, so the first request for a cell simply creates one.
    delete existing;
    return new Cell (std::forward<Args> (args)...);
}

constexpr int logoSize = 50;
} // namespace

juce::Component* PluginTableModel::refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                                            juce::Component* existingComponentToUpdate)
{
    JUCE_ASSERT_MESSAGE_THREAD
    switch (columnId)
    {
        case selectColumn:
        {
            // A reused cell may have shown another row, so every cell is told its row and column
            // through update.
            auto* cell = reuseOrCreate<SelectionColumnComponent> (existingComponentToUpdate, *this);
            cell->update (row, columnId);
            return cell;
        }

        case logoColumn:
        {
            auto* cell = reuseOrCreate<LogoCellComponent> (existingComponentToUpdate, *this, logoSize);
            cell->update (row, columnId);
            return cell;
        }

        case statusColumn:
        {
            auto* cell = reuseOrCreate<StatusColumnComponent> (existingComponentToUpdate, *this);
            cell->update (row, columnId, isRowSelected);
            return cell;
        }

        // Text columns have no component: any cell handed back is deleted, and paintCell draws the
        // column.
        default:
            delete existingComponentToUpdate;
            return nullptr;
    }
}

void PluginTableModel::cellClicked (int row, int columnId, const juce::MouseEvent& event)
{
    TableListBoxModel::cellClicked (row, columnId, event);

    // A menu opens only for a popup-menu click on a row that has a plug-in. The deletion check
    // dismisses it if the owner's component goes away first.
    if (! event.mods.isPopupMenu() || getPlugin (row) == nullptr)
        return;

    owner.createRowMenu (row).showMenuAsync (juce::PopupMenu::Options()
                                                 .withDeletionCheck (owner.getComponent())
                                                 .withMousePosition());
}

void PluginTableModel::cellDoubleClicked (int row, int columnId, const juce::MouseEvent& event)
{
    TableListBoxModel::cellDoubleClicked (row, columnId, event);

    // A double-click on a row with no plug-in reaches only the base class.
    if (getPlugin (row) != nullptr)
        owner.rowDoubleClicked (row);
}

void PluginTableModel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    // Called by the table header when the sort column or direction changes.
    impl->setSortOrder (newSortColumnId, isForwards);
}

void PluginTableModel::deleteKeyPressed (int)
{
}

//==============================================================================
const PluginInformation* PluginTableModel::getPlugin (int row) const
{
    // The row goes through getPosition, so after a list change the same plug-in is found at its
    // new place, or null once it is gone.
    JUCE_ASSERT_MESSAGE_THREAD
    if (const auto position = impl->getPosition (row))
        return &pluginList.getPluginAt (*position);

    return nullptr;
}

std::optional<PluginKey> PluginTableModel::getPluginKey (int row) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return impl->getKey (row);
}

std::optional<int> PluginTableModel::findRow (const PluginKey& key) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return impl->findRow (key);
}

juce::Image PluginTableModel::getLogoForRow (int row) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return impl->getLogo (row);
}

//==============================================================================
bool PluginTableModel::isRowChecked (int row) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto key = impl->getKey (row);
    // A row counts as ticked only while its plug-in is still in the list, even if its key is still
    // in the set until the next prune.
    return key.has_value() && checkedKeys.contains (*key) && impl->getPosition (row).has_value();
}

void PluginTableModel::setRowChecked (int row, bool checked)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<int> rowsToChange;
    auto& table = owner.getTable();

    // With more than one row selected, the change applies to every selected row, whether or not
    // the clicked row is among them; otherwise only the clicked row changes.
    if (table.getModel() == this && table.getNumSelectedRows() > 1)
    {
        for (int i = 0; i < table.getNumSelectedRows(); ++i)
        {
            const auto selectedRow = table.getSelectedRow (i);
            jassert (selectedRow >= 0);
            rowsToChange.push_back (selectedRow);
        }
    }
    else
    {
        rowsToChange.push_back (row);
    }

    for (auto r : rowsToChange)
    {
        // Rows whose plug-in has left the list are skipped, so no key of a removed plug-in is
        // added.
        if (getPlugin (r) == nullptr)
            continue;

        if (const auto key = impl->getKey (r))
        {
            if (checked)
                checkedKeys.insert (*key);
            else
                checkedKeys.erase (*key);
        }
    }

    sendChangeMessage();
}

void PluginTableModel::checkAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    impl->collectCheckable (checkedKeys);
    sendChangeMessage();
}

void PluginTableModel::uncheckAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    checkedKeys.clear();
    sendChangeMessage();
}

void PluginTableModel::forgetRemovedPlugins() const
{
    // Called from const queries and from updateEntries; the revision check limits the pruning to
    // one pass per list revision.
    if (keysCheckedAtRevision == pluginList.getRevision())
        return;

    // A key is dropped from both ticks and marks when the list no longer contains it.
    const auto isGone = [this] (const PluginKey& key) { return ! pluginList.contains (key); };
    std::erase_if (checkedKeys, isGone);
    std::erase_if (markedKeys, isGone);
    keysCheckedAtRevision = pluginList.getRevision();
}

bool PluginTableModel::isAnyChecked() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetRemovedPlugins();
    return ! checkedKeys.empty();
}

std::vector<PluginKey> PluginTableModel::getCheckedKeys() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetRemovedPlugins();
    // The keys come in the set's own order, not list order.
    return { checkedKeys.begin(), checkedKeys.end() };
}

std::vector<PluginInformation> PluginTableModel::getCheckedPlugins() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetRemovedPlugins();
    // Keys are turned into current positions and sorted, so the result is in list order, and keys
    // not found are skipped. Each element is a copy of the list's entry.
    std::vector<int> positions;
    positions.reserve (checkedKeys.size());

    for (const auto& key : checkedKeys)
        if (const auto position = pluginList.findPosition (key))
            positions.push_back (*position);

    std::sort (positions.begin(), positions.end());

    std::vector<PluginInformation> result;
    result.reserve (positions.size());

    for (auto position : positions)
        result.push_back (pluginList.getPluginAt (position));

    return result;
}

// Replaces the marks. Each unique id marks the plug-in that findPosition returns for it, and ids
// not in the list mark nothing.
void PluginTableModel::setMarkedIds (const std::vector<int32_t>& uniqueIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    markedKeys.clear();
    markedKeys.reserve (uniqueIds.size());

    for (auto id : uniqueIds)
        if (const auto position = pluginList.findPosition (id))
            markedKeys.insert (PluginKey::of (pluginList.getPluginAt (*position).getDescription()));
}

bool PluginTableModel::isMarked (const PluginInformation& plugin) const
{
    // The empty check avoids building a key while nothing is marked.
    JUCE_ASSERT_MESSAGE_THREAD
    return ! markedKeys.empty() && markedKeys.contains (PluginKey::of (plugin.getDescription()));
}

//==============================================================================
void PluginTableModel::setSearchText (const juce::String& text)                        { impl->setSearchText (text); }
// Sets the brand filter, which matches through each plug-in's product entry rather than through
// its manufacturer name.
void PluginTableModel::setManufacturerFilter (std::vector<Developer> developers)       { impl->setBrandFilter (std::move (developers)); }
void PluginTableModel::setFormatFilter (std::vector<PluginFormat::Type> formats)       { impl->setFormatFilter (std::move (formats)); }
void PluginTableModel::setStatusFilter (std::vector<ProductEntry::Status> statuses)    { impl->setStatusFilter (std::move (statuses)); }
void PluginTableModel::setShowOnlyExcluded (bool shouldShowOnlyExcluded)               { impl->setShowOnlyExcludedFromSync (shouldShowOnlyExcluded); }
void PluginTableModel::setShowOnlyHidden (bool shouldShowOnlyHidden)                   { impl->setShowOnlyHidden (shouldShowOnlyHidden); }

const std::vector<PluginFormat::Type>& PluginTableModel::getFormatFilter() const       { return impl->getFormatFilter(); }
const std::vector<ProductEntry::Status>& PluginTableModel::getStatusFilter() const     { return impl->getStatusFilter(); }
bool PluginTableModel::getShowOnlyExcluded() const                                     { return impl->getShowOnlyExcludedFromSync(); }
bool PluginTableModel::getShowOnlyHidden() const                                       { return impl->getShowOnlyHidden(); }
int PluginTableModel::getSortColumnId() const                                          { return impl->getSortColumnId(); }
bool PluginTableModel::isSortedForwards() const                                        { return impl->isSortedForwards(); }

std::unordered_map<ProductEntry::Status, int32_t> PluginTableModel::getStatusCounts() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return impl->getStatusCounts();
}

//==============================================================================
void PluginTableModel::drawCellText (juce::Graphics& g, int width, int height, const PluginInformation& plugin,
                                     const juce::String& text, juce::Colour colour) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    g.setColour (colour);
    g.setFont (getCellFont (plugin));
    // Text starts 4 pixels in and ends 2 pixels before the right edge, centred vertically, and is
    // shortened with an ellipsis when it does not fit.
    g.drawText (text, 4, 0, width - 6, height, juce::Justification::centredLeft, true);
}

juce::Font PluginTableModel::getCellFont (const PluginInformation& plugin) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    int style = juce::Font::plain;

    if (isMarked (plugin))
        style = juce::Font::bold | juce::Font::italic;

    // An excluded plug-in reads as set aside even when a sync marked it.
    if (plugin.isExcludedFromSync())
        style = juce::Font::italic;

    return juce::Font (fontHeight, style);
}

std::vector<PluginFilter> PluginTableModel::createDefaultFilters()
{
    // The only default filter leaves out plug-ins whose manufacturer name is
    // PluginInformation::systemManufacturer; Impl applies it to every entry before any other
    // filter.
    return { createManufacturerFilter ({ PluginInformation::systemManufacturer }) };
}

} // namespace zarvo
