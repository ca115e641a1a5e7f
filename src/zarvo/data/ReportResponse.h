#pragma once

#include "zarvo/data/BrandEntry.h"
#include "zarvo/data/ProductEntry.h"

#include <unordered_map>
#include <vector>

namespace zarvo
{

/** The answer of the web service's report call: the Product Database entry of every answered
    plug-in, the brands of their developers, the device group and a page to open next. */
struct ReportResponse final
{
    ReportResponse() = default;

    /** Reads an answer object that the caller has already found to be a success. Products that
        are not an array and brands that are not an object give nothing; a later brand with the
        same developer id replaces an earlier one. */
    explicit ReportResponse (const juce::var& answer);

    int32_t getDeviceGroupId() const noexcept           { return deviceGroupId; }
    juce::String getGoToUrl() const                     { return goToUrl; }
    void setDeviceGroupId (int32_t id) noexcept         { deviceGroupId = id; }
    void setGoToUrl (juce::String url)                  { goToUrl = std::move (url); }

    std::vector<ProductEntry> products;
    std::unordered_map<int32_t, BrandEntry> brands;

private:
    int32_t deviceGroupId = 0;
    juce::String goToUrl;
};

} // namespace zarvo
