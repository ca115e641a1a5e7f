#pragma once

#include "zarvo/web/WebTransfer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace zarvo
{

/** Downloads of what carries no credential over `WebTransfer`: the image cache's logos and the
    update's installer. Redirects are followed to any http or https address, as a browser's
    download would follow them.
*/
class WebDownload final
{
public:
    WebDownload() = delete;

    /** A GET of the address with its parameters, within the deadline and the cap. */
    static WebTransfer::Request makeRequest (const juce::URL& url, WebTransfer::Clock::time_point deadline, size_t maxBytes);

    /** The image cache's way to the network (`ImageDownloadTask::Fetch`): the body of a whole
        answer, whatever its status, or nothing. */
    static std::optional<juce::MemoryBlock> fetch (const juce::URL& url, size_t maxBytes, int timeoutMs,
                                                   const std::atomic<bool>& cancelled);

    static constexpr long maxRedirects = 5;
};

} // namespace zarvo
