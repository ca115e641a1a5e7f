#include "zarvo/data/ScanReport.h"

#include "zarvo/data/KeyIndex.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/UserFileWriter.h"
#include "zarvo/data/Version.h"

#include <unordered_map>

namespace zarvo
{

namespace
{
using Key = PluginInformation::Key;

Key keyOf (PluginFormat::Type format, int32_t uniqueId)
{
    return PluginInformation::keyOf (format, uniqueId);
}

/** Hashed maps that remember the order in which their keys first came, so that reports come
    out the same way every time. */
template <typename Value>
class OrderedMap
{
public:
    Value* find (Key key)
    {
        const auto position = positions.find (key);
        return position.has_value() ? &entries[*position].second : nullptr;
    }

    Value& operator[] (Key key)
    {
        if (auto* value = find (key))
            return *value;

        positions.set (key, entries.size());
        return entries.emplace_back (key, Value {}).second;
    }

    /** Forgets every key of one format; what is left keeps its order. */
    void eraseFormat (PluginFormat::Type format)
    {
        std::erase_if (entries, [format] (const auto& entry) { return PluginInformation::formatOfKey (entry.first) == format; });
        positions.clear();

        for (size_t i = 0; i < entries.size(); ++i)
            positions.set (entries[i].first, i);
    }

    void reserve (size_t size)
    {
        entries.reserve (size);
        positions.reserve (size);
    }

    bool empty() const noexcept { return entries.empty(); }
    auto begin() const { return entries.begin(); }
    auto end() const   { return entries.end(); }

private:
    std::vector<std::pair<Key, Value>> entries;
    KeyIndex positions;
};

/** The file results of one format result by path, the first one of each path. */
class FileResultIndex
{
public:
    explicit FileResultIndex (const ScanResult& result)
    {
        for (const auto& fileResult : result.fileResults)
            messages.try_emplace (fileResult.getFile().getFullPathName(), fileResult.getMessage());
    }

