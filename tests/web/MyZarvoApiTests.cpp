#include "support/ServerProcess.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/web/MyZarvoApi.h"
#include "zarvo/web/SystemInformation.h"

#include "support/PluginRecords.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using zarvo::CreateProductRequest;
using zarvo::CreateProductResponse;
using zarvo::MyZarvoApi;
using zarvo::ProductEntry;
using zarvo::RestRequest;
using zarvo::RestResponse;
using zarvo::test::CapturingLogger;
using zarvo::test::makePlugin;
using zarvo::test::ServerProcess;

namespace
{
// Builds a response as if a 200 had arrived with this body, so the parse functions can be tested
// without a transport. Its result is left at its default and counts as success.
RestResponse answer (const juce::String& json)
{
    RestResponse response;
    response.body = json;
    response.json = juce::JSON::parse (json);
    response.statusCode = 200;
    return response;
}

// Makes a fault-server script for one path: the body to send and the HTTP status to send it with,
// which is 200 unless given.
juce::var behaviour (const juce::String& body, int status = 200)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("body", body);
    o->setProperty ("status", status);
    return juce::var (o.get());
}

// Lists an object's property names in the order they were set, so tests can check the order in
// which the client writes its fields. Anything that is not an object gives an empty list.
juce::StringArray keysOf (const juce::var& json)
{
    juce::StringArray keys;

    if (auto* object = json.getDynamicObject())
        for (auto& property : object->getProperties())
            keys.add (property.name.toString());

    return keys;
}
}

//==============================================================================
TEST (MyZarvoApiAddresses, RootsRoutesAndPortalPages)
{
    EXPECT_EQ (MyZarvoApi::getServerRoot (false), "https://www.zarvo.example");
    EXPECT_EQ (MyZarvoApi::getServerRoot (true), "http://localhost");
    EXPECT_EQ (MyZarvoApi::getApiBase ("http://localhost").getChildURL ("login").toString (true),
               "http://localhost/myzarvo/api/v0/login");
    EXPECT_EQ (MyZarvoApi::getUserAgent(), "Plivenna/0.3.0.1 (" + MyZarvoApi::getOsName() + ")");

    // The local root is stored by a static setter and outlives this test, so it is set back to the
    // default afterwards.
    MyZarvoApi::setLocalDevelopmentRoot ("http://127.0.0.1:1234");
    EXPECT_EQ (MyZarvoApi::getServerRoot (true), "http://127.0.0.1:1234");
    MyZarvoApi::setLocalDevelopmentRoot ("http://localhost");
}

TEST (MyZarvoApiAnswers, LoginAnswerWithDevelopers)
{
    // In devs, an entry whose id is "all" sets developerForAll and is not listed itself. Ids may
    // be numbers or numeric strings, so "23" reads as 23 and "12" becomes the group 12. An aka
    // that is not an array reads as no aliases.
    const auto info = MyZarvoApi::LoginInfo::fromJson (juce::JSON::parse (
        R"({"status":"ok","token":"t","expires":"e","deviceGroupId":"12",
            "devs":[{"id":"all"},{"id":17,"name":"N","aka":["A","B"]},{"id":"23","name":"M","aka":"no"}]})"));

    EXPECT_TRUE (info.developerForAll);
    ASSERT_EQ (info.developers.size(), 2u);
    EXPECT_EQ (info.developers[0], (zarvo::Developer { 17, "N", { "A", "B" } }));
    EXPECT_EQ (info.developers[1], (zarvo::Developer { 23, "M", {} }));
    EXPECT_EQ (info.deviceGroupId, 12);
    EXPECT_EQ (info.token, "t");
    EXPECT_EQ (info.goToUrl, "");

    // The log line keeps its shape; the token is not in it.
    EXPECT_EQ (MyZarvoApi::getLoginLogLine (info), "Login success: ***** expiry: e");
}

