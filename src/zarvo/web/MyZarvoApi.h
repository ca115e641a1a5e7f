#pragma once

#include "zarvo/data/Config.h"
#include "zarvo/data/Developer.h"
#include "zarvo/data/PluginInformation.h"
#include "zarvo/data/ProgramVersion.h"
#include "zarvo/data/ReportResponse.h"
#include "zarvo/data/Theme.h"
#include "zarvo/web/ApiError.h"
#include "zarvo/web/ApiResult.h"
#include "zarvo/web/CreateProductRequest.h"
#include "zarvo/web/CreateProductResponse.h"
#include "zarvo/web/RestRequest.h"

#include <map>
#include <memory>
#include <vector>

namespace zarvo
{

/** The client of the maker's web service. One object stands for one login: `login` makes
    it, and from then on it sends the report, update and create calls with the login's
    credential and builds the addresses of the portal pages.

    Every call is synchronous on the calling thread and returns an `ApiResult`; no error
    escapes as an exception. The session token never reaches the log.
*/
class MyZarvoApi final
{
public:
    using ApiError = zarvo::ApiError;
    template <typename Value> using Result = ApiResult<Value>;
    using Config = zarvo::Config;
    using Theme = zarvo::Theme;
    using Developer = zarvo::Developer;

    /** What the login answer gave. */
    struct LoginInfo final
    {
        /** Reads a login answer; missing keys keep their defaults. A "devs" entry with the id
            "all" makes the login a developer for all and adds no record. */
        static LoginInfo fromJson (const juce::var& answer);

        juce::String token;
        juce::String expires;
        juce::String goToUrl;
        juce::String homeUrl;
        juce::String helpUrl;
        int32_t deviceGroupId = 0;
        bool developerForAll = false;
        std::vector<Developer> developers;
    };

    /** The request filter of a report, sent by name as "request". */
    enum class ReportFilter : int32_t { all = 0, pdbNewer = 1, localNewer = 2, upToDate = 3, notFound = 4, ignore = 5 };

    /** The operating systems an update applies to, sent by name as "updateOSes". */
    enum class UpdateOs : int32_t { all = 0, Windows = 1, macOS = 2, Linux = 3 };

    /** Empty for a value outside the table. */
    static juce::String getReportFilterName (ReportFilter filter);
    static juce::String getUpdateOsName (UpdateOs os);

    /** The system this program runs on (`getRunningSystemName`), as an update names it. */
    static UpdateOs getRunningUpdateOs();

    /** What a sync reports. The plug-ins are the caller's and must outlive the call. */
    struct ReportRequest final
    {
        ReportRequest (const std::vector<PluginInformation>& pluginsToReport, ReportFilter filterToUse)
            : plugins (pluginsToReport), filter (filterToUse) {}

        const std::vector<PluginInformation>& plugins;
        ReportFilter filter;
        std::map<juce::String, juce::String> systemInfo;
    };

    /** What a report or update answer may hold. At 100,000 plug-ins the stand-in's longest
        answer (every plug-in known with a newer version, each of its own developer) holds
        99.4 MB as it sends it, 100,018 distinct key names, 100,000 keys in its object of
        brands and 2,000,006 values (tests/web/largest-report-answer.py); each limit leaves
        about a third more. The configuration, login and create answers, a few fields each,
        keep `RestRequest::defaultAnswerLimits`. */
    static constexpr OutsideText::Limits reportAnswerLimits { .maxBytes = 128 * 1024 * 1024,
                                                              .maxDepth = 64,
                                                              .maxKeyNames = 128 * 1024,
                                                              .maxKeysPerObject = 128 * 1024,
                                                              .maxValues = 2560 * 1024 };

    /** A request on the API base of a server root, carrying the program's User-Agent. */
    class ApiRequest final : public RestRequest
    {
    public:
        ApiRequest (const juce::String& serverRoot, juce::Logger* logger, int32_t timeoutMs);
    };

    //==============================================================================
    /** The maker's web host; the stored login uses it as its target name too. */
    static constexpr const char* webHost = "www.zarvo.example";
    static constexpr const char* apiPath = "/myzarvo/api/v0/";
    static constexpr const char* successStatus = "ok";
    static constexpr const char* appVersion = ProgramVersion::text;

    /** "https://" and the web host. */
    static juce::String getWebsiteRoot();

    /** Plain HTTP to this machine, "http://localhost" unless a test or a developer set
        another root with `setLocalDevelopmentRoot`. */
    static juce::String getLocalDevelopmentRoot();
    static void setLocalDevelopmentRoot (const juce::String& root);

    /** The root that the setting "localDevelopment" chooses. */
    static juce::String getServerRoot (bool localDevelopment);

    /** The root with its path replaced by the API path. */
    static juce::URL getApiBase (const juce::String& serverRoot);

    /** The program's name, "/", the version, " (", `getOsName`, ")". */
    static juce::String getUserAgent();

    /** The running system as every request names it (`getRunningSystemName`). */
    static juce::String getOsName();