    juce::String getLog (const juce::String& path) const
    {
        const auto found = messages.find (path);
        return found != messages.end() ? found->second : juce::String();
    }

private:
    std::unordered_map<juce::String, juce::String> messages;
};

ScanReport::PluginRef makeRef (const juce::PluginDescription& description, const FileResultIndex& index)
{
    return { description.fileOrIdentifier, index.getLog (description.fileOrIdentifier), description.version };
}

juce::String errorMessageFor (const FileScanResult& result)
{
    switch (static_cast<FileScanResult::Status> (result.getStatus()))
    {
        case FileScanResult::Status::notFound: return "File not found.";
        case FileScanResult::Status::timedOut: return "File scan timed out.";
        case FileScanResult::Status::failed:   return "File failed to scan.";
        case FileScanResult::Status::folderUnreadable: return "Folder could not be read: " + result.getMessage() + ".";
        case FileScanResult::Status::scanned:  break;
    }

    return {};
}

/** The paths of files that failed or timed out, and the bundle folders around them: a VST3
    entry may name the bundle folder of the module file that failed. */
class FailedFiles
{
public:
    void add (const juce::File& file)
    {
        paths.insert (file.getFullPathName());

        // Only a bundle folder stands for the module file inside it; the folders that merely
        // hold a failed file say nothing about the other plug-ins in them.
        for (auto folder = file.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
            if (folder.hasFileExtension (".vst3"))
                bundles.insert (folder.getFullPathName());
    }

    bool covers (const juce::String& path) const
    {
        if (path.isEmpty())
            return false;

        if (paths.contains (path) || bundles.contains (path))
            return true;

        // An entry inside a bundle whose scan failed as a whole.
        for (auto folder = juce::File (path).getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
            if (paths.contains (folder.getFullPathName()))
                return true;

        return false;
    }

private:
    std::unordered_set<juce::String> paths, bundles;
};
} // namespace

ScanReport::ScanReport (const PluginList& pluginList, std::span<const ScanResult> batch)
{
    // The scanned descriptions are pointed to where they stand in the batch, which outlives
    // this constructor: a rescan finds every installed plug-in again, and copying each of
    // their descriptions only to compare two of its fields made a large list slow.
    OrderedMap<const juce::PluginDescription*> scannedPluginMap;
    std::unordered_map<PluginFormat::Type, FailedFiles> failedFiles;

    size_t numDescriptions = 0;

    for (const auto& result : batch)
        for (const auto& fileResult : result.fileResults)
            numDescriptions += fileResult.descriptionsRef().size();

    scannedPluginMap.reserve (numDescriptions);

    for (const auto& result : batch)
    {
        const auto format = result.format;

        // A format scanned again in the same batch replaces what its earlier scan found;
        // otherwise every plug-in would show up as a duplicate of itself.
        if (scannedFormats.contains (format))
        {
            scannedPluginMap.eraseFormat (format);
            failedFiles.erase (format);
        }

        OrderedMap<std::vector<const juce::PluginDescription*>> duplicatePluginMap;

        for (const auto& fileResult : result.fileResults)
        {
            if (fileResult.getStatus() != static_cast<int32_t> (FileScanResult::Status::scanned))
                continue;

            for (const auto& description : fileResult.descriptionsRef())
            {
                const auto key = keyOf (format, description.uniqueId);

                if (auto* existing = scannedPluginMap.find (key))
                {
                    if (Version ((*existing)->version) < Version (description.version))
                    {
                        duplicatePluginMap[key].push_back (*existing);
                        *existing = &description;
                    }
                    else
                    {
                        duplicatePluginMap[key].push_back (&description);
                    }
                }
                else
                {
                    scannedPluginMap[key] = &description;
                }
            }
        }

        if (! duplicatePluginMap.empty())
        {
            const FileResultIndex logs (result);

            for (const auto& [key, duplicates] : duplicatePluginMap)
            {
                const auto& kept = **scannedPluginMap.find (key);
                const auto keptRef = makeRef (kept, logs);

                for (const auto* duplicate : duplicates)
                    errors.emplace_back (DuplicatePluginError { kept.name, keptRef, makeRef (*duplicate, logs) });
            }
        }

        for (const auto& fileResult : result.fileResults)
        {
            const auto status = fileResult.getStatus();

            if (status == static_cast<int32_t> (FileScanResult::Status::scanned))
                continue;

            errors.emplace_back (ScanError { fileResult, errorMessageFor (fileResult) });

            // A folder that could not be listed hides whatever it holds: the plug-ins listed
            // from it are kept as those of a failed file are.
            if (status == static_cast<int32_t> (FileScanResult::Status::failed)
                || status == static_cast<int32_t> (FileScanResult::Status::timedOut)
                || status == static_cast<int32_t> (FileScanResult::Status::folderUnreadable))
                failedFiles[format].add (fileResult.getFile());
        }

        scannedFormats.insert (format);
    }

    for (int i = 0; i < pluginList.size(); ++i)
    {
        const auto& description = pluginList.getPluginAt (i).getDescription();
        const auto format = PluginInformation::formatOf (description);

        if (! format.has_value() || ! scannedFormats.contains (*format))
            continue;

        if (const auto* scanned = scannedPluginMap.find (keyOf (*format, description.uniqueId)))
        {
            if ((*scanned)->version != description.version)
                addChange (UpdatedPlugin { **scanned, description.version });
            else if ((*scanned)->fileOrIdentifier != description.fileOrIdentifier
                     || (*scanned)->category != description.category)
                refreshed.push_back ({ **scanned });

            continue;
        }

        // A file that failed or timed out this time says nothing about whether the plug-in is
        // still installed: a single slow scan must not delete it. Its error is reported.
        if (const auto failed = failedFiles.find (*format);
            failed != failedFiles.end() && failed->second.covers (description.fileOrIdentifier))
            continue;

        addChange (RemovedPlugin { description });
    }

    for (const auto& [key, description] : scannedPluginMap)
        if (! pluginList.contains (description->uniqueId))
            addChange (AddedPlugin { *description });
}

void ScanReport::addChange (Change change)
{
    if (std::holds_alternative<AddedPlugin> (change))
        ++numAdded;
    else if (std::holds_alternative<UpdatedPlugin> (change))
        ++numUpdated;
    else
        ++numRemoved;

    changes.push_back (std::move (change));
}

juce::Result ScanReport::writeToFile (const std::vector<Error>& errorsToWrite, const juce::File& file)
{
    UserFileWriter out (file, UserFileWriter::Access::usual);
    const juce::String separator = juce::String::repeatedString ("*", 80) + "\n";

    const auto write = [&] (const juce::String& text)
    {
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };

    for (const auto& error : errorsToWrite)
    {
        if (const auto* scanError = std::get_if<ScanError> (&error))
        {
            write ("Error scanning file: " + scanError->result.getFile().getFullPathName() + "\n");
            write ("Log:\n" + scanError->result.getMessage() + "\n");
        }
        else if (const auto* duplicate = std::get_if<DuplicatePluginError> (&error))
        {
            write ("Duplicate plugin found: " + duplicate->name + "\n");
            write ("Original: " + duplicate->existing.file + " " + duplicate->existing.version + "\n");
            write ("Duplicate: " + duplicate->duplicate.file + " " + duplicate->duplicate.version + "\n");
            write ("Original Log:\n" + duplicate->existing.log + "\n");
            write ("Duplicate Log:\n" + duplicate->duplicate.log + "\n");
        }

        write (separator);
    }

    return out.commit();
}

} // namespace zarvo
