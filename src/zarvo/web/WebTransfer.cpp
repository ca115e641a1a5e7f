/*
 * Runs one HTTP exchange through a libcurl easy handle on the calling thread. perform turns the
 * Request into options and points the body, header and progress callbacks at one Exchange on its
 * own stack. After curl_easy_perform returns, it maps curl's result, together with the flags the
 * callbacks left in the Exchange, to an Outcome. writeBody enforces the byte cap and feeds either
 * the answer's body or receiveBody. writeHeader rebuilds the header list of the latest answer, and
 * reportProgress polls keepGoing.
 */
#include "zarvo/web/WebTransfer.h"

#include "zarvo/data/OutsideText.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace zarvo
{

namespace
{
    void initialiseCurlOnce()
    {
        // A function-local static, so curl_global_init runs once per process even when several
        // threads call this; its result is not checked.
        [[maybe_unused]] static const auto initialised = curl_global_init (CURL_GLOBAL_DEFAULT);
    }

    // Shared by the three callbacks through their user pointers. It lives on perform's stack and
    // is used only while curl_easy_perform runs.
    struct Exchange
    {
        WebTransfer::Answer& answer;
        const WebTransfer::Request& request;
        size_t maxAnswerBytes;
        size_t received = 0;
        bool tooLarge = false;
        bool stopped = false;
    };

    size_t writeBody (char* data, size_t size, size_t count, void* user)
    {
        auto& exchange = *static_cast<Exchange*> (user);
        const auto length = size * count;
        auto& body = exchange.answer.body;
        // The room left under the cap, never below zero: with a cap of 1000, 900 bytes received
        // and a chunk of 300, room is 100.
        const auto room = exchange.maxAnswerBytes - std::min (exchange.received, exchange.maxAnswerBytes);
        const auto& receiveBody = exchange.request.receiveBody;

        if (length > room)
        {
            // Kept up to the cap, for the log; returning less than given makes curl hang up.
            if (receiveBody == nullptr)
                body.append (data, room);

            exchange.tooLarge = true;
            // Returning 0 makes curl end with a write error; perform checks tooLarge before
            // looking at that result.
            return 0;
        }

        // Counted whether the bytes are kept or handed to receiveBody, so the cap applies in both
        // cases.
        exchange.received += length;

        if (receiveBody == nullptr)
            body.append (data, length);
        else if (! receiveBody (data, length))
            exchange.stopped = true;

        return exchange.stopped ? 0 : length;
    }

    // curl passes the announced and received download lengths first, then the upload ones, which
    // are ignored here. A non-zero return makes curl abort, and once stopped is set it stays set.
    int reportProgress (void* user, curl_off_t announced, curl_off_t received, curl_off_t, curl_off_t)
    {
        auto& exchange = *static_cast<Exchange*> (user);
        exchange.stopped = exchange.stopped || ! exchange.request.keepGoing ((int64_t) received, (int64_t) announced);
        return exchange.stopped ? 1 : 0;
    }

    size_t writeHeader (char* data, size_t size, size_t count, void* user)
    {
        auto& exchange = *static_cast<Exchange*> (user);
        const auto length = size * count;
        // A server's bytes, not always UTF-8 (curl bounds each line's length).
        const auto line = OutsideText::fromUtf8Replacing (data, length).trimEnd();

        // Each status line begins the headers of another answer (after "100 Continue").
        if (line.startsWithIgnoreCase ("HTTP/"))
            exchange.answer.headers.clear();
        else if (line.containsChar (':'))
            exchange.answer.headers.emplace_back (line.upToFirstOccurrenceOf (":", false, false).trim(),
                                                  line.fromFirstOccurrenceOf (":", false, false).trim());

        // Anything other than the full length would make curl abort. Lines without a colon, such
        // as the blank line that ends the headers, are simply skipped.
        return length;
    }

    // Lets unique_ptr free either a curl handle or a header list with the matching libcurl call.
    struct CurlDeleter
    {
        void operator() (CURL* handle) const noexcept             { curl_easy_cleanup (handle); }
        void operator() (curl_slist* list) const noexcept         { curl_slist_free_all (list); }
    };
}

juce::String WebTransfer::Answer::getHeader (const juce::String& name) const
{
    // Searched from the back, so when two lines have the same name, the later one wins.
    for (auto header = headers.rbegin(); header != headers.rend(); ++header)
        if (header->first.equalsIgnoreCase (name))
            return header->second;

    return {};
}

int64_t WebTransfer::getMillisecondsLeft (Clock::time_point deadline) noexcept
{
    // duration_cast truncates, so 0.7 ms left counts as 0 and perform gives up before starting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return std::max<int64_t> (0, left);
}

WebTransfer::Answer WebTransfer::perform (const Request& request)
{
    Answer answer;
    const auto millisecondsLeft = getMillisecondsLeft (request.deadline);

    // Returns before curl is touched, so a spent deadline never reaches the network.
    if (millisecondsLeft <= 0)
    {
        answer.outcome = Outcome::timedOut;
        answer.error = "No time left";
        return answer;
    }

    initialiseCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl (curl_easy_init());

    if (curl == nullptr)
    {
        // The outcome stays at its default, noConnection.
        answer.error = "The transport could not be started";
        return answer;
    }

    std::unique_ptr<curl_slist, CurlDeleter> headerList;

    for (int i = 0; i < request.headers.size(); ++i)
    {
        const auto line = request.headers.getAllKeys()[i] + ": " + request.headers.getAllValues()[i];

        // Once the list exists, curl_slist_append returns the same head. The pointer is therefore
        // released before reset, which keeps the list from being freed. A failed append, which
        // returns null, drops only that header.
        if (auto* longer = curl_slist_append (headerList.get(), line.toRawUTF8()))
        {
            headerList.release();
            headerList.reset (longer);
        }
    }

    Exchange exchange { answer, request, request.maxAnswerBytes };
    // Zeroed, so an empty first byte later shows that curl left no detail.
    char errorText[CURL_ERROR_SIZE] = {};
    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    auto* handle = curl.get();

    // CURLOPT_TIMEOUT_MS bounds everything from the name look-up to the last byte; the
    // connect time-out alone would default to 300 s. 0 would mean no limit: at least 1 ms.
    const auto timeout = (long) std::min<int64_t> (millisecondsLeft, std::numeric_limits<long>::max());
    // Every option must be accepted; the first refusal stops the chain and the request is reported
    // as refused. Redirects are off here and are switched on below only when asked for.
    auto ok = curl_easy_setopt (handle, CURLOPT_URL, request.address.c_str()) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
           // Without it curl reports the time-out on time, then waits for its name look-up
           // thread, which the system's resolver may keep for as long as it likes.
           && curl_easy_setopt (handle, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, timeout) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, timeout) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) request.maxAnswerBytes) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headerList.get()) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, writeBody) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_WRITEDATA, &exchange) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, writeHeader) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_HEADERDATA, &exchange) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;

    // curl reads the body in place and does not copy it, which works because request outlives this
    // synchronous call. The explicit size lets the body contain zero bytes.
    if (ok && request.hasBody)
        ok = curl_easy_setopt (handle, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK
          && curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.size()) == CURLE_OK;

    if (ok && request.maxRedirects > 0)
        ok = curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
          && curl_easy_setopt (handle, CURLOPT_MAXREDIRS, request.maxRedirects) == CURLE_OK
          && curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;

    // Progress calls happen only when NOPROGRESS is off.
    if (ok && request.keepGoing != nullptr)
        ok = curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
          && curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, reportProgress) == CURLE_OK
          && curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &exchange) == CURLE_OK;

    // This is the method curl picks by itself: POST once POSTFIELDS is set, GET otherwise. A
    // custom verb is set only when it differs, for example "PUT" with a body.
    const auto defaultMethod = request.hasBody ? "POST" : "GET";

    if (ok && request.method != defaultMethod)
        ok = curl_easy_setopt (handle, CURLOPT_CUSTOMREQUEST, request.method.toRawUTF8()) == CURLE_OK;

    if (! ok)
    {
        answer.error = "The transport refused the request's options";
        return answer;
    }

    const auto result = curl_easy_perform (handle);

    long status = 0;
    // Stays 0 when no status line arrived, which decides between noConnection and cutShort below.
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    answer.statusCode = (int) status;
    // Uses the error buffer's detail when curl filled it, otherwise the generic text for the
    // result code.
    answer.error = errorText[0] != 0 ? juce::String (errorText) : juce::String (curl_easy_strerror (result));

    // Order matters: the callbacks' flags are checked before the time-out and connection cases,
    // because the aborts they cause show up as other curl errors. A cap hit also appears as
    // CURLE_FILESIZE_EXCEEDED when the server announced a length above MAXFILESIZE.
    if (result == CURLE_OK)
    {
        answer.outcome = Outcome::complete;
        answer.error = {};
    }
    else if (exchange.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    {
        answer.outcome = Outcome::tooLarge;
    }
    else if (exchange.stopped)
    {
        answer.outcome = Outcome::stopped;
    }
    else if (result == CURLE_OPERATION_TIMEDOUT)
    {
        answer.outcome = Outcome::timedOut;
    }
    else
    {
        // For example, a 200 status line followed by a reset connection is cutShort, while a
        // refused connection, with status 0, is noConnection.
        answer.outcome = answer.statusCode == 0 ? Outcome::noConnection : Outcome::cutShort;
    }

    return answer;
}

} // namespace zarvo
