/*
 * Finds the plug-ins a VST3 file holds, inside the calling process. probeVST3FileInProcess first
 * tries the bundle's moduleinfo.json through readModuleInfo, parseModuleInfoFile and
 * moduleInfoToPluginDescriptions, which load no code. Failing that, it locates the module library
 * with findVST3ModuleFiles, opens it through DLLHandle and hands its factory to scanPluginFactory.
 * scanPluginFactory walks the factory's classes, merges each class's basic, detailed and Unicode
 * records, and builds one description per distinct audio class, with its category and instrument
 * flag from getVST3Category and isVST3Instrument. The other entry points wrap
 * probeVST3FileInProcess, either dropping its error or converting its descriptions through
 * ScannedPluginInfo.
 */
#include "zarvo/scanner/VST3Probe.h"

#include "zarvo/data/PluginFormat.h"
#include "zarvo/scanner/VST3ClassId.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wshadow",
                                     "-Wunused-parameter", "-Wextra-semi", "-Wcast-align", "-Wsign-conversion")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cerrno>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace zarvo
{

namespace
{
// The class category both the factory path and the moduleinfo path keep; every other category is
// skipped.
constexpr const char* audioModuleClass = "Audio Module Class";

// Reads a fixed-size char8 field, stopping at the first zero or at the field's end. A field that
// fills all `size` bytes without a terminator is still read to its last byte, not past it.
template <size_t size>
juce::String fromUTF8 (const Steinberg::char8 (&text)[size])
{
    return juce::String::fromUTF8 (text, (int) ::strnlen (text, size));
}

// Same rule for a char16 field: counts units up to the first zero or `size`, then converts only
// that range. An all-zero field gives an empty string.
template <size_t size>
juce::String fromUTF16 (const Steinberg::char16 (&text)[size])
{
    size_t length = 0;

    while (length < size && text[length] != 0)
        ++length;

    const auto* start = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text);
    return juce::String (juce::CharPointer_UTF16 (start), juce::CharPointer_UTF16 (start + length));
}

/** The first string of a fixed-size UTF-16 field, as UTF-8 bytes for a PClassInfo field. */
template <size_t destinationSize, size_t sourceSize>
void copyUTF16AsUTF8 (Steinberg::char8 (&destination)[destinationSize], const Steinberg::char16 (&source)[sourceSize])
{
    // copyToUTF8 cuts the text to fit `destinationSize` bytes, terminator included. A long Unicode
    // name therefore loses its tail rather than overrunning the char8 field.
    juce::String (fromUTF16 (source)).copyToUTF8 (destination, destinationSize);
}

/** The class's basic record, from getClassInfo, or when that fails (some modules only fill
    the newer records) from getClassInfoUnicode or getClassInfo2, as the SDK's own hosting
    code falls back. False when no record could be read. */
bool readClassInfo (Steinberg::IPluginFactory& factory, Steinberg::int32 index, Steinberg::PClassInfo& info,
                    const Steinberg::PClassInfo2* info2, const Steinberg::PClassInfoW* infoW)
{
    // The basic record is preferred whenever the factory delivers it; the detail records are only
    // used to rebuild it.
    if (factory.getClassInfo (index, &info) == Steinberg::kResultOk)
        return true;

    // A failed getClassInfo may have written part of the record, so it is cleared before being
    // filled from a detail record.
    info = {};

    // The Unicode record wins over PClassInfo2 when both were read; its name has to be converted
    // to UTF-8, while the other fields have the same layout and are copied byte for byte.
    if (infoW != nullptr)
    {
        std::memcpy (info.cid, infoW->cid, sizeof (info.cid));
        info.cardinality = infoW->cardinality;
        std::memcpy (info.category, infoW->category, sizeof (info.category));
        copyUTF16AsUTF8 (info.name, infoW->name);
        return true;
    }

    if (info2 != nullptr)
    {
        std::memcpy (info.cid, info2->cid, sizeof (info.cid));
        info.cardinality = info2->cardinality;
        std::memcpy (info.category, info2->category, sizeof (info.category));
        // Both name fields are char8 of the same declared size here, so a straight copy keeps any
        // missing terminator exactly as the module wrote it.
        std::memcpy (info.name, info2->name, sizeof (info.name));
        return true;
    }

    return false;
}

//==============================================================================
/** One loaded module library, opened with its entry function and closed with its exit function. */
class DLLHandle final
{
public:
    // Opening happens in the constructor; a failed open leaves isOpen false and getError holding
    // the reason, and getPluginFactory then returns null.
    explicit DLLHandle (const juce::File& fileToOpen) : dllFile (fileToOpen)
    {
        open();
    }

    // The factory is released before ModuleExit and close because its code lives in the library;
    // releasing it afterwards would call into unloaded code. ModuleExit and close run only for a
    // library that opened and passed its entry function.
    ~DLLHandle()
    {
        if (factory != nullptr)
            factory->release();

        if (opened)
        {
            using ExitProc = bool (PLUGIN_API*)();

            if (auto* exitFunction = reinterpret_cast<ExitProc> (library.getFunction ("ModuleExit")))
                exitFunction();

            library.close();
        }
    }

    bool isOpen() const noexcept                    { return opened; }
    const juce::String& getError() const noexcept   { return error; }

    /** Fetched on first use; the handle owns the reference it came with. */
    Steinberg::IPluginFactory* getPluginFactory()
    {
        // The lookup is tried again on each call while the factory is null, so a module without
        // GetPluginFactory gets its error rewritten each time, not stacked.
        if (factory == nullptr && opened)
        {
            using FactoryProc = Steinberg::IPluginFactory* (PLUGIN_API*)();

            if (auto* getFactory = reinterpret_cast<FactoryProc> (library.getFunction ("GetPluginFactory")))
                factory = getFactory();

            if (factory == nullptr)
                error = "No plug-in factory in " + dllFile.getFullPathName();
        }

        return factory;
    }

private:
    void open()
    {
        // dlerror is read straight after the failed open, since a later dynamic-loader call could
        // replace the message.
        if (! library.open (dllFile.getFullPathName()))
        {
            const auto* reason = ::dlerror();
            error = "Could not load " + dllFile.getFullPathName()
                  + (reason != nullptr ? ": " + juce::String::fromUTF8 (reason) : juce::String());
            return;
        }

        using EntryProc = bool (PLUGIN_API*) (void*);

        if (auto* entry = reinterpret_cast<EntryProc> (library.getFunction ("ModuleEntry")))
        {
            // The native handle of the library is passed as the entry function's argument. A false
            // return closes the library again, so opened stays false and the destructor skips
            // ModuleExit.
            if (! entry (library.getNativeHandle()))
            {
                error = "The entry function of " + dllFile.getFullPathName() + " failed";
                library.close();
                return;
            }
        }

        // A module without an entry function still counts as opened.
        opened = true;
    }

    juce::File dllFile;
    Steinberg::IPluginFactory* factory = nullptr;
    juce::DynamicLibrary library;
    bool opened = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DLLHandle)
};

