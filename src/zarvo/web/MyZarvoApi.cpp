/*
 * Implements the client of the web service: static helpers pick the server root, the API base, the
 * User-Agent and the names sent for the enums, and `getConfig` fetches the configuration without a
 * login. `login` wraps the constructor, which posts the credentials, throws `ApiError` on any
 * refusal and keeps the answer in `loginInfo`. Later calls build requests through `makeRequest`
 * with the stored server, logger and time-out plus the Basic credential made from `deviceId` and
 * the token. They perform each request synchronously and read the answer with `throwUnlessOk`
 * inside `catchApiError`, so failures come back as results. `sendReport` also writes the answer's
 * device group into `loginInfo`, and the local development root is one process-wide string guarded
 * by a spin lock.
 */
#include "zarvo/web/MyZarvoApi.h"

#include "zarvo/web/SystemInformation.h"
#include "zarvo/web/TextUtilities.h"

#include <juce_events/juce_events.h>


namespace zarvo
{

namespace
{
    /** The configuration keys of the newest version for the system this program runs on. */
    juce::String getSystemKeySuffix()
    {
       #if JUCE_LINUX
        return "Linux";
       #elif JUCE_WINDOWS
        return "Windows";
       #else
        // On any other system the suffix is empty, so `getConfig` reads no version keys and leaves
        // `appVersion` and `appUrl` empty.
        return {};
       #endif
    }

    // A function-local static, created on first use and shared by every thread; it is read and
    // written only while `localDevelopmentRootLock` is held.
    juce::String& localDevelopmentRoot()
    {
        static juce::String root ("http://localhost");
        return root;
    }

    // Held only for the time it takes to copy one string, so spinning stays short.
    juce::SpinLock& localDevelopmentRootLock()
    {
        static juce::SpinLock lock;
        return lock;
    }

    // Every answer marks success with "status": "ok"; anything else carries its reason in "error".
    void throwUnlessOk (const RestResponse& response)
    {
        // A failed transport leaves no JSON to read, so its message wins.
        if (response.result.failed())
            throw ApiError (response.result.getErrorMessage());

        // A missing "status" reads as an empty string and fails here, unlike `getConfig`, which
        // treats a missing status as success.
        if (response.json["status"].toString() != MyZarvoApi::successStatus)
        {
            const auto error = response.json["error"].toString();
            throw ApiError (error.isNotEmpty() ? error : juce::String ("Unknown error communicating with the Zarvo server"));
        }
    }