TEST (MyZarvoApiAnswers, ReportAnswers)
{
    struct Case { const char* json; const char* error; };

    // Only the exact lowercase "ok" counts as success, so "OK" fails. A service error text is used
    // whenever one is present, even with no status. Otherwise, and for any answer that is not an
    // object, the generic message is given.
    for (auto c : { Case { R"({"status":"error"})", "Unknown error communicating with the Zarvo server" },
                    Case { R"({"status":"fail","error":"Nope"})", "Nope" },
                    Case { R"({"error":"No status"})", "No status" },
                    Case { R"({"status":"OK"})", "Unknown error communicating with the Zarvo server" },
                    Case { R"([1,2])", "Unknown error communicating with the Zarvo server" } })
    {
        const auto result = MyZarvoApi::parseReportResponse (answer (c.json));
        ASSERT_TRUE (result.hasError()) << c.json;
        EXPECT_EQ (result.getErrorMessage(), c.error);
        // A refusal by the service is an error, never a cancellation.
        EXPECT_FALSE (result.wasCancelled());
    }

    // A bare ok gives empty lists, group 0 and an empty go-to URL, so every other field is
    // optional.
    const auto minimal = MyZarvoApi::parseReportResponse (answer (R"({"status":"ok"})"));
    ASSERT_TRUE (minimal.hasValue());
    EXPECT_TRUE (minimal.getValue().products.empty());
    EXPECT_TRUE (minimal.getValue().brands.empty());
    EXPECT_EQ (minimal.getValue().getDeviceGroupId(), 0);
    EXPECT_EQ (minimal.getValue().getGoToUrl(), "");

    // With status ok, an error field is ignored. Uids are hex strings, so "a1" is 0xa1. Brands are
    // keyed by pdbDevId, and both brands here carry 7, so only one remains: the later one,
    // "Second".
    const auto full = MyZarvoApi::parseReportResponse (answer (
        R"({"status":"ok","error":"ignored","deviceGroupId":9,"goToUrl":"/z/",
            "products":[{"uid":"a1","status":"pdbNewer"},{"uid":"ff","status":"notFound"}],
            "brands":{"a":{"pdbDevId":7,"brand":"First"},"b":{"pdbDevId":7,"brand":"Second"}}})"));
    ASSERT_TRUE (full.hasValue());
    ASSERT_EQ (full.getValue().products.size(), 2u);
    EXPECT_EQ (full.getValue().products[0].uid, 0xa1);
    EXPECT_EQ (full.getValue().products[1].status, ProductEntry::Status::notFound);
    ASSERT_EQ (full.getValue().brands.size(), 1u);
    EXPECT_EQ (full.getValue().brands.at (7).brand, "Second");
    EXPECT_EQ (full.getValue().getDeviceGroupId(), 9);

    // Brands sent as an array rather than an object are dropped, not turned into an error.
    const auto arrayBrands = MyZarvoApi::parseReportResponse (answer (R"({"status":"ok","brands":[{"pdbDevId":7}]})"));
    EXPECT_TRUE (arrayBrands.getValue().brands.empty());

    // A transport failure passes through with its message unchanged, whatever the body holds.
    RestResponse broken;
    broken.result = juce::Result::fail (RestRequest::getConnectionFailedMessage());
    EXPECT_EQ (MyZarvoApi::parseReportResponse (broken).getErrorMessage(), RestRequest::getConnectionFailedMessage());
}

TEST (MyZarvoApiAnswers, CreateAnswers)
{
    // Each createPdbResult item becomes either an error text or a product entry. Only the
    // lowercase "error" status gives the text, so the "Error" item is still an entry. A created
    // entry reported as "pdbNewer" reads as upToDate.
    const auto result = MyZarvoApi::parseCreateResponse (answer (
        R"({"status":"ok","goToUrl":"/z/?created=1","createPdbResult":[
            {"status":"error","error":"Already there"},
            {"uid":"a1","status":"pdbNewer","brand":"Alpha"},
            {"uid":"a2","status":"Error","error":"not an error"}]})"));
    ASSERT_TRUE (result.hasValue());
    const auto& response = result.getValue();
    EXPECT_EQ (response.goToUrl, "/z/?created=1");
    ASSERT_EQ (response.results.size(), 3u);
    EXPECT_EQ (std::get<juce::String> (response.results[0]), "Already there");
    EXPECT_EQ (std::get<ProductEntry> (response.results[1]).status, ProductEntry::Status::upToDate);
    EXPECT_EQ (std::get<ProductEntry> (response.results[1]).uid, 0xa1);
    EXPECT_TRUE (std::holds_alternative<ProductEntry> (response.results[2]));

    // Without createPdbResult, the results are empty while goToUrl is still read.
    const auto empty = MyZarvoApi::parseCreateResponse (answer (R"({"status":"ok","goToUrl":"/x"})"));
    EXPECT_TRUE (empty.getValue().results.empty());
    EXPECT_EQ (empty.getValue().goToUrl, "/x");

    // A refused create returns the service's error text, not a value.
    EXPECT_EQ (MyZarvoApi::parseCreateResponse (answer (R"({"status":"error","error":"Not a developer"})")).getErrorMessage(),
               "Not a developer");
}