    //==============================================================================
    /** A configuration answer, with the newest version of the program for the system it
        runs on (for Linux the keys "appVersionLinux" and "appUrlLinux"). */
    struct FetchedConfig final
    {
        Config config;
        juce::String appVersion;
        juce::URL appUrl;
    };

    /** How long a configuration fetch may take, and a login (which blocks the login screen). */
    static constexpr int32_t configTimeoutMs = 10000;
    static constexpr int32_t loginTimeoutMs = 30000;

    /** Fetches the configuration of a server root within `timeoutMs`. Fails when the transport
        fails or the time runs out, and also when the answer is no configuration (an HTTP
        error, an error object, anything but a JSON object with a "theme" object), so that
        such an answer never replaces the stored one. */
    static Result<FetchedConfig> getConfig (const juce::String& serverRoot, juce::Logger* logger,
                                            int32_t timeoutMs = configTimeoutMs);

    /** Logs in; the result holds the client of this login or the reason it was refused. */
    static Result<std::unique_ptr<MyZarvoApi>> login (const juce::String& serverRoot,
                                                     const juce::String& userName,
                                                     const juce::String& password,
                                                     juce::Logger* logger);

    /** Performs the login; throws `ApiError` when it fails. Use `login` instead. */
    MyZarvoApi (const juce::String& serverRoot, const juce::String& userName,
                const juce::String& password, juce::Logger* logger);

    //==============================================================================
    std::vector<Developer> getDevelopers() const        { return loginInfo.developers; }
    bool isDeveloperForAll() const noexcept             { return loginInfo.developerForAll; }
    const LoginInfo& getLoginInfo() const noexcept      { return loginInfo; }
    const juce::String& getServer() const noexcept      { return server; }
    const juce::String& getDeviceId() const noexcept    { return deviceId; }

    /** A sync's answer moves the login into its device group. */
    void setDeviceGroupId (int32_t id) noexcept         { loginInfo.deviceGroupId = id; }

    void setLogger (juce::Logger* newLogger) noexcept   { logger = newLogger; }
    void setTimeoutMs (int32_t newTimeoutMs) noexcept   { timeoutMs = newTimeoutMs; }
    int32_t getTimeoutMs() const noexcept               { return timeoutMs; }

    /** Base64 of the UTF-8 text device id, ":", token: the credential of the API calls
        ("Authorization: Basic ...") and of the browser. */
    juce::String getBasicAuth() const;

    juce::URL getZarvoUrl (const juce::String& subPath) const;
    juce::URL getGoToUrl() const;
    juce::URL getHomeUrl() const;
    juce::URL getZUrl() const;
    juce::URL getProductUrl (const juce::String& productPath) const;

    /** A request on this login's server with its logger and time-out. */
    ApiRequest makeRequest() const;

    //==============================================================================
    /** The sync; on success the login's device group becomes the answer's. */
    Result<ReportResponse> sendReport (const ReportRequest& request);

    /** A developer's update for the given developer ids. */
    Result<ReportResponse> sendZarvoUpdate (const std::vector<PluginInformation>& plugins,
                                            const std::vector<int32_t>& developerIds, UpdateOs os);

    /** A developer's update for all developers. */
    Result<ReportResponse> sendZarvoUpdate (const std::vector<PluginInformation>& plugins, UpdateOs os);

    Result<CreateProductResponse> createProductEntry (const CreateProductRequest& request);

    //==============================================================================
    /** The report request of a sync: a POST of "report" with the credential and the body. */
    RestRequest makeReportRequest (const ReportRequest& request) const;

    /** The request of a developer's update for the given developer ids, or "Invalid OS
        selection" for an operating-system value outside the table. */
    Result<RestRequest> makeUpdateRequest (const std::vector<PluginInformation>& plugins,
                                           const std::vector<int32_t>& developerIds, UpdateOs os) const;

    /** The request of a developer's update for all developers. */
    Result<RestRequest> makeUpdateRequest (const std::vector<PluginInformation>& plugins, UpdateOs os) const;

    /** The request of a create call: a POST of "create" with the credential and the body. */
    RestRequest makeCreateRequest (const CreateProductRequest& request) const;

    /** Adds the body fields of a report ("os", "request", "products", "system"). */
    static void addReportFields (RestRequest& request, const ReportRequest& report);

    /** Reads the answer of a report or update call. */
    static Result<ReportResponse> parseReportResponse (const RestResponse& response);

    /** Reads the answer of a create call. */
    static Result<CreateProductResponse> parseCreateResponse (const RestResponse& response);

    /** The line that every login writes to the log, its token masked. */
    static juce::String getLoginLogLine (const LoginInfo& info);

private:
    Result<RestRequest> makeUpdateRequest (const std::vector<PluginInformation>& plugins, const juce::var& updateVersions, UpdateOs os) const;

    juce::String server;
    juce::String deviceId;
    LoginInfo loginInfo;
    juce::Logger* logger = nullptr;
    int32_t timeoutMs = loginTimeoutMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyZarvoApi)
};

} // namespace zarvo
