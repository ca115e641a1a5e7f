/*
 * Turns the create call's answer into one result per element of "createPdbResult", kept in the
 * answer's order, along with the "goToUrl" text.
 */
#include "zarvo/web/CreateProductResponse.h"

namespace zarvo
{

CreateProductResponse::CreateProductResponse (const juce::var& answer)
    : goToUrl (answer["goToUrl"].toString())
{
    // A missing or non-array "createPdbResult" leaves `results` empty; a missing "goToUrl" gives
    // empty text.
    if (const auto* elements = answer["createPdbResult"].getArray())
    {
        results.reserve (static_cast<size_t> (elements->size()));

        for (const auto& element : *elements)
        {
            if (element["status"].toString() == "error")
            {
                results.emplace_back (element["error"].toString());
            }
            else
            {
                ProductEntry entry (element);
                entry.status = ProductEntry::Status::upToDate;
                results.emplace_back (std::move (entry));
            }
        }
    }
}

} // namespace zarvo