// The limits of each call were fitted to the stand-in's longest answers: lowered below them, a
// sync of that many plug-ins fails. The stand-in looks up each unknown plug-in's brand among
// all brands and each created entry's path among all paths, so that the script takes hours at
// 100,000 plug-ins; at 30,000 it takes about a minute.
TEST (MyZarvoApiAnswers, TheStandInsLongestAnswersFitTheirLimits)
{
    constexpr int plugins = 30000;
    zarvo::test::TemporaryFolder folder;

    juce::ChildProcess script;
    ASSERT_TRUE (script.start (juce::StringArray { ZARVO_WEB_PYTHON, ZARVO_WEB_TEST_DIR "/largest-report-answer.py",
                                                   "--plugins", juce::String (plugins),
                                                   "--write", folder.getFolder().getFullPathName() }));
    // The output is read to its end before the exit code is taken, and it is shown with any
    // failure below.
    const auto printed = script.readAllProcessOutput();
    ASSERT_EQ (script.getExitCode(), 0u) << printed;

    struct Case
    {
        const char* file;
        // Each answer is checked against the limits of the call that receives it: sync and update
        // answers use the larger report limits.
        const zarvo::OutsideText::Limits& limits;
    };

    const Case cases[] = {
        { "configuration.json", RestRequest::defaultAnswerLimits },
        { "login-of-a-developer.json", RestRequest::defaultAnswerLimits },
        { "creation-of-entries.json", RestRequest::defaultAnswerLimits },
        { "sync-all-known-and-newer.json", MyZarvoApi::reportAnswerLimits },
        { "sync-none-known.json", MyZarvoApi::reportAnswerLimits },
        { "update-of-all-developers.json", MyZarvoApi::reportAnswerLimits },
    };

    // The file count must match the cases exactly, so an answer the script adds or drops is
    // noticed.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles), (int) std::size (cases)) << printed;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        juce::MemoryBlock bytes;
        ASSERT_TRUE ((folder / c.file).loadFileAsData (bytes));
        EXPECT_GT (bytes.getSize(), 0u);
        // An empty text from checkJson means the bytes passed every check under those limits.
        EXPECT_EQ (zarvo::OutsideText::checkJson (static_cast<const char*> (bytes.getData()), bytes.getSize(), c.limits),
                   juce::String());
    }
}

TEST (MyZarvoApiRequests, CreateBodyNamesAndOrder)
{
    CreateProductRequest request;
    request.createOSes = { CreateProductRequest::OperatingSystem::Windows };
    request.createFormats = { CreateProductRequest::PluginFormatType::VST3, CreateProductRequest::PluginFormatType::CLAP,
                              CreateProductRequest::PluginFormatType (9) };
    request.createTypes = { CreateProductRequest::PluginKind::Effect, CreateProductRequest::PluginKind (2) };
    request.createOptions = { CreateProductRequest::BuildOption::Win64, CreateProductRequest::BuildOption (5) };
    // The uid -2 goes out as "fffffffe", its 32-bit two's complement in lowercase hex.
    request.products.push_back ({ -2, "Synth", "Alpha", "1.0", "VST3", "Synth.vst3", "effect", "Fx", "0", "" });

    const auto json = request.toJson();
    // os is written first and is never set here, so its default is Windows.
    EXPECT_EQ (keysOf (json).joinIntoString (","), "os,createOSes,createFormats,createTypes,createOptions,products");
    EXPECT_EQ (juce::JSON::toString (json["createFormats"], true), R"(["VST3", "CLAP", "Unknown"])");
    EXPECT_EQ (juce::JSON::toString (json["createTypes"], true), R"(["Effect", "Unknown"])");
    EXPECT_EQ (juce::JSON::toString (json["createOptions"], true), R"(["Win64", "Unknown"])");
    EXPECT_EQ (json["os"].toString(), "Windows");
    EXPECT_EQ (keysOf (json["products"][0]).joinIntoString (","), "uid,name,brand,version,format,filename,type,category,price,image");
    EXPECT_EQ (json["products"][0]["uid"].toString(), "fffffffe");

    // Empty lists keep their key, sent as null.
    const auto empty = CreateProductRequest().toJson();
    // hasProperty tells a key holding void apart from an absent key, which operator[] could not,
    // since both read as void.
    EXPECT_TRUE (empty.getDynamicObject()->hasProperty ("createOSes"));
    EXPECT_TRUE (empty["createOSes"].isVoid());
    EXPECT_TRUE (empty["products"].isVoid());
}

//==============================================================================
class MyZarvoApiAgainstFaultServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own fault server, so one test's scripts cannot answer another's
        // calls.
        server = ServerProcess::startFaultServer();
        ASSERT_TRUE (server->isRunning());
    }

    // Scripts the login route with this body, then returns the client's error text, or "(logged
    // in)" when the login succeeded.
    juce::String loginError (const juce::String& body)
    {
        server->script ("/myzarvo/api/v0/login", behaviour (body));
        auto result = MyZarvoApi::login (server->getRoot(), "u", "p", nullptr);
        return result.hasValue() ? juce::String ("(logged in)") : result.getErrorMessage();
    }

    std::unique_ptr<ServerProcess> server;
};