// Copies only the fields ScannedPluginInfo holds; anything else in a description, such as the
// format name or channel counts, is not carried over. An empty input gives an empty result.
std::vector<ScannedPluginInfo> flatten (const std::vector<juce::PluginDescription>& descriptions)
{
    std::vector<ScannedPluginInfo> infos;

    for (const auto& description : descriptions)
    {
        // DBG is compiled out of release builds, so this trace appears only in debug builds.
        DBG ("Found plugin: " << description.name);

        ScannedPluginInfo info;
        info.file = description.fileOrIdentifier;
        info.name = description.name;
        info.description = description.descriptiveName;
        info.uniqueId = description.uniqueId;
        info.version = description.version;
        info.manufacturer = description.manufacturerName;
        info.category = description.category;
        info.isInstrument = description.isInstrument;
        infos.push_back (std::move (info));
    }

    return infos;
}

/** Why the folders of a bundle that lead to its module cannot be read ("Cannot read the
    folder ...: permission denied"), or nothing when each one that is there can be listed. */
juce::String findUnreadableBundleFolder (const juce::File& bundle)
{
    // Checks the folders in path order: bundle, Contents, then the architecture folder.
    const auto contents = bundle.getChildFile ("Contents");

    for (const auto& folder : { bundle, contents, contents.getChildFile (getVST3ModuleArchitectureFolder()) })
    {
        auto* directory = ::opendir (folder.getFullPathName().toRawUTF8());

        if (directory != nullptr)
        {
            ::closedir (directory);
            continue;
        }

        const auto error = errno;

        // A folder that does not exist stops the check with no message, so the folders below it
        // are never tried. Only a folder that exists but cannot be opened yields text.
        if (error == ENOENT || error == ENOTDIR)
            return {};

        const juce::String reason (std::strerror (error));
        // The strerror text has its first letter lowered to fit after the colon, e.g. "Permission
        // denied" becomes "permission denied".
        return "Cannot read the folder " + folder.getFullPathName() + ": " + reason.substring (0, 1).toLowerCase() + reason.substring (1);
    }

    return {};
}
} // namespace