    // `Value` cannot be deduced and must be given. Only `ApiError` is caught, and it becomes the
    // error of the result; any other exception still propagates.
    template <typename Value, typename Function>
    ApiResult<Value> catchApiError (Function&& function)
    {
        try
        {
            return function();
        }
        catch (const ApiError& error)
        {
            return error;
        }
    }
}

//==============================================================================
MyZarvoApi::LoginInfo MyZarvoApi::LoginInfo::fromJson (const juce::var& answer)
{
    // Keys missing from the answer read as void, whose text is empty, so those fields stay empty.
    LoginInfo info;
    info.token = answer["token"].toString();
    info.expires = answer["expires"].toString();

    if (const auto* devs = answer["devs"].getArray())
    {
        for (const auto& dev : *devs)
        {
            // The "all" entry only sets the flag, and every other entry becomes a `Developer` in
            // answer order; if "devs" is missing or not an array, the list stays empty.
            if (dev["id"].toString() == "all")
                info.developerForAll = true;
            else
                info.developers.emplace_back (dev);
        }
    }

    // A missing group reads as void, which converts to 0, the value `getHomeUrl` treats as having
    // no group.
    info.deviceGroupId = static_cast<int> (answer["deviceGroupId"]);
    info.goToUrl = answer["goToUrl"].toString();
    info.homeUrl = answer["homeUrl"].toString();
    info.helpUrl = answer["helpUrl"].toString();
    return info;
}

juce::String MyZarvoApi::getReportFilterName (ReportFilter filter)
{
    // The order must match the enum values 0 to 5, because the value is used as the index.
    static const char* const names[] = { "all", "pdbNewer", "localNewer", "upToDate", "notFound", "ignore" };
    const auto index = static_cast<int32_t> (filter);
    // A value outside the table, such as 6, gives an empty string.
    return juce::isPositiveAndBelow (index, (int32_t) std::size (names)) ? juce::String (names[index]) : juce::String();
}

juce::String MyZarvoApi::getUpdateOsName (UpdateOs os)
{
    static const char* const names[] = { "all", "Windows", "macOS", "Linux" };
    const auto index = static_cast<int32_t> (os);
    return juce::isPositiveAndBelow (index, (int32_t) std::size (names)) ? juce::String (names[index]) : juce::String();
}

MyZarvoApi::UpdateOs MyZarvoApi::getRunningUpdateOs()
{
    // `all` is left out because it is never the name of a running system.
    for (auto os : { UpdateOs::Windows, UpdateOs::macOS, UpdateOs::Linux })
        if (getUpdateOsName (os) == getRunningSystemName())
            return os;

    // When no name matches, a debug build stops here and a release build falls back to Linux.
    jassertfalse;
    return UpdateOs::Linux;
}

MyZarvoApi::ApiRequest::ApiRequest (const juce::String& serverRoot, juce::Logger* requestLogger, int32_t requestTimeoutMs)
    : RestRequest (getApiBase (serverRoot), requestLogger)
{
    // The header and time-out are copied into each request that `getRequest` or `postRequest`
    // derives from this one.
    setUserAgent (getUserAgent());
    setTimeout (requestTimeoutMs);
}

//==============================================================================
juce::String MyZarvoApi::getWebsiteRoot()
{
    return juce::String ("https://") + webHost;
}

juce::String MyZarvoApi::getLocalDevelopmentRoot()
{
    // The string is copied under the lock, so the caller never shares it with a concurrent
    // `setLocalDevelopmentRoot`.
    const juce::SpinLock::ScopedLockType lock (localDevelopmentRootLock());
    return localDevelopmentRoot();
}

void MyZarvoApi::setLocalDevelopmentRoot (const juce::String& root)
{
    const juce::SpinLock::ScopedLockType lock (localDevelopmentRootLock());
    localDevelopmentRoot() = root;
}

juce::String MyZarvoApi::getServerRoot (bool localDevelopment)
{
    return localDevelopment ? getLocalDevelopmentRoot() : getWebsiteRoot();
}

juce::URL MyZarvoApi::getApiBase (const juce::String& serverRoot)
{
    // Any path already in the root is replaced by the API path, not extended.
    return juce::URL (serverRoot).withNewSubPath (apiPath);
}

juce::String MyZarvoApi::getUserAgent()
{
    // The compile-time name is used when no application object exists, for example in tests.
    juce::String productName (JUCE_APPLICATION_NAME_STRING);

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        productName = app->getApplicationName();

    // Gives text of the form "Name/version (system)".
    return productName + "/" + appVersion + " (" + getOsName() + ")";
}

juce::String MyZarvoApi::getOsName()
{
    return getRunningSystemName();
}

//==============================================================================
MyZarvoApi::Result<MyZarvoApi::FetchedConfig> MyZarvoApi::getConfig (const juce::String& serverRoot,
                                                                       juce::Logger* requestLogger, int32_t timeoutMs)
{
    // No Authorization header is sent: the configuration is read before any login.
    const auto response = ApiRequest (serverRoot, requestLogger, timeoutMs).getRequest ("config").perform();

    if (response.result.failed())
        return ApiError (response.result.getErrorMessage());

    const auto& json = response.json;
    // The default "ok" lets an answer without "status" pass; only an explicit other status fails.
    const auto status = json.getProperty ("status", successStatus).toString();

    // Every check comes before `Config` is built. For example, an HTTP 200 answer carrying
    // {"status":"error"} fails, and so does a 404 answer that has a "theme".
    if (response.statusCode < 200 || response.statusCode > 299 || ! json.isObject()
        || status != successStatus || ! json["theme"].isObject())
        return ApiError ("The configuration answer of " + serverRoot + " is not a configuration (HTTP "
                         + juce::String (response.statusCode) + ")");

    FetchedConfig fetched;
    fetched.config = Config (json);

    if (const auto suffix = getSystemKeySuffix(); suffix.isNotEmpty())
    {
        // A missing key gives an empty string, and so an empty URL.
        fetched.appVersion = json.getProperty (juce::Identifier ("appVersion" + suffix), {}).toString();
        fetched.appUrl = juce::URL (json.getProperty (juce::Identifier ("appUrl" + suffix), {}).toString());
    }

    return fetched;
}

MyZarvoApi::Result<std::unique_ptr<MyZarvoApi>> MyZarvoApi::login (const juce::String& serverRoot,
                                                                   const juce::String& userName,
                                                                   const juce::String& password,
                                                                   juce::Logger* requestLogger)
{
    // Catches the `ApiError` the constructor throws, so no exception leaves `login`.
    return catchApiError<std::unique_ptr<MyZarvoApi>> ([&]
    {
        return std::make_unique<MyZarvoApi> (serverRoot, userName, password, requestLogger);
    });
}

MyZarvoApi::MyZarvoApi (const juce::String& serverRoot, const juce::String& userName,
                        const juce::String& password, juce::Logger* requestLogger)
    : server (serverRoot),
      deviceId (getUniqueDeviceId()),
      logger (requestLogger)
{
    // `makeRequest` reads `server` and `logger` from the initialiser list, and `timeoutMs` still
    // holds `loginTimeoutMs`. The password travels in the body as "pass", the name that
    // `RestRequest` masks in its log.
    auto request = makeRequest().postRequest ("login");
    request.withField ("user", userName);
    request.withField ("pass", password);
    request.withField ("os", getOsName());
    request.withField ("deviceId", deviceId);
    request.withField ("legacyDeviceId", getLegacyDeviceId());
    request.withField ("deviceName", juce::SystemStats::getComputerName());
    request.withField ("appVersion", appVersion);

    const auto response = request.perform();

    if (response.result.failed())
        throw ApiError (response.result.getErrorMessage());

    // The error key is checked before the status, so an answer that carries "error" is refused
    // even when its status is "ok".
    if (auto* answer = response.json.getDynamicObject(); answer != nullptr && answer->hasProperty ("error"))
    {
        // A refusal without a reason must still tell the user something.
        const auto error = answer->getProperty ("error").toString();
        throw ApiError (error.trim().isNotEmpty() ? error
                                                  : juce::String ("The Zarvo server refused the login without giving a reason."));
    }

    if (response.json["status"].toString() != successStatus)
        throw ApiError ("Unknown login status code");

    // The token is stored only after every check has passed.
    loginInfo = LoginInfo::fromJson (response.json);

    // Written to the global log whether or not a request logger was given.
    juce::Logger::writeToLog (getLoginLogLine (loginInfo));
}

// The expiry text comes from the server, so `head` cuts it to 200 characters before it is logged.
juce::String MyZarvoApi::getLoginLogLine (const LoginInfo& info)
{
    // The token is the user's session: whoever reads the log must not be able to use it.
    return juce::String ("Login success: ") + RestRequest::maskText + " expiry: " + OutsideText::head (info.expires, 200);
}

//==============================================================================
juce::String MyZarvoApi::getBasicAuth() const
{
    // For example, device id "d" and token "t" give the Base64 of "d:t".
    return juce::Base64::toBase64 (deviceId + ":" + loginInfo.token);
}

juce::URL MyZarvoApi::getZarvoUrl (const juce::String& subPath) const
{
    return juce::URL (server).withNewSubPath (subPath);
}

juce::URL MyZarvoApi::getGoToUrl() const
{
    // An empty go-to path falls back to the home page.
    return loginInfo.goToUrl.isEmpty() ? getHomeUrl() : getZarvoUrl (loginInfo.goToUrl);
}

juce::URL MyZarvoApi::getHomeUrl() const
{
    // The order is the server's home path first, then the news page of the device group, then the
    // site root.
    if (loginInfo.homeUrl.isNotEmpty())
        return getZarvoUrl (loginInfo.homeUrl);

    // Group 7, for example, gives the sub-path "/myzarvo/?a=1&s=news&g=7".
    if (loginInfo.deviceGroupId != 0)
        return getZarvoUrl ("/myzarvo/?a=1&s=news&g=" + juce::String (loginInfo.deviceGroupId));

    return getZarvoUrl ("/");
}

juce::URL MyZarvoApi::getZUrl() const
{
    return getZarvoUrl ("/z/");
}

juce::URL MyZarvoApi::getProductUrl (const juce::String& productPath) const
{
    return getZarvoUrl ("/product/" + productPath);
}

MyZarvoApi::ApiRequest MyZarvoApi::makeRequest() const
{
    // Takes the current logger and time-out, so the setters affect only requests made after them.
    return ApiRequest (server, logger, timeoutMs);
}

//==============================================================================
void MyZarvoApi::addReportFields (RestRequest& request, const ReportRequest& report)
{
    request.withField ("os", getOsName());
    request.withField ("request", getReportFilterName (report.filter));

    // Built element by element on an empty value: an empty list is sent as null.
    juce::var products;

    // Built once and reused by every report instead of being made again for each plug-in.
    static const juce::Identifier uidKey ("uid"), nameKey ("name"), brandKey ("brand"), typeKey ("type"),
                                  categoryKey ("category"), versionKey ("version"), formatKey ("format"),
                                  filenameKey ("filename"), hiddenKey ("hidden");
    static const juce::var instrument ("instrument"), effect ("effect");

    for (const auto& plugin : report.plugins)
    {
        const auto& description = plugin.getDescription();

        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        // Cast to unsigned so a negative id is written without a minus sign: -1 becomes
        // "ffffffff".
        object->setProperty (uidKey, juce::String::toHexString (static_cast<juce::uint32> (description.uniqueId)));
        object->setProperty (nameKey, description.name);
        object->setProperty (brandKey, description.manufacturerName);
        object->setProperty (typeKey, description.isInstrument ? instrument : effect);
        object->setProperty (categoryKey, description.category);
        object->setProperty (versionKey, description.version);
        object->setProperty (formatKey, description.pluginFormatName);
        // Only the file name is sent, never the full path.
        object->setProperty (filenameKey, getFileNameFromPath (description.fileOrIdentifier));
        // Sent as 1 or 0, not as a JSON boolean.
        object->setProperty (hiddenKey, plugin.isHidden() ? 1 : 0);
        products.append (juce::var (object.get()));
    }

    request.withField ("products", products);

    // The "system" field is left out entirely when there is nothing to send.
    if (! report.systemInfo.empty())
    {
        juce::DynamicObject::Ptr system (new juce::DynamicObject());

        // The map is ordered, so the keys are set in sorted order.
        for (const auto& [key, value] : report.systemInfo)
            system->setProperty (juce::Identifier (key), value);

        request.withField ("system", juce::var (system.get()));
    }
}

RestRequest MyZarvoApi::makeReportRequest (const ReportRequest& report) const
{
    RestRequest request = makeRequest().postRequest ("report");
    request.withHeader ("Authorization", "Basic " + getBasicAuth());
    // Only report and update answers get these larger limits.
    request.setAnswerLimits (reportAnswerLimits);
    addReportFields (request, report);
    return request;
}

MyZarvoApi::Result<ReportResponse> MyZarvoApi::parseReportResponse (const RestResponse& response)
{
    return catchApiError<ReportResponse> ([&]
    {
        throwUnlessOk (response);
        return ReportResponse (response.json);
    });
}

MyZarvoApi::Result<CreateProductResponse> MyZarvoApi::parseCreateResponse (const RestResponse& response)
{
    return catchApiError<CreateProductResponse> ([&]
    {
        throwUnlessOk (response);
        return CreateProductResponse (response.json);
    });
}

MyZarvoApi::Result<ReportResponse> MyZarvoApi::sendReport (const ReportRequest& request)
{
    // Performs, then parses, then updates the group; a failed result leaves the group unchanged.
    auto result = parseReportResponse (makeReportRequest (request).perform());

    if (result.hasValue())
        loginInfo.deviceGroupId = result.getValue().getDeviceGroupId();

    return result;
}

MyZarvoApi::Result<RestRequest> MyZarvoApi::makeUpdateRequest (const std::vector<PluginInformation>& plugins,
                                                                const juce::var& updateVersions, UpdateOs os) const
{
    // The OS is checked before any request is built, so an invalid value costs no network call.
    const auto osName = getUpdateOsName (os);

    if (osName.isEmpty())
        return ApiError ("Invalid OS selection");

    // An update is a full report (filter "all", no "system") with two fields added; the plug-ins
    // are read into the body before this call returns.
    auto request = makeReportRequest (ReportRequest (plugins, ReportFilter::all));
    request.withField ("updateVersions", updateVersions);
    request.withField ("updateOSes", osName);
    return request;
}

MyZarvoApi::Result<RestRequest> MyZarvoApi::makeUpdateRequest (const std::vector<PluginInformation>& plugins,
                                                                const std::vector<int32_t>& developerIds, UpdateOs os) const
{
    juce::Array<juce::var> ids;

    // An empty id list is sent as an empty array.
    for (auto id : developerIds)
        ids.add (id);

    return makeUpdateRequest (plugins, juce::var (ids), os);
}

MyZarvoApi::Result<RestRequest> MyZarvoApi::makeUpdateRequest (const std::vector<PluginInformation>& plugins, UpdateOs os) const
{
    // The single entry "all" stands for every developer.
    return makeUpdateRequest (plugins, juce::var (juce::Array<juce::var> { juce::var ("all") }), os);
}

MyZarvoApi::Result<ReportResponse> MyZarvoApi::sendZarvoUpdate (const std::vector<PluginInformation>& plugins,
                                                                const std::vector<int32_t>& developerIds, UpdateOs os)
{
    const auto request = makeUpdateRequest (plugins, developerIds, os);
    // A request that could not be built passes its error through without performing anything.
    return request.hasValue() ? parseReportResponse (request.getValue().perform()) : Result<ReportResponse> (request.getError());
}

MyZarvoApi::Result<ReportResponse> MyZarvoApi::sendZarvoUpdate (const std::vector<PluginInformation>& plugins, UpdateOs os)
{
    const auto request = makeUpdateRequest (plugins, os);
    return request.hasValue() ? parseReportResponse (request.getValue().perform()) : Result<ReportResponse> (request.getError());
}

RestRequest MyZarvoApi::makeCreateRequest (const CreateProductRequest& request) const
{
    RestRequest apiRequest = makeRequest().postRequest ("create");
    apiRequest.withHeader ("Authorization", "Basic " + getBasicAuth());

    const auto body = request.toJson();

    // Each top-level property of `toJson` becomes one body field; if the body is not an object, no
    // fields are added.
    if (auto* fields = body.getDynamicObject())
        for (const auto& field : fields->getProperties())
            apiRequest.withField (field.name.toString(), field.value);

    return apiRequest;
}

MyZarvoApi::Result<CreateProductResponse> MyZarvoApi::createProductEntry (const CreateProductRequest& request)
{
    return parseCreateResponse (makeCreateRequest (request).perform());
}

} // namespace zarvo
