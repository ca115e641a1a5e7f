#pragma once

#include "zarvo/data/PluginFormat.h"
#include "zarvo/data/ScanResult.h"

#include <span>
#include <unordered_set>
#include <variant>
#include <vector>

namespace zarvo
{

class PluginList;

/** What a batch of format scans means for the plug-in list: the plug-ins it adds, updates and
    removes, and the errors met on the way. Building it never changes the list. */
class ScanReport final
{
public:
    struct AddedPlugin
    {
        juce::PluginDescription description;
    };

    struct UpdatedPlugin
    {
        juce::PluginDescription description;
        juce::String previousVersion;
    };

    struct RemovedPlugin
    {
        juce::PluginDescription description;
    };

    using Change = std::variant<AddedPlugin, UpdatedPlugin, RemovedPlugin>;

    /** A listed plug-in found again at its listed version, whose file or category the scan
        reads otherwise (moved to another folder, or a category read by a newer rule). The list
        takes the file and category of the description; no change row, since the report counts
        changes by version. */
    struct RefreshedPlugin
    {
        juce::PluginDescription description;
    };

    struct ScanError
    {
        FileScanResult result;
        juce::String message;
    };

    struct PluginRef
    {
        juce::String file;
        juce::String log;
        juce::String version;
    };

    struct DuplicatePluginError
    {
        juce::String name;
        PluginRef existing;
        PluginRef duplicate;
    };

    using Error = std::variant<ScanError, DuplicatePluginError>;

    ScanReport (const PluginList& pluginList, std::span<const ScanResult> batch);

    std::vector<Change> getChanges() const     { return changes; }
    std::vector<Error> getErrors() const       { return errors; }
    const std::vector<RefreshedPlugin>& refreshedRef() const noexcept { return refreshed; }

    /** Read-only views, for callers that only walk the records. */
    const std::vector<Change>& changesRef() const noexcept  { return changes; }
    const std::vector<Error>& errorsRef() const noexcept    { return errors; }

    int32_t getNumAdded() const noexcept       { return numAdded; }
    int32_t getNumUpdated() const noexcept     { return numUpdated; }
    int32_t getNumRemoved() const noexcept     { return numRemoved; }

    /** Writes the error log as UTF-8 text in place of what the file held, through
        UserFileWriter: a failure leaves the file as it was and says why. */
    static juce::Result writeToFile (const std::vector<Error>& errors, const juce::File& file);

private:
    void addChange (Change change);

    std::vector<Change> changes;
    std::vector<Error> errors;
    std::vector<RefreshedPlugin> refreshed;
    std::unordered_set<PluginFormat::Type> scannedFormats;
    int32_t numAdded = 0;
    int32_t numUpdated = 0;
    int32_t numRemoved = 0;
};

} // namespace zarvo