//==============================================================================
ProbeResult probeVST3File (const juce::File& file)
{
    // The descriptions pass through flatten and back through toDescriptions, so what reaches the
    // caller is limited to the ScannedPluginInfo fields; the error is kept as it was.
    auto probed = probeVST3FileInProcess (file.getFullPathName());
    return { toDescriptions (flatten (probed.descriptions)), probed.error };
}

std::vector<juce::PluginDescription> scanVST3FileForDescriptions (const juce::File& file)
{
    return toDescriptions (scanVST3File (file));
}

std::vector<ScannedPluginInfo> scanVST3File (const juce::File& file)
{
    return flatten (scanVST3FileInProcess (file.getFullPathName()));
}

std::vector<juce::PluginDescription> scanVST3FileInProcess (const juce::String& path)
{
    // Drops the error text, so an unloadable file and a file with no plug-ins look the same here.
    return probeVST3FileInProcess (path).descriptions;
}

ProbeResult probeVST3FileInProcess (const juce::String& path)
{
    if (! isVST3File (path))
        return { {}, "Not a VST3 module: " + path };

    const juce::File file (path);

    // moduleinfo.json is trusted before any code is loaded; the module is only opened when neither
    // moduleinfo location yields an audio class.
    if (auto described = readModuleInfo (file); ! described.empty())
        return { std::move (described), {} };

    const auto modules = findVST3ModuleFiles (path);

    if (modules.isEmpty())
    {
        // A bundle whose folders cannot be read may well hold its module: say why it was not seen.
        if (const auto unreadable = findUnreadableBundleFolder (file); unreadable.isNotEmpty())
            return { {}, unreadable };

        // Example: on an aarch64 machine, a bundle without Contents/aarch64-linux gives "No module
        // for aarch64-linux in <path>".
        return { {}, "No module for " + getVST3ModuleArchitectureFolder() + " in " + path };
    }

    ProbeResult result;
    juce::StringArray errors;
    auto anyOpened = false;

    for (const auto& modulePath : modules)
    {
        // One handle per module, destroyed at the end of each loop pass, so each library is exited
        // and closed before the next one opens.
        DLLHandle handle ((juce::File (modulePath)));
        // This IPtr adds its own reference to the factory, while the handle keeps the one it came
        // with. Being declared after the handle, the IPtr is destroyed first, so both references
        // are released before the library closes.
        Steinberg::IPtr<Steinberg::IPluginFactory> factory (handle.getPluginFactory());

        if (factory == nullptr)
        {
            errors.add (handle.getError());
            continue;
        }

        // A module counts as opened once it gives a factory, even if none of its classes are audio
        // classes.
        anyOpened = true;

        for (auto& description : scanPluginFactory (*factory, modulePath))
        {
            // The plug-in file is the one asked about (the bundle), as when moduleinfo.json
            // describes it, not the module inside it.
            description.fileOrIdentifier = file.getFullPathName();
            description.lastFileModTime = file.getLastModificationTime();
            result.descriptions.push_back (std::move (description));
        }
    }

    // Errors are reported only when no module gave a factory. If one module fails while another
    // works, the result holds the working module's plug-ins with no error, and opened modules
    // without audio classes give an empty result with no error.
    if (! anyOpened)
        result.error = errors.joinIntoString ("\n");

    return result;
}