TEST_F (MyZarvoApiAgainstFaultServer, LoginRefusalsReadAsMessages)
{
    EXPECT_EQ (loginError (R"({"status":"error","error":"Invalid user"})"), "Invalid user");
    // An error text wins even over status ok. A status other than exact "ok", or no status at all,
    // gives "Unknown login status code". An empty error gives the fixed refusal sentence. Bodies
    // that are not JSON, or empty, give the unexpected-response message.
    EXPECT_EQ (loginError (R"({"status":"ok","error":"Account locked"})"), "Account locked");
    EXPECT_EQ (loginError (R"({"status":"OK","token":"t"})"), "Unknown login status code");
    EXPECT_EQ (loginError (R"({"token":"t"})"), "Unknown login status code");
    EXPECT_EQ (loginError (R"({"status":"error","error":""})"), "The Zarvo server refused the login without giving a reason.");
    EXPECT_EQ (loginError ("<html>Bad gateway</html>"), RestRequest::getUnexpectedResponseMessage());
    EXPECT_EQ (loginError (""), RestRequest::getUnexpectedResponseMessage());
    EXPECT_EQ (loginError (R"({"status":"ok","token":"t"})"), "(logged in)");
}

TEST_F (MyZarvoApiAgainstFaultServer, CallsFailWithTheServiceTextsAndSendNothingForABadOs)
{
    server->script ("/myzarvo/api/v0/login", behaviour (R"({"status":"ok","token":"tok","deviceGroupId":3})"));
    auto login = MyZarvoApi::login (server->getRoot(), "u", "p", nullptr);
    ASSERT_TRUE (login.hasValue());
    auto& api = *login.getValue();

    // The service's JSON error text is reported even with HTTP 401, and a failed report leaves the
    // login's device group at 3.
    server->script ("/myzarvo/api/v0/report", behaviour (R"({"status":"error","error":"Session expired"})", 401));
    const std::vector<zarvo::PluginInformation> none;
    const auto report = api.sendReport (MyZarvoApi::ReportRequest (none, MyZarvoApi::ReportFilter::all));
    EXPECT_EQ (report.getErrorMessage(), "Session expired");
    EXPECT_EQ (api.getLoginInfo().deviceGroupId, 3);

    // Fields of the wrong type are tolerated: products that are not an array read as none. A
    // successful report without deviceGroupId also sets the login's group to 0.
    server->script ("/myzarvo/api/v0/report", behaviour (R"({"status":"ok","products":"wrong type","brands":5})"));
    const auto odd = api.sendReport (MyZarvoApi::ReportRequest (none, MyZarvoApi::ReportFilter::all));
    ASSERT_TRUE (odd.hasValue());
    EXPECT_TRUE (odd.getValue().products.empty());
    EXPECT_EQ (api.getLoginInfo().deviceGroupId, 0);

    // UpdateOs (4) is refused in the client. The count of recorded requests, read before and
    // after, shows nothing reached the server.
    const auto requestsBefore = server->getJson ("/_fault/requests").size();
    EXPECT_EQ (api.sendZarvoUpdate (none, MyZarvoApi::UpdateOs (4)).getErrorMessage(), "Invalid OS selection");
    EXPECT_EQ (server->getJson ("/_fault/requests").size(), requestsBefore);

    server->script ("/myzarvo/api/v0/create", behaviour ("", 200));
    EXPECT_EQ (api.createProductEntry ({}).getErrorMessage(), RestRequest::getUnexpectedResponseMessage());
}

TEST_F (MyZarvoApiAgainstFaultServer, ConfigFailsOnTransportAndOnAnswersThatAreNoConfiguration)
{
    struct Case { const char* name; juce::var behaviour; };

    // Each case must fail: an error status even beside valid fields, HTTP 500 even with a good
    // body, an empty or malformed body, a non-object, or an object without theme.
    const Case cases[] {
        { "error object", behaviour (R"({"status":"error","error":"x","helpUrl":"/bad","theme":{}})", 200) },
        { "HTTP error", behaviour (R"({"helpUrl":"/bad","theme":{}})", 500) },
        { "empty", behaviour ("", 200) },
        { "malformed", behaviour ("{\"helpUrl\": ", 200) },
        { "not an object", behaviour ("[1, 2]", 200) },
        { "no theme", behaviour (R"({"helpUrl":"/bad"})", 200) },
    };

    for (const auto& c : cases)
    {
        server->script ("/myzarvo/api/v0/config", c.behaviour);
        EXPECT_FALSE (MyZarvoApi::getConfig (server->getRoot(), nullptr).hasValue()) << c.name;
    }

    // A configuration needs helpUrl and a theme object. The case below has no status field and
    // still succeeds, so status is not required.
    server->script ("/myzarvo/api/v0/config", behaviour (R"({"status":"ok","helpUrl":"/new","theme":{"version":1}})", 200));
    const auto config = MyZarvoApi::getConfig (server->getRoot(), nullptr);
    ASSERT_TRUE (config.hasValue()) << config.getErrorMessage();
    EXPECT_EQ (config.getValue().config.helpUrl, "/new");

    // The root is copied before the server is destroyed, so the same address can be tried once
    // nothing listens there.
    const auto root = server->getRoot();
    server.reset();
    EXPECT_EQ (MyZarvoApi::getConfig (root, nullptr).getErrorMessage(), RestRequest::getConnectionFailedMessage());
}

