/*
 * Loads a CLAP module with dlopen, finds its exported entry and lists its plug-in descriptors
 * through the plug-in factory. listModule runs the full sequence: loadEntry, init with the module
 * path, listing into CLAPPluginInfo records, deinit, and finally stamping each record with the
 * path. getClapEntry and enumerateClapDescriptors expose the loading and listing steps separately
 * and call neither init nor deinit.
 */
#include "zarvo/scanner/ClapProbe.h"

#include <dlfcn.h>

namespace zarvo
{

namespace
{
    struct LoadedEntry
    {
        const clap::clap_plugin_entry* entry = nullptr;
        juce::String error;
    };

    /** Loads the module for good (the scanner program ends right after the probe) and
        finds its entry; on failure says why.
    */
    LoadedEntry loadEntry (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        // This check comes first, so a missing path or a folder gets a plain message rather than a
        // loader error.
        if (! file.existsAsFile())
            return { nullptr, "Not a CLAP module file: " + path };

        // RTLD_NOW resolves every symbol at load, so unresolved symbols fail here. RTLD_LOCAL
        // keeps the module's symbols out of later lookups. The handle is never closed.
        auto* handle = dlopen (path.toRawUTF8(), RTLD_LOCAL | RTLD_NOW);

        if (handle == nullptr)
        {
            const auto* reason = dlerror();
            return { nullptr, "Failed to load CLAP module " + path + ": " + juce::String::fromUTF8 (reason != nullptr ? reason : "unknown error") };
        }

        auto* entry = static_cast<const clap::clap_plugin_entry*> (dlsym (handle, clap::entrySymbolName));

        if (entry == nullptr)
            return { nullptr, "No " + juce::String (clap::entrySymbolName) + " exported by " + path };

        return { entry, {} };
    }

    // A null get_factory, or an id the module answers with null, gives null.
    const clap::clap_plugin_factory* getPluginFactory (const clap::clap_plugin_entry& entry)
    {
        if (entry.get_factory == nullptr)
            return nullptr;

        return static_cast<const clap::clap_plugin_factory*> (entry.get_factory (clap::pluginFactoryId));
    }

    bool enumerateFactory (const clap::clap_plugin_factory& factory,
                           const std::function<void (const clap::clap_plugin_descriptor*)>& callback)
    {
        // Missing function pointers, a count of zero and a null descriptor all give false.
        // Descriptors already passed on stay with the callback.
        if (factory.get_plugin_count == nullptr || factory.get_plugin_descriptor == nullptr)
            return false;

        const auto count = factory.get_plugin_count (&factory);

        if (count == 0)
            return false;

        for (uint32_t index = 0; index < count; ++index)
        {
            const auto* descriptor = factory.get_plugin_descriptor (&factory, index);

            if (descriptor == nullptr)
                return false;

            callback (descriptor);
        }

        return true;
    }
} // namespace

const clap::clap_plugin_entry* getClapEntry (const juce::File& file)
{
    return loadEntry (file).entry;
}

bool enumerateClapDescriptors (const clap::clap_plugin_entry* entry,
                               const std::function<void (const clap::clap_plugin_descriptor*)>& callback)
{
    if (entry == nullptr)
        return false;

    const auto* factory = getPluginFactory (*entry);
    return factory != nullptr && enumerateFactory (*factory, callback);
}

namespace
{
    struct ListedModule
    {
        std::vector<CLAPPluginInfo> infos;
        juce::String error;
    };

    ListedModule listModule (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        const auto loaded = loadEntry (file);

        if (loaded.entry == nullptr)
            return { {}, loaded.error };

        const auto& entry = *loaded.entry;

        // A module that refuses to start must not be asked anything more, deinit included.
        if (entry.init == nullptr || ! entry.init (path.toRawUTF8()))
            return { {}, "CLAP module refused to initialise: " + path };

        ListedModule listed;
        const auto* factory = getPluginFactory (entry);

        // The result of enumerateFactory is ignored. An empty factory is no error, and a listing
        // cut short by a null descriptor keeps what came before.
        if (factory != nullptr)
            enumerateFactory (*factory, [&listed] (const clap::clap_plugin_descriptor* descriptor)
                                        {
                                            listed.infos.emplace_back (descriptor);
                                        });
        else
            listed.error = "No CLAP plug-in factory in " + path;

        // deinit runs after any successful init, whether or not a factory was found.
        if (entry.deinit != nullptr)
            entry.deinit();

        // The path is added after listing, since descriptors carry none.
        for (auto& info : listed.infos)
            info.file = path;

        return listed;
    }
} // namespace

ProbeResult probeClapFile (const juce::File& file)
{
    auto listed = listModule (file);
    return { toDescriptions (listed.infos), listed.error };
}

std::vector<juce::PluginDescription> scanClapFile (const juce::File& file)
{
    return toDescriptions (scanFileInternal (file));
}

std::vector<CLAPPluginInfo> scanFileInternal (const juce::File& file)
{
    return listModule (file).infos;
}

} // namespace zarvo