bool isVST3File (const juce::String& path)
{
    const juce::File file (path);
    return file.hasFileExtension (".vst3") && file.exists();
}

juce::String getVST3ModuleArchitectureFolder()
{
    utsname names {};
    // Example: a machine whose uname reports "aarch64" gives "aarch64-linux"; if uname fails,
    // "x86_64-linux" is used.
    return juce::String (::uname (&names) == 0 ? names.machine : "x86_64") + "-linux";
}

juce::StringArray findVST3ModuleFiles (const juce::String& path)
{
    const juce::File file (path);

    // A plain ".vst3" module file is returned as its own path, with no check of the bundle layout.
    if (file.existsAsFile())
        return { path };

    const auto architectureFolder = file.getChildFile ("Contents").getChildFile (getVST3ModuleArchitectureFolder());
    // Example: ".../Foo.vst3" looks for ".../Foo.vst3/Contents/x86_64-linux/Foo.so" on an x86_64
    // machine.
    const auto module = architectureFolder.getChildFile (file.getFileNameWithoutExtension() + ".so");

    if (module.existsAsFile())
        return { module.getFullPathName() };

    // A bundle renamed after it was built still holds its module under the old name;
    // when that is the only library there, it is the module.
    const auto libraries = architectureFolder.findChildFiles (juce::File::findFiles, false, "*.so");

    // With zero or several libraries no guess is made, and the empty result leads the caller to
    // the unreadable-folder check and the no-module error.
    if (libraries.size() == 1)
        return { libraries.getFirst().getFullPathName() };

    return {};
}

//==============================================================================
std::vector<juce::PluginDescription> readModuleInfo (const juce::File& bundle)
{
    const auto contents = bundle.getChildFile ("Contents");

    // Contents/Resources is tried first. The file directly in Contents is only read when the first
    // one is missing, unreadable or lists no audio class.
    if (auto described = parseModuleInfoFile (bundle, contents.getChildFile ("Resources").getChildFile ("moduleinfo.json"));
        ! described.empty())
        return described;

    return parseModuleInfoFile (bundle, contents.getChildFile ("moduleinfo.json"));
}

std::vector<juce::PluginDescription> parseModuleInfoFile (const juce::File& bundle, const juce::File& moduleInfoFile)
{
    if (! moduleInfoFile.existsAsFile())
        return {};

    const auto info = VST3ModuleInfo::readFile (moduleInfoFile);

    // A file that exists but cannot be read as module info gives no descriptions, so the caller
    // falls back to loading the module.
    if (! info.has_value())
        return {};

    return moduleInfoToPluginDescriptions (bundle, *info);
}