TEST_F (MyZarvoApiAgainstFaultServer, ConfigReadsTheRunningSystemsVersion)
{
    // Versions and links for two systems are offered. Only the running system's pair is read,
    // which on Linux is the Linux one.
    server->script ("/myzarvo/api/v0/config",
                    behaviour (R"({"helpUrl":"/h","theme":{},"appVersionWindows":"9.0","appUrlWindows":"https://www.zarvo.example/w.exe",)"
                               R"("appVersionLinux":"0.3.0.2","appUrlLinux":"https://www.zarvo.example/l.deb"})"));

    const auto fetched = MyZarvoApi::getConfig (server->getRoot(), nullptr);
    ASSERT_TRUE (fetched.hasValue()) << fetched.getErrorMessage();
    EXPECT_EQ (fetched.getValue().appVersion, "0.3.0.2");
    EXPECT_EQ (fetched.getValue().appUrl.toString (false), "https://www.zarvo.example/l.deb");
}

//==============================================================================
class MyZarvoApiAgainstStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = ServerProcess::startStandIn();
        ASSERT_TRUE (server->isRunning());
    }

    // On a failed login, this records a test failure with the service's text and returns nullptr,
    // so callers stop with ASSERT_NE.
    std::unique_ptr<MyZarvoApi> login (const juce::String& user, const juce::String& password, juce::Logger* logger = nullptr)
    {
        auto result = MyZarvoApi::login (server->getRoot(), user, password, logger);
        EXPECT_TRUE (result.hasValue()) << result.getErrorMessage();
        return result.hasValue() ? std::move (result.getValue()) : nullptr;
    }

    juce::var lastRequest() const
    {
        const auto requests = server->getJson ("/_standin/requests");
        return requests[requests.size() - 1];
    }

    std::unique_ptr<ServerProcess> server;
};

TEST_F (MyZarvoApiAgainstStandIn, LoginConfigAndTheCredential)
{
    const auto config = MyZarvoApi::getConfig (server->getRoot(), nullptr);
    ASSERT_TRUE (config.hasValue()) << config.getErrorMessage();
    EXPECT_TRUE (config.getValue().config.helpUrl.isNotEmpty());

    EXPECT_EQ (MyZarvoApi::login (server->getRoot(), "user", "wrong", nullptr).getErrorMessage(), "Invalid user name or password");

    CapturingLogger log;
    auto api = login ("user", "user-pass", &log);
    ASSERT_NE (api, nullptr);

    const auto sent = juce::JSON::parse (lastRequest()["body"].toString());
    // The login body lists its fields in this order, with the password as given and the app
    // version that the User-Agent also names.
    EXPECT_EQ (keysOf (sent).joinIntoString (","), "user,pass,os,deviceId,legacyDeviceId,deviceName,appVersion");
    EXPECT_EQ (sent["pass"].toString(), "user-pass");
    EXPECT_EQ (sent["appVersion"].toString(), "0.3.0.1");

    const auto& info = api->getLoginInfo();
    EXPECT_EQ (info.deviceGroupId, 42);
    EXPECT_FALSE (info.token.isEmpty());
    EXPECT_EQ (api->getHomeUrl().toString (true), server->getRoot() + "/myzarvo/?a=1&s=news&g=42");
    EXPECT_EQ (api->getGoToUrl().toString (true), api->getHomeUrl().toString (true));
    EXPECT_EQ (api->getProductUrl ("alpha/one").toString (true), server->getRoot() + "/product/alpha/one");

    juce::MemoryOutputStream decoded;
    // The basic-auth value decodes to the device id and the token joined by a colon.
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, api->getBasicAuth()));
    EXPECT_EQ (decoded.toString(), api->getDeviceId() + ":" + info.token);

    // The log keeps the success line with the token masked, and neither the token nor the password
    // appears anywhere in it.
    EXPECT_TRUE (log.getEntries().contains ("Login success: ***** expiry: " + info.expires)) << log.getText();
    EXPECT_FALSE (log.getText().contains (info.token));
    EXPECT_FALSE (log.getText().contains ("user-pass"));
}

