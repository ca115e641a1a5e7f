#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo
{

/** One HTTP exchange over libcurl: one request, one answer, no redirect followed unless
    the request asks for it, on the calling thread.

    The deadline bounds the whole exchange: resolving the name, connecting, the TLS
    handshake, sending, and receiving the answer, however slowly the server sends it or
    however long it keeps sending. An answer larger than the cap is not read further.
*/
class WebTransfer final
{
public:
    using Clock = std::chrono::steady_clock;

    /** What is sent. */
    struct Request
    {
        /** An absolute http or https address, handed to the transport as it is. */
        std::string address;
        juce::String method = "GET";
        juce::StringPairArray headers { true };
        bool hasBody = false;
        std::string body;
        Clock::time_point deadline;
        size_t maxAnswerBytes = 0;

        /** How many redirects the transport follows by itself, to http and https addresses
            only; none by default. Only for what carries no credential: they may lead anywhere. */
        long maxRedirects = 0;

        /** When set, takes the body as it arrives (within the cap), in place of the answer's
            `body`; returning false ends the exchange as `stopped`. */
        std::function<bool (const char* data, size_t size)> receiveBody;

        /** When set, asked many times a second for as long as the exchange runs (the name
            look-up included) with the body bytes received and the length the answer
            announced (0 while none is known); returning false ends the exchange as
            `stopped`, at once, whatever it waits for. */
        std::function<bool (int64_t received, int64_t announced)> keepGoing;
    };

    enum class Outcome
    {
        complete,       ///< the whole answer arrived
        noConnection,   ///< no answer began: nothing listened, the connection failed or broke first
        timedOut,       ///< the deadline passed first
        tooLarge,       ///< the answer went past the cap
        cutShort,       ///< the answer began but broke off
        stopped         ///< `receiveBody` or `keepGoing` ended it
    };

    /** What came back. */
    struct Answer
    {
        Outcome outcome = Outcome::noConnection;

        /** The answer's HTTP status; 0 when no status line arrived. */
        int statusCode = 0;

        /** The answer's header lines as name and value, in the order they came (the last
            answer's, after a 100 Continue). A list, not a StringPairArray, which looks
            through all the names it holds for each one it is given: a server may send
            hundreds of kilobytes of header lines. */
        std::vector<std::pair<juce::String, juce::String>> headers;

        /** The value of the last header of that name, in any letter case; empty when none came. */
        juce::String getHeader (const juce::String& name) const;

        /** What was received of the body, never more than the cap. */
        std::string body;

        /** The transport's own words for a failure, for the log. */
        juce::String error;
    };

    WebTransfer() = delete;

    static Answer perform (const Request& request);

    /** Milliseconds left until `deadline`, at least 0. */
    static int64_t getMillisecondsLeft (Clock::time_point deadline) noexcept;
};

} // namespace zarvo
