// The masking of secrets in answers that are not JSON, before they reach the request log.
#include "FuzzSupport.h"

#include "zarvo/web/RestRequest.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = zarvo::OutsideText::fromUtf8Replacing (zarvo::fuzz::text (data), size);
    const auto masked = zarvo::RestRequest::maskSecretsInText (text);

    // Masking only ever replaces a value by the mask; the text around it stays.
    if (! text.contains ("\"") && masked != text)
        __builtin_trap();

    return 0;
}
