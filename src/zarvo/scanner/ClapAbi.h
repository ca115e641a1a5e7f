#pragma once

// The part of the CLAP plug-in ABI that the scanner needs to list a module's
// plug-ins: the exported entry, the plug-in factory and its descriptors. Layouts
// and calling conventions follow the published standard; the plug-in and host
// records are only named, since listing never creates a plug-in. No JUCE here,
// so that the test modules can be built against this header alone.

#include <cstdint>

namespace zarvo::clap
{

struct clap_version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
using clap_version_t = clap_version;

struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // ends with a null pointer; may itself be null
};
using clap_plugin_descriptor_t = clap_plugin_descriptor;

struct clap_host;
struct clap_plugin;

struct clap_plugin_factory
{
    uint32_t (*get_plugin_count) (const clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const clap_plugin_factory* factory, uint32_t index);
    const clap_plugin* (*create_plugin) (const clap_plugin_factory* factory, const clap_host* host, const char* pluginId);
};
using clap_plugin_factory_t = clap_plugin_factory;

struct clap_plugin_entry
{
    clap_version_t clap_version;
    bool (*init) (const char* pluginPath);
    void (*deinit)();
    const void* (*get_factory) (const char* factoryId);
};
using clap_plugin_entry_t = clap_plugin_entry;

/** The name under which a module exports its clap_plugin_entry. */
inline constexpr const char* entrySymbolName = "clap_entry";

/** The id that get_factory answers with a clap_plugin_factory. */
inline constexpr const char* pluginFactoryId = "clap.plugin-factory";

} // namespace zarvo::clap