TEST_F (MyZarvoApiAgainstStandIn, EveryRequestNamesTheRunningSystemTheSameWay)
{
    // These expectations fix the running system to Linux, so this test only holds for Linux
    // builds.
    EXPECT_EQ (zarvo::getRunningSystemName(), "Linux");
    EXPECT_EQ (MyZarvoApi::getUserAgent(), "Plivenna/0.3.0.1 (Linux)");
    EXPECT_EQ (MyZarvoApi::getRunningUpdateOs(), MyZarvoApi::UpdateOs::Linux);

    const auto headerOf = [] (const juce::var& request, const juce::String& name)
    {
        if (auto* headers = request["headers"].getArray())
            for (auto& header : *headers)
                if (header[0].toString().equalsIgnoreCase (name))
                    return header[1].toString();

        return juce::String();
    };

    auto api = login ("dev1", "dev1-pass");
    ASSERT_NE (api, nullptr);

    const std::vector<zarvo::PluginInformation> none;
    MyZarvoApi::ReportRequest report (none, MyZarvoApi::ReportFilter::all);
    // osName is set to the system's own long name, yet each body's os still reads "Linux", as
    // checked below.
    report.systemInfo["osName"] = juce::SystemStats::getOperatingSystemName();
    ASSERT_TRUE (api->sendReport (report).hasValue());
    // The update is sent for developer 7 and posts to the report route, which is why "report"
    // appears twice in the routes.
    ASSERT_TRUE (api->sendZarvoUpdate (none, { 7 }, MyZarvoApi::getRunningUpdateOs()).hasValue());

    CreateProductRequest create;
    create.os = CreateProductRequest::OperatingSystem::Linux;
    create.createOSes = { create.os };
    create.createFormats = { CreateProductRequest::PluginFormatType::VST3 };
    create.createTypes = { CreateProductRequest::PluginKind::Effect };
    create.createOptions = { CreateProductRequest::BuildOption::Win64 };
    create.products.push_back ({ 0xc1, "Alpha Three", "Alpha", "3.0", "VST3", "Three.vst3", "effect", "Fx", "", "" });
    ASSERT_TRUE (api->createProductEntry (create).hasValue());

    const auto requests = server->getJson ("/_standin/requests");
    juce::StringArray routes;

    for (auto& request : *requests.getArray())
    {
        const auto path = request["path"].toString();
        // Only the last path segment is kept, so the route order can be compared as one line.
        routes.add (path.fromLastOccurrenceOf ("/", false, false));
        SCOPED_TRACE (path.toStdString());

        EXPECT_EQ (headerOf (request, "User-Agent"), "Plivenna/0.3.0.1 (Linux)");
        const auto body = juce::JSON::parse (request["body"].toString());
        EXPECT_EQ (body["os"].toString(), "Linux");
    }

    EXPECT_EQ (routes.joinIntoString (","), "login,report,report,create");

    // The third request is the update. Its updateOSes is the single name "Linux", not a list.
    const auto update = juce::JSON::parse (requests[2]["body"].toString());
    EXPECT_EQ (update["updateOSes"].toString(), "Linux");
}

TEST_F (MyZarvoApiAgainstStandIn, CreateAndUpdateAsADeveloper)
{
    auto api = login ("dev1", "dev1-pass");
    ASSERT_NE (api, nullptr);
    // dev1 is listed for one developer, not for all. Its home is the bare root, while its go-to
    // and Z URLs both lead to /z/.
    ASSERT_EQ (api->getDevelopers().size(), 1u);
    EXPECT_FALSE (api->isDeveloperForAll());
    EXPECT_EQ (api->getHomeUrl().toString (true), server->getRoot() + "/");
    EXPECT_EQ (api->getGoToUrl().toString (true), server->getRoot() + "/z/");
    EXPECT_EQ (api->getZUrl().toString (true), server->getRoot() + "/z/");

    CreateProductRequest request;
    request.createOSes = { CreateProductRequest::OperatingSystem::Windows };
    request.createFormats = { CreateProductRequest::PluginFormatType::VST3 };
    request.createTypes = { CreateProductRequest::PluginKind::Effect };
    request.createOptions = { CreateProductRequest::BuildOption::Win64 };
    request.products.push_back ({ 0xc1, "Alpha Three", "Alpha", "3.0", "VST3", "Three.vst3", "effect", "Fx", "", "" });
    request.products.push_back ({ 0xa1, "Alpha One", "Alpha", "1.2", "VST3", "One.vst3", "effect", "Fx", "", "" });

    const auto created = api->createProductEntry (request);
    ASSERT_TRUE (created.hasValue()) << created.getErrorMessage();
    ASSERT_EQ (created.getValue().results.size(), 2u);
    EXPECT_EQ (std::get<ProductEntry> (created.getValue().results[0]).uid, 0xc1);
    EXPECT_EQ (std::get<ProductEntry> (created.getValue().results[0]).status, ProductEntry::Status::upToDate);
    EXPECT_TRUE (std::holds_alternative<juce::String> (created.getValue().results[1]));

    const auto sent = lastRequest();
    juce::StringArray headerNames;

    for (auto& header : *sent["headers"].getArray())
        headerNames.add (header[0].toString());

    // Headers go out in this order: User-Agent, then Content-Type, then Authorization.
    EXPECT_LT (headerNames.indexOf ("User-Agent"), headerNames.indexOf ("Content-Type"));
    EXPECT_LT (headerNames.indexOf ("Content-Type"), headerNames.indexOf ("Authorization"));

    const std::vector<zarvo::PluginInformation> none;
    std::vector<int32_t> ids;

    // The ids come from the login's developer list, which for dev1 holds only 7, as the body's
    // "[7]" shows.
    for (auto& developer : api->getDevelopers())
        ids.push_back (developer.id);

    const auto updated = api->sendZarvoUpdate (none, ids, MyZarvoApi::UpdateOs::Windows);
    ASSERT_TRUE (updated.hasValue()) << updated.getErrorMessage();
    const auto body = juce::JSON::parse (lastRequest()["body"].toString());
    // An empty product list is sent as null under its key, as in the create body.
    EXPECT_EQ (keysOf (body).joinIntoString (","), "os,request,products,updateVersions,updateOSes");
    EXPECT_EQ (juce::JSON::toString (body["updateVersions"], true), "[7]");
    EXPECT_EQ (body["updateOSes"].toString(), "Windows");
    EXPECT_TRUE (body["products"].isVoid());

    // Only a developer for all may send "all".
    EXPECT_EQ (api->sendZarvoUpdate (none, MyZarvoApi::UpdateOs::all).getErrorMessage(),
               "This account may not update the entries of all developers");
}

