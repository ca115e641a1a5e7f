#pragma once

#include <cstdint>
#include <vector>

namespace zarvo
{

/** What applying a sync answer changed. */
struct UpdateResult final
{
    /** Plug-ins whose Product Database entry changed, in the answer's order. */
    std::vector<int32_t> updatedPluginIds;

    /** Brands of the answer that the brand list already held. */
    std::vector<int32_t> updatedBrandIds;
};

} // namespace zarvo
