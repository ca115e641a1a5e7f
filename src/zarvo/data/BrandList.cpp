/*
 * Keeps brands in a map ordered by developer id, filled from stored XML or from a sync answer, and
 * turns a brand into its logo through the optional image cache. Both fills send one change message
 * even when nothing changed. A logo look-up goes from brand to logo address to cache.
 */
#include "zarvo/data/BrandList.h"

namespace zarvo
{

BrandList::BrandList (WebImageCache* cache)
    : imageCache (cache)
{
}

std::unique_ptr<juce::XmlElement> BrandList::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("Brands");

    // Walking from the highest id down and prepending each element leaves the children in
    // ascending id order.
    for (auto it = brands.rbegin(); it != brands.rend(); ++it)
    {
        auto information = std::make_unique<juce::XmlElement> ("BrandInformation");
        information->addChildElement (it->second.toXml().release());
        xml->prependChildElement (information.release());
    }

    return xml;
}

bool BrandList::fromXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName ("Brands"))
        return false;

    for (const auto* child : xml.getChildIterator())
    {
        if (! child->hasTagName ("BrandInformation"))
            continue;

        // A BrandInformation with no BrandEntry child still stores a default brand under id 0.
        // Among entries that share an id, the last one wins.
        BrandEntry brand;

        if (const auto* entry = child->getChildByName ("BrandEntry"))
            brand.fromXml (*entry);

        brands.insert_or_assign (brand.pdbDevId, std::move (brand));
    }

    sendChangeMessage();
    return true;
}

std::vector<int32_t> BrandList::update (const std::unordered_map<int32_t, BrandEntry>& newBrands)
{
    std::vector<int32_t> known;

    // The known ids come back in the unordered map's iteration order, not sorted.
    for (const auto& [id, brand] : newBrands)
    {
        if (brands.contains (id))
            known.push_back (id);

        brands.insert_or_assign (id, brand);
    }

    sendChangeMessage();
    return known;
}

std::optional<BrandEntry> BrandList::findBrand (const juce::String& brandName) const
{
    // A linear scan in id order, so when two brands share a name the lower id is returned.
    for (const auto& [id, brand] : brands)
        if (brand.brand == brandName)
            return brand;

    return std::nullopt;
}

std::optional<juce::Image> BrandList::getLogo (const BrandEntry& brand) const
{
    const auto url = brand.getLogoUrl();

    if (! url.has_value() || imageCache == nullptr)
        return std::nullopt;

    return imageCache->getImage (*url);
}

std::optional<juce::Image> BrandList::getBrandLogo (int32_t pdbDevId) const
{
    if (const auto found = brands.find (pdbDevId); found != brands.end())
        return getLogo (found->second);

    return std::nullopt;
}

std::optional<juce::Image> BrandList::getBrandLogoByName (const juce::String& brandName) const
{
    if (const auto brand = findBrand (brandName))
        return getLogo (*brand);

    return std::nullopt;
}

void BrandList::setImageLoadedCallback (std::function<void()> callback)
{
    if (imageCache != nullptr)
        imageCache->setImageLoadedCallback (std::move (callback));
}

} // namespace zarvo