TEST (MyZarvoApiRequests, ReportBodyFieldsAndProducts)
{
    // A negative id is sent as 32-bit hex below, and the hidden flag travels as the integer 1.
    auto hidden = makePlugin (-2, "Hidden Fx", "Alpha", "1.0");
    hidden.setHidden (true);
    const std::vector<zarvo::PluginInformation> plugins { makePlugin ({ .id = 0, .name = "Zero", .maker = "Beta", .category = "Fx", .version = "2.0", .instrument = true }), hidden };

    // This request is never performed. addReportFields only fills in its body, so any address will
    // do.
    RestRequest request (juce::URL ("http://127.0.0.1/"), nullptr);
    MyZarvoApi::ReportRequest report (plugins, MyZarvoApi::ReportFilter::all);
    MyZarvoApi::addReportFields (request, report);

    const auto body = juce::JSON::parse (request.getBodyText());
    // system is absent while systemInfo is empty. It is added once a field is set, as further
    // down.
    EXPECT_EQ (keysOf (body).joinIntoString (","), "os,request,products");
    EXPECT_EQ (body["request"].toString(), "all");
    ASSERT_EQ (body["products"].size(), 2);
    EXPECT_EQ (keysOf (body["products"][0]).joinIntoString (","), "uid,name,brand,type,category,version,format,filename,hidden");
    // The uid 0 is sent as "0", without padding. type is "instrument" or "effect", and hidden is
    // an integer, not a boolean.
    EXPECT_EQ (body["products"][0]["uid"].toString(), "0");
    EXPECT_EQ (body["products"][0]["type"].toString(), "instrument");
    EXPECT_EQ (body["products"][0]["filename"].toString(), "Zero.vst3");
    EXPECT_TRUE (body["products"][0]["hidden"].isInt());
    EXPECT_EQ ((int) body["products"][0]["hidden"], 0);
    EXPECT_EQ (body["products"][1]["uid"].toString(), "fffffffe");
    EXPECT_EQ (body["products"][1]["type"].toString(), "effect");
    EXPECT_EQ ((int) body["products"][1]["hidden"], 1);

    report.systemInfo["osVersion"] = "6.1";
    RestRequest withSystem (juce::URL ("http://127.0.0.1/"), nullptr);
    MyZarvoApi::addReportFields (withSystem, report);
    // The system object holds only the fields that were set.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (withSystem.getBodyText())["system"], true), R"({"osVersion": "6.1"})");
}