std::vector<juce::PluginDescription> moduleInfoToPluginDescriptions (const juce::File& bundle, const VST3ModuleInfo& info)
{
    std::vector<juce::PluginDescription> descriptions;

    for (const auto& classInfo : info.classes)
    {
        if (classInfo.category != audioModuleClass)
            continue;

        juce::PluginDescription description;
        description.fileOrIdentifier = bundle.getFullPathName();
        description.lastFileModTime = bundle.getLastModificationTime();
        // The time of reading, not of the file. The bundle's own modification time is kept
        // separately in lastFileModTime.
        description.lastInfoUpdateTime = juce::Time::getCurrentTime();
        description.manufacturerName = info.factoryVendor;
        description.name = classInfo.name;
        description.descriptiveName = classInfo.name;
        description.pluginFormatName = PluginFormat::toString (PluginFormat::Type::VST3);
        // moduleinfo.json gives no bus layout here, so both channel counts are set to zero rather
        // than guessed.
        description.numInputChannels = 0;
        description.numOutputChannels = 0;
        description.version = classInfo.version;

        const auto id = VST3ClassId::fromString (classInfo.cid);

        // A class whose cid text does not parse is dropped, even though its other fields were
        // already filled in.
        if (! id.has_value())
            continue;

        description.deprecatedUid = VST3ClassId::getDeprecatedIdHash (*id);
        description.uniqueId = VST3ClassId::getUniqueIdHash (*id);

        // The sub-categories list is joined with "|" so it takes the same form as the factory
        // path's subCategories text before getVST3Category reads it.
        description.category = getVST3Category (classInfo.subCategories.joinIntoString ("|"), classInfo.category);
        description.isInstrument = isVST3Instrument (description.category);

        descriptions.push_back (std::move (description));
    }

    return descriptions;
}

//==============================================================================
std::vector<juce::PluginDescription> scanPluginFactory (Steinberg::IPluginFactory& factory, const juce::String& modulePath)
{
    Steinberg::PFactoryInfo factoryInfo;
    // The return value is not looked at; the vendor is read from whatever the record holds
    // afterwards.
    factory.getFactoryInfo (&factoryInfo);
    const auto companyName = fromUTF8 (factoryInfo.vendor).trim();

    std::vector<juce::PluginDescription> descriptions;
    juce::StringArray takenNames;

    Steinberg::IPluginFactory2* factory2 = nullptr;
    Steinberg::IPluginFactory3* factory3 = nullptr;

    // A successful queryInterface hands back a pointer that already carries a reference, which the
    // IPtr wrappers below take over without adding another. A failure nulls the pointer, in case
    // the call wrote into it anyway.
    if (factory.queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)) != Steinberg::kResultOk)
        factory2 = nullptr;

    if (factory.queryInterface (Steinberg::IPluginFactory3_iid, reinterpret_cast<void**> (&factory3)) != Steinberg::kResultOk)
        factory3 = nullptr;

    const Steinberg::IPtr<Steinberg::IPluginFactory2> detailed2 (factory2, false);
    const Steinberg::IPtr<Steinberg::IPluginFactory3> detailed3 (factory3, false);

    // countClasses is called again on each pass, rather than once before the loop.
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
    {
        // The detail records come first: a class whose basic record cannot be read is
        // still described by them.
        std::optional<Steinberg::PClassInfo2> info2;
        std::optional<Steinberg::PClassInfoW> infoW;

        if (detailed2 != nullptr)
            if (Steinberg::PClassInfo2 read; detailed2->getClassInfo2 (i, &read) == Steinberg::kResultOk)
                info2 = read;

        if (detailed3 != nullptr)
            if (Steinberg::PClassInfoW read; detailed3->getClassInfoUnicode (i, &read) == Steinberg::kResultOk)
                infoW = read;

        Steinberg::PClassInfo info;   // zero-filled by its constructor

        // Any class with no readable record of any kind is skipped, without stopping the walk.
        if (! readClassInfo (factory, i, info, info2 ? &*info2 : nullptr, infoW ? &*infoW : nullptr))
            continue;

        // strncmp is bounded by the field size, so an unterminated category cannot be read past
        // its end.
        if (::strncmp (info.category, audioModuleClass, sizeof (info.category)) != 0)
            continue;

        const auto name = fromUTF8 (info.name).trim();

        // Names are compared ignoring letter case, so only the first class named "Synth" or
        // "SYNTH" is kept. The name is taken before the uniqueId check, so a dropped class still
        // blocks later classes with the same name.
        if (takenNames.contains (name, true))
            continue;

        takenNames.add (name);

        juce::PluginDescription description;
        classInfoToPluginDescription (description, juce::File (modulePath), companyName, name, info,
                                      info2.has_value() ? &*info2 : nullptr,
                                      infoW.has_value() ? &*infoW : nullptr);

        // A class whose id hashes to zero is dropped.
        if (description.uniqueId != 0)
            descriptions.push_back (std::move (description));
    }

    return descriptions;
}

