/*
 * Builds credential-free GET requests that follow up to maxRedirects redirects, and runs them
 * through WebTransfer, turning a complete answer into a memory block.
 */
#include "zarvo/web/WebDownload.h"

namespace zarvo
{

WebTransfer::Request WebDownload::makeRequest (const juce::URL& url, WebTransfer::Clock::time_point deadline, size_t maxBytes)
{
    WebTransfer::Request request;
    request.address = url.toString (true).toStdString();
    request.deadline = deadline;
    request.maxAnswerBytes = maxBytes;
    request.maxRedirects = maxRedirects;
    return request;
}

std::optional<juce::MemoryBlock> WebDownload::fetch (const juce::URL& url, size_t maxBytes, int timeoutMs,
                                                     const std::atomic<bool>& cancelled)
{
    auto request = makeRequest (url, WebTransfer::Clock::now() + std::chrono::milliseconds (timeoutMs), maxBytes);
    // The flag is read at each progress call, so setting it from another thread ends the exchange
    // as stopped. Any outcome but complete yields nothing, whatever the status.
    request.keepGoing = [&cancelled] (int64_t, int64_t) { return ! cancelled.load(); };

    const auto answer = WebTransfer::perform (request);

    if (answer.outcome != WebTransfer::Outcome::complete)
        return std::nullopt;

    return juce::MemoryBlock (answer.body.data(), answer.body.size());
}

} // namespace zarvo
