#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>

namespace zarvo
{

/** The ticks of the product entry form's operating systems and formats that a developer
    keeps for his next entries, as stored under the settings key "createEntryDefaults".

    A tick that the stored element does not name is empty, so that loading it leaves the
    form's box as it is.
*/
struct CreateProductEntryDefaults final
{
    enum class OperatingSystem { windows, mac, macArm, linux, count };
    enum class Format { vst3, vst, au, clap, aax, standalone, count };

    /** The attribute names, in the order they are written and read. */
    static juce::StringRef getAttributeName (OperatingSystem system);
    static juce::StringRef getAttributeName (Format format);

    std::optional<bool>& operator[] (OperatingSystem system)               { return operatingSystems[(size_t) system]; }
    const std::optional<bool>& operator[] (OperatingSystem system) const   { return operatingSystems[(size_t) system]; }
    std::optional<bool>& operator[] (Format format)                        { return formats[(size_t) format]; }
    const std::optional<bool>& operator[] (Format format) const            { return formats[(size_t) format]; }

    /** A "CreateProductEntryDefaults" element with both children and every attribute; an
        empty tick is written as "0".
    */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** False, changing nothing, when the element is not a "CreateProductEntryDefaults".
        Otherwise the ticks are replaced by what the element names; the rest become empty.
    */
    bool fromXml (const juce::XmlElement& xml);

    std::array<std::optional<bool>, (size_t) OperatingSystem::count> operatingSystems;
    std::array<std::optional<bool>, (size_t) Format::count> formats;
};

} // namespace zarvo
