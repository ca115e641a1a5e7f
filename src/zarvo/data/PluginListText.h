#pragma once

#include "zarvo/data/PluginInformation.h"

#include <optional>
#include <span>
#include <vector>

namespace zarvo
{

/** The settings keep the plug-in list as one line of XML. A studio's list has many thousands
    of entries, and building a JUCE element tree for each of them (a dozen small allocations
    per entry, and a time-zone lookup per sync time) is what made storing and loading the list
    slow. This writes that text straight from the entries, byte for byte what JUCE's element
    tree writes, and reads text of that very shape back without a tree. Anything else it
    declines, so that callers can read it as outside XML into JUCE's element tree. */
class PluginListText final
{
public:
    /** What a "Plugins" element of version 1 holding these entries writes with
        `TextFormat().singleLine().withoutHeader()`. */
    static juce::String write (std::span<const PluginInformation> plugins);

    struct Contents
    {
        /** The element's "version" attribute; 0 when it has none. */
        int32_t version = 0;

        /** Empty for version 0, whose entries are not read. */
        std::vector<PluginInformation> plugins;
    };

    /** Reads text in the shape that write() gives: a "Plugins" element of "PluginInformation"
        elements holding "PluginDescription", "PdbEntry" and "options" elements. The result
        is what parsing the text with JUCE and reading the element would give. Returns nothing,
        without reading further, for text of any other shape (a header, line breaks, other
        elements, entities that are not written here, malformed text). */
    static std::optional<Contents> read (const juce::String& text);

    /** read(), only for text of version 1 that is byte for byte what write() gives for what
        it holds, but for each sync time, which may be any text of a time that needs no
        escaping. Such text is JUCE's own single-line text of the element it holds. */
    static std::optional<Contents> readExact (const juce::String& text);

private:
    PluginListText() = delete;
};

} // namespace zarvo