juce::String getVST3Category (const juce::String& subCategories, const juce::String& classCategory)
{
    const auto category = subCategories.trim();

    // Example: empty sub-categories with class category " Audio Module Class " gives "Audio Module
    // Class".
    if (category.isEmpty())
        return classCategory.trim();

    // The SDK's name for an effect is "Fx"; hosts and the web service read "Effect".
    auto names = juce::StringArray::fromTokens (category, "|", {});

    // Only a token that is exactly "Fx" changes: "Fx|Delay" becomes "Effect|Delay", while "fx" or
    // "Fx Delay" stay as they are.
    for (auto& name : names)
        if (name == "Fx")
            name = "Effect";

    return names.joinIntoString ("|");
}

bool isVST3Instrument (const juce::String& category)
{
    // A substring test, so "Instrument|Synth" and "Fx|instrument" both count.
    return category.containsIgnoreCase ("Instrument");
}

void classInfoToPluginDescription (juce::PluginDescription& description,
                                   const juce::File& moduleFile,
                                   const juce::String& companyName,
                                   const juce::String& className,
                                   const Steinberg::PClassInfo& info,
                                   const Steinberg::PClassInfo2* info2,
                                   const Steinberg::PClassInfoW* infoW)
{
    // The module file is recorded here; probeVST3FileInProcess overwrites this path and its time
    // with the bundle's.
    description.fileOrIdentifier = moduleFile.getFullPathName();
    description.lastFileModTime = moduleFile.getLastModificationTime();
    description.lastInfoUpdateTime = juce::Time::getCurrentTime();
    description.manufacturerName = companyName;
    description.name = className;
    description.descriptiveName = className;
    description.pluginFormatName = PluginFormat::toString (PluginFormat::Type::VST3);

    // The cid is taken from the basic record, which readClassInfo has already filled from a detail
    // record when needed.
    const auto id = VST3ClassId::fromBytes (info.cid);
    description.deprecatedUid = VST3ClassId::getDeprecatedIdHash (id);
    description.uniqueId = VST3ClassId::getUniqueIdHash (id);

    // Only one detail record is applied, the Unicode one when present. With neither,
    // description.category keeps whatever the caller passed in.
    if (infoW != nullptr)
        applyClassInfoW (description, *infoW);
    else if (info2 != nullptr)
        applyClassInfo2 (description, *info2);

    // The detail record's sub-categories are read first; when they are empty, the basic record's
    // class category is used.
    description.category = getVST3Category (description.category, fromUTF8 (info.category));
    description.isInstrument = isVST3Instrument (description.category);
}

void applyClassInfoW (juce::PluginDescription& description, const Steinberg::PClassInfoW& info)
{
    description.version = fromUTF16 (info.version).trim();
    description.category = fromUTF8 (info.subCategories).trim();

    // The factory vendor passed in as companyName wins. The class's own vendor is used only when
    // that is blank after trimming.
    if (description.manufacturerName.trim().isEmpty())
        description.manufacturerName = fromUTF16 (info.vendor).trim();
}

// Same steps as applyClassInfoW, but every field is already UTF-8, so nothing needs converting.
void applyClassInfo2 (juce::PluginDescription& description, const Steinberg::PClassInfo2& info)
{
    description.version = fromUTF8 (info.version).trim();
    description.category = fromUTF8 (info.subCategories).trim();

    if (description.manufacturerName.trim().isEmpty())
        description.manufacturerName = fromUTF8 (info.vendor).trim();
}

} // namespace zarvo
