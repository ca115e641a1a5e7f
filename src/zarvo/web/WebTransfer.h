#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zarvo
{

/** One HTTP exchange with the web service over libcurl: one request, one answer, no
    redirect followed, on the calling thread.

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
    };

    enum class Outcome
    {
        complete,       ///< the whole answer arrived
        noConnection,   ///< no answer began: nothing listened, the connection failed or broke first
        timedOut,       ///< the deadline passed first
        tooLarge,       ///< the answer went past the cap
        cutShort        ///< the answer began but broke off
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

        /** What was received of the body, never more than the cap, as text (bytes that are
            not UTF-8 become U+FFFD). The bytes are received straight into the text's own
            buffer and checked there: an answer of 100 MB is held once. */
        juce::String body;

        /** How many bytes of the body were received. */
        size_t bodySize = 0;

        /** Whether all the bytes of the body were UTF-8. */
        bool bodyIsUtf8 = true;

        /** The transport's own words for a failure, for the log. */
        juce::String error;
    };

    WebTransfer() = delete;

    static Answer perform (const Request& request);

    /** Milliseconds left until `deadline`, at least 0. */
    static int64_t getMillisecondsLeft (Clock::time_point deadline) noexcept;
};

} // namespace zarvo
