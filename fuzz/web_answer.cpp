// An answer of the web service: read as JSON, then by each call's reader of its answer.
#include "FuzzSupport.h"

#include "zarvo/data/Config.h"
#include "zarvo/web/MyZarvoApi.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using zarvo::MyZarvoApi;

    auto answer = zarvo::RestRequest::readAnswer (zarvo::fuzz::text (data), size, MyZarvoApi::reportAnswerLimits);

    if (answer.failed())
        return 0;

    zarvo::RestResponse response;
    response.json = answer.value;
    response.body = juce::String::fromUTF8 (zarvo::fuzz::text (data), (int) size);

    MyZarvoApi::LoginInfo::fromJson (response.json);
    MyZarvoApi::parseReportResponse (response);
    MyZarvoApi::parseCreateResponse (response);
    zarvo::Config config (response.json);
    zarvo::RestRequest::maskSecrets (response.json);
    return 0;
}