TEST_F (MyZarvoApiAgainstStandIn, SyncUpdateAndApplyToThePluginList)
{
    juce::ScopedJuceInitialiser_GUI juce;

    auto excluded = makePlugin (0x99, "Private", "Nobody", "1.0");
    // A plug-in excluded from sync is left out by getPlugins (false), so six plug-ins in the list
    // give five to send.
    excluded.setExcludedFromSync (true);

    juce::XmlElement xml ("Plugins");
    xml.setAttribute ("version", 1);
    for (auto& plugin : { makePlugin (0xa1, "Alpha One", "Alpha", "1.2"),      // as in the database
                          makePlugin (0xa2, "Alpha Two", "ALPHA", "0.4"),      // newer than the database
                          makePlugin (0xb1, "Beta One", "Beta", "1.0"),        // older than the database
                          makePlugin (0xb2, "Beta Helper", "Beta", "1.0"),     // ignored by the database
                          makePlugin (0x77, "Unknown", "Gamma", "1.0"),        // not in the database
                          excluded })
        xml.addChildElement (plugin.toXml().release());

    zarvo::test::TemporaryFolder folder;
    juce::ApplicationProperties properties;
    properties.setStorageParameters (zarvo::StoredInformation::getPropertiesFileOptions (folder.getFolder()));
    zarvo::StoredInformation stored (properties, folder.getFolder());
    auto& list = stored.getPluginList();
    ASSERT_TRUE (list.fromXml (xml));
    const auto toSync = list.getPlugins (false);
    ASSERT_EQ (toSync.size(), 5u);

    auto api = login ("user", "user-pass");
    ASSERT_NE (api, nullptr);

    MyZarvoApi::ReportRequest request (toSync, MyZarvoApi::ReportFilter::all);
    request.systemInfo["osVersion"] = zarvo::getWindowsVersion();
    request.systemInfo["deviceName"] = juce::SystemStats::getComputerName();
    auto synced = api->sendReport (request);
    ASSERT_TRUE (synced.hasValue()) << synced.getErrorMessage();

    const auto sent = juce::JSON::parse (lastRequest()["body"].toString());
    // With system info set, system follows the other fields at the end of the body.
    EXPECT_EQ (keysOf (sent).joinIntoString (","), "os,request,products,system");
    EXPECT_EQ (sent["products"].size(), 5);

    const auto& answer = synced.getValue();
    EXPECT_EQ (answer.products.size(), 5u);
    EXPECT_EQ (answer.brands.size(), 2u);
    EXPECT_EQ (answer.brands.at (7).brand, "Alpha");
    // A report that brings a device group also updates the login's own, here to 42.
    EXPECT_EQ (answer.getDeviceGroupId(), 42);
    EXPECT_EQ (api->getLoginInfo().deviceGroupId, 42);
    EXPECT_TRUE (answer.getGoToUrl().isNotEmpty());

    // All five sent plug-ins are updated. No brand id changes, while Alpha is added with pdbDevId
    // 7 and Beta is added as well.
    const auto applied = zarvo::applySyncResponse (stored, answer);
    EXPECT_EQ (applied.updatedPluginIds.size(), 5u);
    EXPECT_TRUE (applied.updatedBrandIds.empty());
    ASSERT_TRUE (stored.getBrandList().findBrand ("Alpha").has_value());
    EXPECT_EQ (stored.getBrandList().findBrand ("Alpha")->pdbDevId, 7);
    EXPECT_TRUE (stored.getBrandList().findBrand ("Beta").has_value());

    using Status = ProductEntry::Status;
    // Each plug-in gets the status its database comparison gave. The excluded one was never sent
    // and stays unsynced.
    const std::pair<int, Status> expected[] { { 0xa1, Status::upToDate }, { 0xa2, Status::localNewer }, { 0xb1, Status::pdbNewer },
                                              { 0xb2, Status::ignore }, { 0x77, Status::notFound }, { 0x99, Status::unsynced } };

    for (auto [uid, status] : expected)
        EXPECT_EQ (list.find (uid)->getProductEntry().status, status) << juce::String::toHexString (uid);

    // The developer raises the database to the version he has installed.
    auto developer = login ("dev1", "dev1-pass");
    ASSERT_NE (developer, nullptr);

    const std::vector<zarvo::PluginInformation> newer { makePlugin (0xa1, "Alpha One", "Alpha", "1.3") };
    // With explicit developer ids, dev1 may send UpdateOs::all, which selects every system, not
    // every developer.
    auto updated = developer->sendZarvoUpdate (newer, { 7 }, MyZarvoApi::UpdateOs::all);
    ASSERT_TRUE (updated.hasValue()) << updated.getErrorMessage();
    ASSERT_EQ (updated.getValue().products.size(), 1u);
    EXPECT_EQ (updated.getValue().products[0].pdbUpdatedTo, "1.3");

    // Applying the update's entries gives the list the database version 1.3 for 0xa1, which then
    // reads upToDate.
    list.applyProductEntries (updated.getValue().products);
    EXPECT_EQ (list.find (0xa1)->getProductEntry().pdbVersion, "1.3");
    EXPECT_EQ (list.find (0xa1)->getProductEntry().status, Status::upToDate);

    // A developer for all sends "all" whatever records his login listed.
    auto admin = login ("all", "all-pass");
    ASSERT_NE (admin, nullptr);
    EXPECT_TRUE (admin->isDeveloperForAll());
    // The two-argument form asks for all developers, which this account may do, so updateVersions
    // is ["all"].
    ASSERT_TRUE (admin->sendZarvoUpdate (newer, MyZarvoApi::UpdateOs::macOS).hasValue());
    const auto adminBody = juce::JSON::parse (lastRequest()["body"].toString());
    EXPECT_EQ (juce::JSON::toString (adminBody["updateVersions"], true), R"(["all"])");
    EXPECT_EQ (adminBody["updateOSes"].toString(), "macOS");
}
