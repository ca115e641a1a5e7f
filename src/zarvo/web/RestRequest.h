#pragma once

#include "zarvo/data/OutsideText.h"
#include "zarvo/web/RestResponse.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace zarvo
{

/** One JSON request to the web service, run synchronously over libcurl (`WebTransfer`).

    A copyable value built for one call: the web client makes a request on its API base,
    chooses the route with `getRequest` or `postRequest`, adds headers and body fields, and
    calls `perform` once. This layer knows nothing of routes or the meaning of answers and
    never looks at the HTTP status: a JSON answer of any status is an ok response.

    When a logger is given, the request and its answer go to the application log. Secrets
    never do: the values of the body and answer fields "pass" and "token" (at any depth) and
    of the header "Authorization" are written as "*****"; what is sent is not changed.
*/
class RestRequest
{
public:
    RestRequest (const juce::URL& base, juce::Logger* logger);

    RestRequest (const RestRequest&);
    RestRequest& operator= (const RestRequest&);

    void setUserAgent (const juce::String& userAgent);

    /** How long the whole call may take: connecting, sending, receiving and every redirect. */
    void setTimeout (int32_t milliseconds);

    /** What the answer may hold: an answer larger than its bytes is not read further, and
        one of more key names, keys in an object or values is not read into values. */
    void setAnswerLimits (const OutsideText::Limits& limits);

    /** A copy of this request for the method and route, sending "Content-Type: application/json". */
    RestRequest withMethod (const juce::String& method, const juce::String& path) const;
    RestRequest getRequest (const juce::String& path) const;
    RestRequest postRequest (const juce::String& path) const;

    /** Sets a body property on this request; an existing one keeps its position. */
    void withField (const juce::String& name, const juce::var& value);

    /** Sets a header on this request; a key set again in any letter case keeps its position. */
    void withHeader (const juce::String& key, const juce::String& value);

    /** Runs the request on the calling thread until the answer is read, the time-out has
        passed or the transport gives up; the time-out bounds the whole call, redirects included.

        Fails with `getConnectionFailedMessage` when no answer began (no connection, or none
        within the time-out), and with `getUnexpectedResponseMessage` when the answer is not a
        complete JSON text (not JSON, empty, cut short, past the time-out or the cap, or a
        redirect this layer refuses to follow). Never throws.
    */
    RestResponse perform() const;

    /** One "key: value\n" line per header, in the array's order. */
    static juce::String headersToString (const juce::StringPairArray& headers);

    /** Writes one entry to the application's current logger when this request logs. */
    void log (const juce::String& text) const;

    const juce::URL& getBaseUrl() const noexcept                { return baseUrl; }
    const juce::StringPairArray& getHeaders() const noexcept    { return headers; }
    const juce::String& getMethod() const noexcept              { return method; }
    const juce::String& getPath() const noexcept                { return path; }
    const juce::NamedValueSet& getBodyProperties() const noexcept;
    juce::Logger* getLogger() const noexcept                    { return logger; }
    int32_t getTimeoutMs() const noexcept                       { return timeoutMs; }
    const OutsideText::Limits& getAnswerLimits() const noexcept { return answerLimits; }

    /** The body as it is sent: multi-line JSON, indent level 0, at most 20 decimal places. */
    juce::String getBodyText() const;

    /** The body as it is logged, secrets masked. */
    juce::String getMaskedBodyText() const;

    /** A deep copy of a JSON value with every secret field's value replaced by "*****". */
    static juce::var maskSecrets (const juce::var& json);

    /** Text that may not be JSON with the values of secret fields replaced by "*****": from a
        quoted secret name, a colon and an opening quote up to the closing quote or the end of
        a cut-off text. One pass over the text, whatever it holds. */
    static juce::String maskSecretsInText (const juce::String& text);

    /** Reads an answer's bytes as JSON: fails for an empty answer, bytes that are not UTF-8,
        and JSON that the limits refuse. */
    static OutsideText::Json readAnswer (const char* data, size_t size, const OutsideText::Limits& limits);

    /** Reads an answer's text as JSON where it is, without a copy (unless a byte order mark
        stands in front): fails for an empty answer and JSON that the limits refuse. */
    static OutsideText::Json readAnswer (const juce::String& text, const OutsideText::Limits& limits);

    /** The limits of a request that does not set its own: an answer of a few fields. The
        configuration holds 25 distinct key names and at most 12 keys in one object, a login
        fewer, and the creation of as many entries as 1 MB holds 31,234 values
        (`tests/web/largest-report-answer.py`): room for ten times the names, twenty times the
        keys of one object and twice the values. */
    static constexpr OutsideText::Limits defaultAnswerLimits { .maxBytes = 1024 * 1024,
                                                               .maxDepth = 64,
                                                               .maxKeyNames = 256,
                                                               .maxKeysPerObject = 256,
                                                               .maxValues = 64 * 1024 };

    /** How much of a parsed answer the request log quotes. */
    static constexpr int maxLoggedAnswerLength = 256 * 1024;

    /** The header block as it is logged, secrets masked. */
    static juce::String maskedHeadersToString (const juce::StringPairArray& headers);

    static juce::String getConnectionFailedMessage();
    static juce::String getUnexpectedResponseMessage();

    /** Where users are told to turn when the service keeps answering nonsense. */
    static constexpr const char* supportContact = "support@zarvo.example";

    /** The text that stands in for a secret in the log. */
    static constexpr const char* maskText = "*****";

    /** Whether a redirect may take the request, with its credential, from one address to
        another: only to the same scheme, host and port, both read by `WebOrigin` (user
        information, backslashes and addresses that do not read strictly are refused). */
    static bool mayFollowRedirect (const juce::URL& from, const juce::URL& to);
    static bool mayFollowRedirect (std::string_view from, std::string_view to);

    /** The address a redirect's `Location` names, resolved against the address that answered
        by the rules of URL references (RFC 3986, section 5): what the transport is then
        handed as it is. */
    static std::string resolveRedirect (std::string_view from, std::string_view location);

    /** The most redirects a request follows, each to the same scheme, host and port. */
    static constexpr int maxRedirects = 5;

private:
    juce::URL baseUrl;
    juce::StringPairArray headers { true };
    juce::String method;
    juce::String path;
    juce::DynamicObject body;
    juce::Logger* logger = nullptr;
    int32_t timeoutMs = 30000;
    OutsideText::Limits answerLimits = defaultAnswerLimits;

    JUCE_LEAK_DETECTOR (RestRequest)
};

} // namespace zarvo
