#include "zarvo/web/WebTransfer.h"

#include "zarvo/data/OutsideText.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace zarvo
{

namespace
{
    void initialiseCurlOnce()
    {
        [[maybe_unused]] static const auto initialised = curl_global_init (CURL_GLOBAL_DEFAULT);
    }

    struct Exchange
    {
        CURL* handle;
        WebTransfer::Answer& answer;
        size_t maxAnswerBytes;
        size_t capacity = 0;
        bool tooLarge = false;
    };

    /** Room for `size` bytes in the buffer of the body's text: at first as many as the answer
        says it holds, then twice as many as before each time, never more than the cap. Each
        step copies what came so far, so the steps are few. */
    char* makeRoom (Exchange& exchange, size_t size)
    {
        if (size > exchange.capacity)
        {
            curl_off_t announced = -1;

            if (exchange.capacity == 0)
                curl_easy_getinfo (exchange.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);

            const auto wanted = std::max ({ size, exchange.capacity * 2, announced > 0 ? (size_t) announced : size_t() });
            exchange.capacity = std::max (size, std::min (wanted, exchange.maxAnswerBytes));
            exchange.answer.body.preallocateBytes (exchange.capacity);
        }

        return exchange.answer.body.getCharPointer().getAddress();
    }

    size_t writeBody (char* data, size_t size, size_t count, void* user)
    {
        auto& exchange = *static_cast<Exchange*> (user);
        auto& answer = exchange.answer;
        const auto length = size * count;
        const auto room = exchange.maxAnswerBytes - std::min (answer.bodySize, exchange.maxAnswerBytes);
        const auto taken = std::min (length, room);

        // Kept up to the cap, for the log.
        if (taken > 0)
        {
            std::memcpy (makeRoom (exchange, answer.bodySize + taken) + answer.bodySize, data, taken);
            answer.bodySize += taken;
        }

        if (length > room)
        {
            // Returning less than given makes curl hang up.
            exchange.tooLarge = true;
            return 0;
        }

        return length;
    }

    /** The received bytes become the body's text where they are; only bytes that are not
        UTF-8 make a copy, in which each becomes U+FFFD. Until then the text is not handed out. */
    void finishBody (WebTransfer::Answer& answer)
    {
        if (answer.bodySize == 0)
        {
            answer.body = {};
            return;
        }

        auto* bytes = answer.body.getCharPointer().getAddress();
        bytes[answer.bodySize] = 0;
        answer.bodyIsUtf8 = OutsideText::isValidUtf8 (bytes, answer.bodySize);

        if (! answer.bodyIsUtf8)
            answer.body = OutsideText::fromUtf8Replacing (bytes, answer.bodySize);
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

        return length;
    }

    struct CurlDeleter
    {
        void operator() (CURL* handle) const noexcept             { curl_easy_cleanup (handle); }
        void operator() (curl_slist* list) const noexcept         { curl_slist_free_all (list); }
    };
}

juce::String WebTransfer::Answer::getHeader (const juce::String& name) const
{
    for (auto header = headers.rbegin(); header != headers.rend(); ++header)
        if (header->first.equalsIgnoreCase (name))
            return header->second;

    return {};
}

int64_t WebTransfer::getMillisecondsLeft (Clock::time_point deadline) noexcept
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return std::max<int64_t> (0, left);
}

WebTransfer::Answer WebTransfer::perform (const Request& request)
{
    Answer answer;
    const auto millisecondsLeft = getMillisecondsLeft (request.deadline);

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
        answer.error = "The transport could not be started";
        return answer;
    }

    std::unique_ptr<curl_slist, CurlDeleter> headerList;

    for (int i = 0; i < request.headers.size(); ++i)
    {
        const auto line = request.headers.getAllKeys()[i] + ": " + request.headers.getAllValues()[i];

        if (auto* longer = curl_slist_append (headerList.get(), line.toRawUTF8()))
        {
            headerList.release();
            headerList.reset (longer);
        }
    }

    Exchange exchange { curl.get(), answer, request.maxAnswerBytes };
    char errorText[CURL_ERROR_SIZE] = {};
    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    auto* handle = curl.get();

    // CURLOPT_TIMEOUT_MS bounds everything from the name look-up to the last byte; the
    // connect time-out alone would default to 300 s. 0 would mean no limit: at least 1 ms.
    const auto timeout = (long) std::min<int64_t> (millisecondsLeft, std::numeric_limits<long>::max());
    auto ok = curl_easy_setopt (handle, CURLOPT_URL, request.address.c_str()) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
           && curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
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

    if (ok && request.hasBody)
        ok = curl_easy_setopt (handle, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK
          && curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.size()) == CURLE_OK;

    const auto defaultMethod = request.hasBody ? "POST" : "GET";

    if (ok && request.method != defaultMethod)
        ok = curl_easy_setopt (handle, CURLOPT_CUSTOMREQUEST, request.method.toRawUTF8()) == CURLE_OK;

    if (! ok)
    {
        answer.error = "The transport refused the request's options";
        return answer;
    }

    const auto result = curl_easy_perform (handle);
    finishBody (answer);

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    answer.statusCode = (int) status;
    answer.error = errorText[0] != 0 ? juce::String (errorText) : juce::String (curl_easy_strerror (result));

    if (result == CURLE_OK)
    {
        answer.outcome = Outcome::complete;
        answer.error = {};
    }
    else if (exchange.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    {
        answer.outcome = Outcome::tooLarge;
    }
    else if (result == CURLE_OPERATION_TIMEDOUT)
    {
        answer.outcome = Outcome::timedOut;
    }
    else
    {
        answer.outcome = answer.statusCode == 0 ? Outcome::noConnection : Outcome::cutShort;
    }

    return answer;
}

} // namespace zarvo
