#pragma once

#include "zarvo/data/ProductEntry.h"

#include <variant>
#include <vector>

namespace zarvo
{

/** The answer of the create call: per product either its new Product Database entry or the
    service's error text, in the answer's order, and a page to open afterwards.
*/
struct CreateProductResponse final
{
    using Result = std::variant<ProductEntry, juce::String>;

    CreateProductResponse() = default;

    /** Reads an answer whose "status" the caller has already found to be "ok". An element
        whose "status" is exactly "error" gives its error text; any other gives its entry,
        which is up to date now that the database holds it. */
    explicit CreateProductResponse (const juce::var& answer);

    CreateProductResponse (CreateProductResponse&&) = default;
    CreateProductResponse& operator= (CreateProductResponse&&) = default;
    CreateProductResponse (const CreateProductResponse&) = default;
    CreateProductResponse& operator= (const CreateProductResponse&) = default;

    juce::String goToUrl;
    std::vector<Result> results;
};

} // namespace zarvo
