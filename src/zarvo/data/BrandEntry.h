#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace zarvo
{

/** A brand (developer) record of the Product Database. A plain value. */
struct BrandEntry final
{
    /** The developer's portal page. */
    struct PortalInfo final
    {
        bool operator== (const PortalInfo&) const = default;

        juce::String name;
        juce::String url;
        juce::String desc;
    };

    /** The server that serves the logo images. */
    static constexpr const char* imageServer = "https://images.zarvo.example";

    BrandEntry() = default;

    /** Reads one brand object of the report answer; never fails. */
    explicit BrandEntry (const juce::var& json);

    /** A "BrandEntry" element. The developer's database name is not stored. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** False, changing nothing, when the element is not a "BrandEntry"; keeps pdbDevName. */
    bool fromXml (const juce::XmlElement& xml);

    /** The 50-pixel logo on the image server; none when the record names no logo. */
    std::optional<juce::URL> getLogoUrl() const;

    bool operator== (const BrandEntry&) const = default;

    int32_t pdbDevId = 0;
    juce::String brand;
    juce::String pdbDevName;
    juce::String logo50;
    juce::String logo100;
    PortalInfo portal;
    juce::String url;
};

} // namespace zarvo
