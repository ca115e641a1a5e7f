#pragma once

#include "zarvo/data/BrandEntry.h"
#include "zarvo/data/WebImageCache.h"

#include <juce_events/juce_events.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace zarvo
{

/** The brands of the Product Database, by developer id, with their logos fetched through the
    image cache. Message thread only. */
class BrandList final : public juce::ChangeBroadcaster
{
public:
    /** The cache is not owned and must outlive the list. */
    explicit BrandList (WebImageCache* imageCache);

    /** A "Brands" element with one "BrandInformation" per brand, in ascending id order. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Reads stored brands into the list, replacing those with the same ids. */
    bool fromXml (const juce::XmlElement& xml);

    /** Stores the brands of a sync answer; returns the ids that were already known. Always
        sends one change message. */
    std::vector<int32_t> update (const std::unordered_map<int32_t, BrandEntry>& newBrands);

    /** The first brand, in id order, with exactly this name. */
    std::optional<BrandEntry> findBrand (const juce::String& brandName) const;

    /** None when the brand is unknown or has no logo; a null image while the logo is on its way. */
    std::optional<juce::Image> getBrandLogo (int32_t pdbDevId) const;
    std::optional<juce::Image> getBrandLogoByName (const juce::String& brandName) const;

    void setImageLoadedCallback (std::function<void()> callback);

    const std::map<int32_t, BrandEntry>& getBrands() const noexcept { return brands; }

private:
    std::optional<juce::Image> getLogo (const BrandEntry& brand) const;

    WebImageCache* const imageCache;
    std::map<int32_t, BrandEntry> brands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandList)
};

} // namespace zarvo
