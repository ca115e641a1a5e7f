/*
 * Reads a report answer's products, brands, device group and follow-up page from JSON into this
 * value.
 */
#include "zarvo/data/ReportResponse.h"

namespace zarvo
{

ReportResponse::ReportResponse (const juce::var& answer)
{
    if (const auto* entries = answer["products"].getArray())
    {
        products.reserve (static_cast<size_t> (entries->size()));

        for (const auto& entry : *entries)
            products.emplace_back (entry);
    }

    // The property names are not used. Each brand is keyed by the developer id it carries.
    if (auto* object = answer["brands"].getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            BrandEntry brand (property.value);
            brands.insert_or_assign (brand.pdbDevId, std::move (brand));
        }
    }

    setDeviceGroupId (static_cast<int> (answer["deviceGroupId"]));
    setGoToUrl (answer["goToUrl"].toString());
}

} // namespace zarvo
