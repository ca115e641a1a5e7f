// A redirect's decision beside the transport's own reading of the address: the request
// follows a redirect, with its credential, only when libcurl would connect to the scheme,
// host and port it connected to before.
//
// Input: the address that answered, a line break, the answer's Location.
#include "FuzzSupport.h"

#include "zarvo/web/RestRequest.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace
{
struct CurlOrigin
{
    std::string scheme, host, port;
    bool operator== (const CurlOrigin&) const = default;
};

std::string lowerWithoutTrailingDot (const char* text)
{
    std::string s (text);

    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    if (! s.empty() && s.back() == '.')
        s.pop_back();

    return s;
}

// Where libcurl connects for an address handed to CURLOPT_URL (the flags it reads that with).
std::optional<CurlOrigin> readByCurl (const std::string& address)
{
    struct Deleter { void operator() (CURLU* u) const noexcept { curl_url_cleanup (u); } };
    std::unique_ptr<CURLU, Deleter> url (curl_url());

    if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, address.c_str(),
                                        CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;

    CurlOrigin origin;

    for (auto [part, into, flags] : { std::tuple { CURLUPART_SCHEME, &origin.scheme, 0u },
                                      std::tuple { CURLUPART_HOST, &origin.host, 0u },
                                      std::tuple { CURLUPART_PORT, &origin.port, (unsigned) CURLU_DEFAULT_PORT } })
    {
        char* text = nullptr;

        if (curl_url_get (url.get(), part, &text, flags) != CURLUE_OK || text == nullptr)
            return std::nullopt;

        *into = lowerWithoutTrailingDot (text);
        curl_free (text);
    }

    return origin;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto input = std::string_view (zarvo::fuzz::text (data), size);
    const auto lineBreak = input.find ('\n');

    if (lineBreak == std::string_view::npos)
        return 0;

    const auto from = input.substr (0, lineBreak);
    const auto location = input.substr (lineBreak + 1);
    const auto target = zarvo::RestRequest::resolveRedirect (from, location);

    if (! zarvo::RestRequest::mayFollowRedirect (from, target))
        return 0;

    // Followed: the transport must read the target as the same place as the address that
    // answered (which it read, or there would be no answer), or refuse it.
    const auto before = readByCurl (std::string (from));
    const auto after = readByCurl (target);

    if (before.has_value() && after.has_value() && ! (*before == *after))
        __builtin_trap();

    return 0;
}
