#include "support/ServerProcess.h"

#include "zarvo/web/RestRequest.h"

#include <gtest/gtest.h>

using zarvo::RestRequest;
using zarvo::RestResponse;
using zarvo::test::CapturingLogger;
using zarvo::test::ServerProcess;

namespace
{
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());

    for (auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o.get());
}

juce::var redirect (int status, const juce::String& location)
{
    return juce::JSON::parse ("{\"status\": " + juce::String (status) + ", \"headers\": [[\"Location\", "
                              + juce::JSON::toString (location) + "]]}");
}

juce::StringArray headerNamesOf (const juce::var& recordedRequest)
{
    juce::StringArray names;

    if (auto* headers = recordedRequest["headers"].getArray())
        for (auto& header : *headers)
            names.add (header[0].toString());

    return names;
}

juce::String headerValueOf (const juce::var& recordedRequest, const juce::String& name)
{
    if (auto* headers = recordedRequest["headers"].getArray())
        for (auto& header : *headers)
            if (header[0].toString().equalsIgnoreCase (name))
                return header[1].toString();

    return {};
}
}

//==============================================================================
TEST (RestRequestBuilding, HeadersKeepTheirFirstPositionAndIgnoreCase)
{
    RestRequest base (juce::URL ("http://127.0.0.1/api/"), nullptr);
    base.setUserAgent ("Agent/1");
    auto request = base.postRequest ("login");
    request.withHeader ("Authorization", "Basic abc");
    request.withHeader ("content-type", "text/plain");

    EXPECT_EQ (RestRequest::headersToString (request.getHeaders()),
               "User-Agent: Agent/1\nContent-Type: text/plain\nAuthorization: Basic abc\n");

    // The request that a route was chosen on stays as it was.
    EXPECT_EQ (base.getMethod(), "");
    EXPECT_EQ (base.getHeaders().size(), 1);
    EXPECT_EQ (request.getMethod(), "POST");
    EXPECT_EQ (request.getPath(), "login");
    EXPECT_EQ (request.getTimeoutMs(), 30000);
}

TEST (RestRequestBuilding, CopiesHaveTheirOwnBodyAndFieldsKeepTheirOrder)
{
    RestRequest request (juce::URL ("http://127.0.0.1/api/"), nullptr);
    request.withField ("b", 1);
    request.withField ("a", 2);

    auto copy = request;
    copy.withField ("c", 3);
    request.withField ("b", 10);

    EXPECT_EQ (request.getBodyProperties().size(), 2);
    EXPECT_EQ (request.getBodyProperties().getName (0).toString(), "b");
    EXPECT_EQ ((int) request.getBodyProperties()["b"], 10);
    EXPECT_EQ (copy.getBodyProperties().size(), 3);
    EXPECT_EQ ((int) copy.getBodyProperties()["b"], 1);

    // Multi-line, indent level 0, at most 20 decimal places.
    EXPECT_EQ (request.getBodyText(), "{\r\n  \"b\": 10,\r\n  \"a\": 2\r\n}");
}

TEST (RestRequestBuilding, SecretsAreMaskedInTheLoggedFormsOnly)
{
    RestRequest request (juce::URL ("http://127.0.0.1/api/"), nullptr);
    request.withField ("user", "anna");
    request.withField ("pass", "hunter2");
    request.withField ("nested", object ({ { "token", "t0k3n" }, { "list", juce::Array<juce::var> { object ({ { "token", "x" } }) } } }));

    EXPECT_TRUE (request.getBodyText().contains ("hunter2"));
    const auto logged = request.getMaskedBodyText();
    EXPECT_FALSE (logged.contains ("hunter2"));
    EXPECT_FALSE (logged.contains ("t0k3n"));
    EXPECT_TRUE (logged.contains ("\"pass\": \"*****\""));
    EXPECT_TRUE (logged.contains ("\"user\": \"anna\""));

    RestRequest plain (juce::URL ("http://127.0.0.1/api/"), nullptr);
    plain.withField ("os", "Windows");
    EXPECT_EQ (plain.getMaskedBodyText(), plain.getBodyText());

    EXPECT_EQ (RestRequest::maskSecretsInText (R"({"token": "ab\"c", "expires":"x"} <html>)"),
               R"({"token": "*****", "expires":"x"} <html>)");
    EXPECT_EQ (RestRequest::maskSecretsInText (R"({"status":"ok","pass":"hunt)"), R"({"status":"ok","pass":"*****)");

    juce::StringPairArray headers;
    headers.set ("User-Agent", "A");
    headers.set ("authorization", "Basic c2VjcmV0");
    EXPECT_EQ (RestRequest::maskedHeadersToString (headers), "User-Agent: A\nauthorization: *****\n");
}

TEST (RestRequestBuilding, RedirectsStayOnTheSameSchemeHostAndPort)
{
    struct Case { const char* from; const char* to; bool allowed; };

    for (auto c : { Case { "https://www.zarvo.example/a", "https://www.zarvo.example/b", true },
                    Case { "https://www.zarvo.example/a", "https://WWW.Zarvo.Example:443/b?c=1", true },
                    Case { "http://localhost:8080/a", "http://localhost:8080/b#c", true },
                    Case { "http://localhost/a", "https://localhost/b", false },
                    Case { "https://www.zarvo.example/a", "http://www.zarvo.example/a", false },
                    Case { "https://www.zarvo.example/a", "https://evil.example/a", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example:8443/a", false },
                    Case { "http://localhost:8080/a", "http://localhost:8081/a", false },
                    Case { "http://127.0.0.1:8080/a", "http://localhost:8080/a", false },
                    Case { "https://www.zarvo.example/a", "ftp://www.zarvo.example/a", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example:@evil.com/", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example:443@evil.com/", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example@evil.com/", false },
                    Case { "https://www.zarvo.example/a", "https://user:pass@www.zarvo.example/", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example\\@evil.com/", false },
                    Case { "https://www.zarvo.example/a", "https://evil.com\\.www.zarvo.example/", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example/\\evil.com", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example:0/", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example:44x3/", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example%2e/", false },
                    Case { "https://www.zarvo.example/a", "https://www.zarvo.example../", false },
                    Case { "https://www.zarvo.example/a", "https:///www.zarvo.example/", false },
                    Case { "https://www.zarvo.example:@evil.com/", "https://www.zarvo.example/", false } })
        EXPECT_EQ (RestRequest::mayFollowRedirect (juce::URL (c.from), juce::URL (c.to)), c.allowed) << c.from << " -> " << c.to;
}

TEST (RestRequestBuilding, RedirectsResolveByTheRulesOfUrlReferences)
{
    struct Case { const char* from; const char* location; const char* target; };

    for (auto c : { // The examples of RFC 3986, section 5.4.
                    Case { "http://a/b/c/d;p?q", "g:h", "g:h" },
                    Case { "http://a/b/c/d;p?q", "g", "http://a/b/c/g" },
                    Case { "http://a/b/c/d;p?q", "./g", "http://a/b/c/g" },
                    Case { "http://a/b/c/d;p?q", "g/", "http://a/b/c/g/" },
                    Case { "http://a/b/c/d;p?q", "/g", "http://a/g" },
                    Case { "http://a/b/c/d;p?q", "//g", "http://g" },
                    Case { "http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y" },
                    Case { "http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y" },
                    Case { "http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s" },
                    Case { "http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q" },
                    Case { "http://a/b/c/d;p?q", ".", "http://a/b/c/" },
                    Case { "http://a/b/c/d;p?q", "..", "http://a/b/" },
                    Case { "http://a/b/c/d;p?q", "../..", "http://a/" },
                    Case { "http://a/b/c/d;p?q", "../../../g", "http://a/g" },
                    Case { "http://a/b/c/d;p?q", "/./g", "http://a/g" },
                    Case { "http://a/b/c/d;p?q", "g..", "http://a/b/c/g.." },
                    Case { "http://a/b/c/d;p?q", "./../g", "http://a/b/g" },
                    Case { "http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y" },
                    Case { "http://a/b/c/d;p?q", "http:g", "http:g" },
                    // An address without a path has the path "/" for a relative reference.
                    Case { "https://www.zarvo.example", "x", "https://www.zarvo.example/x" },
                    Case { "https://www.zarvo.example?q", "x/../y", "https://www.zarvo.example/y" },
                    Case { "http://127.0.0.1:8080", "api/v0/config", "http://127.0.0.1:8080/api/v0/config" } })
        EXPECT_EQ (RestRequest::resolveRedirect (c.from, c.location), c.target) << c.from << " + " << c.location;
}

//==============================================================================
class RestRequestAgainstFaultServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = ServerProcess::startFaultServer();
        ASSERT_TRUE (server->isRunning());
    }

    RestRequest makeRequest (juce::Logger* logger = nullptr) const
    {
        RestRequest request (juce::URL (server->getRoot()).withNewSubPath ("/api/"), logger);
        request.setUserAgent ("Tests/1");
        request.setTimeout (20000);
        return request;
    }

    juce::var recorded() const          { return server->getJson ("/_fault/requests"); }

    std::unique_ptr<ServerProcess> server;
};

TEST_F (RestRequestAgainstFaultServer, AnswersAreJudgedByTheirBodyNotTheirStatus)
{
    const auto unexpected = RestRequest::getUnexpectedResponseMessage();
    const auto noConnection = RestRequest::getConnectionFailedMessage();
    const juce::String okJson ("{\"status\":\"ok\",\"n\":1}");

    struct Case
    {
        const char* name;
        juce::var behaviour;
        juce::String error;     // empty: an ok result
        int status;
    };

    const Case cases[] {
        { "error status with JSON", object ({ { "status", 500 }, { "body", "{\"status\":\"error\",\"error\":\"boom\"}" } }), {}, 500 },
        { "HTML page",              object ({ { "contentType", "text/html" }, { "body", "<html><body>Down</body></html>" } }), unexpected, 200 },
        { "empty body",             object ({ { "body", "" } }), unexpected, 200 },
        { "blank body",             object ({ { "body", "  \r\n" } }), unexpected, 200 },
        { "body cut short",         object ({ { "mode", "truncate" }, { "body", okJson } }), unexpected, 200 },
        { "long body cut short",    object ({ { "mode", "truncate" }, { "body", "{\"status\":\"ok\",\"pad\":\"" + juce::String::repeatedString ("p", 200000) + "\"}" } }), unexpected, 200 },
        { "closed without answer",  object ({ { "mode", "close" } }), noConnection, 0 },
        { "wrong types",            object ({ { "body", "[1, \"two\", null]" } }), {}, 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server->script ("/api/call", c.behaviour);
        const auto response = makeRequest().postRequest ("call").perform();

        EXPECT_EQ (response.result.getErrorMessage(), c.error);
        EXPECT_EQ (response.statusCode, c.status);

        if (c.error.isEmpty())
            EXPECT_EQ (juce::JSON::toString (response.json), juce::JSON::toString (juce::JSON::parse (c.behaviour["body"].toString())));
        else
            EXPECT_TRUE (response.json.isVoid());
    }

    const auto html = makeRequest().postRequest ("call");
    server->script ("/api/call", cases[1].behaviour);
    EXPECT_EQ (html.perform().body, "<html><body>Down</body></html>");
}

TEST_F (RestRequestAgainstFaultServer, ARefusedConnectionFailsAtOnce)
{
    const auto root = server->getRoot();
    server.reset();     // nothing listens on that port any more

    RestRequest request (juce::URL (root).withNewSubPath ("/api/"), nullptr);
    const auto response = request.getRequest ("config").perform();

    EXPECT_EQ (response.result.getErrorMessage(), RestRequest::getConnectionFailedMessage());
    EXPECT_EQ (response.statusCode, 0);
    EXPECT_TRUE (response.body.isEmpty());
    EXPECT_TRUE (response.json.isVoid());
}

TEST_F (RestRequestAgainstFaultServer, ASilentServerFailsAfterTheTimeOut)
{
    server->script ("/api/slow", object ({ { "mode", "silent" }, { "delay", 60 } }));

    auto request = makeRequest();
    request.setTimeout (1000);
    const auto started = juce::Time::getMillisecondCounter();
    const auto response = request.getRequest ("slow").perform();

    EXPECT_EQ (response.result.getErrorMessage(), RestRequest::getConnectionFailedMessage());
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 30000u);
}

TEST_F (RestRequestAgainstFaultServer, RedirectsAreFollowedOnlyOnTheSameHost)
{
    server->script ("/api/target", object ({ { "body", "{\"status\":\"ok\"}" } }));
    server->script ("/api/same", redirect (307, "/api/target"));
    server->script ("/api/other", redirect (302, "http://localhost:" + juce::String (server->getPort()) + "/api/target"));
    server->script ("/api/loop", redirect (302, "/api/loop"));

    auto same = makeRequest().postRequest ("same");
    same.withField ("x", 1);
    const auto followed = same.perform();
    EXPECT_TRUE (followed.result.wasOk()) << followed.result.getErrorMessage();
    EXPECT_EQ (followed.json["status"].toString(), "ok");

    // Another host name, even for the same server, takes the credential nowhere.
    const auto refused = makeRequest().getRequest ("other").perform();
    EXPECT_EQ (refused.result.getErrorMessage(), RestRequest::getUnexpectedResponseMessage());

    // User information that ends the host for JUCE's getDomain() but not for the transport.
    server->script ("/api/userinfo", redirect (302, "http://127.0.0.1:@localhost:" + juce::String (server->getPort()) + "/api/target"));
    auto withCredential = makeRequest().getRequest ("userinfo");
    withCredential.withHeader ("Authorization", "Basic c2VjcmV0");
    EXPECT_EQ (withCredential.perform().result.getErrorMessage(), RestRequest::getUnexpectedResponseMessage());

    const auto looped = makeRequest().getRequest ("loop").perform();
    EXPECT_EQ (looped.result.getErrorMessage(), RestRequest::getUnexpectedResponseMessage());

    juce::StringArray paths;
    juce::String repeatedBody;

    const auto requests = recorded();
    ASSERT_TRUE (requests.isArray());

    for (auto& r : *requests.getArray())
    {
        paths.add (r["method"].toString() + " " + r["path"].toString());

        if (r["path"].toString() == "/api/target" && r["method"].toString() == "POST")
            repeatedBody = r["body"].toString();
    }

    EXPECT_EQ (paths.joinIntoString (","), "POST /api/same,POST /api/target,GET /api/other,GET /api/userinfo,"
                                           "GET /api/loop,GET /api/loop,GET /api/loop,GET /api/loop,GET /api/loop,GET /api/loop");
    EXPECT_EQ (repeatedBody, same.getBodyText());
}

TEST_F (RestRequestAgainstFaultServer, ARelativeRedirectFromAnAddressWithoutAPathIsFollowed)
{
    server->script ("/api/target", object ({ { "body", "{\"status\":\"ok\"}" } }));
    server->script ("/api/start", redirect (302, server->getRoot()));
    server->script ("/", redirect (302, "api/target"));

    const auto response = makeRequest().getRequest ("start").perform();
    EXPECT_TRUE (response.result.wasOk()) << response.result.getErrorMessage();
    EXPECT_EQ (response.json["status"].toString(), "ok");
}

TEST_F (RestRequestAgainstFaultServer, TheWireCarriesTheRealValuesWhileTheLogMasksThem)
{
    server->script ("/api/login", object ({ { "body", "{\"status\":\"ok\",\"token\":\"sesame-42\",\"expires\":\"soon\"}" } }));
    CapturingLogger log;

    auto request = makeRequest (&log).postRequest ("login");
    request.withHeader ("Authorization", "Basic c2VjcmV0LWNyZWRlbnRpYWw=");
    request.withField ("user", "anna");
    request.withField ("pass", "hunter2");
    const auto response = request.perform();
    ASSERT_TRUE (response.result.wasOk());
    EXPECT_EQ (response.json["token"].toString(), "sesame-42");

    const auto sent = recorded()[0];
    EXPECT_EQ (sent["method"].toString(), "POST");
    EXPECT_EQ (sent["body"].toString(), request.getBodyText());
    EXPECT_TRUE (sent["body"].toString().contains ("hunter2"));
    EXPECT_EQ (headerValueOf (sent, "Authorization"), "Basic c2VjcmV0LWNyZWRlbnRpYWw=");
    EXPECT_EQ (headerValueOf (sent, "Content-Type"), "application/json");

    auto names = headerNamesOf (sent);
    EXPECT_LT (names.indexOf ("User-Agent"), names.indexOf ("Content-Type"));
    EXPECT_LT (names.indexOf ("Content-Type"), names.indexOf ("Authorization"));

    const auto entries = log.getEntries();
    ASSERT_EQ (entries.size(), 5) << log.getText();
    EXPECT_EQ (entries[0], "REQUEST: POST " + server->getRoot() + "/api/login");
    EXPECT_EQ (entries[1], "POST DATA:\n{\r\n  \"user\": \"anna\",\r\n  \"pass\": \"*****\"\r\n}");
    EXPECT_EQ (entries[2], "HEADERS:\nUser-Agent: Tests/1\nContent-Type: application/json\nAuthorization: *****\n");
    EXPECT_EQ (entries[3], "RESPONSE (Status: 200):");
    EXPECT_TRUE (entries[4].contains ("\"token\": \"*****\"")) << entries[4];
    EXPECT_TRUE (entries[4].contains ("\"expires\": \"soon\""));

    // An answer that breaks off keeps its token out of the log as well.
    server->script ("/api/login", object ({ { "mode", "truncate" }, { "body", "{\"status\":\"ok\",\"token\":\"sesame-42\"" } }));
    EXPECT_TRUE (request.perform().result.failed());
    server->script ("/api/login", object ({ { "body", "{\"status\":\"ok\",\"token\":\"sesame-42\" oops" } }));
    EXPECT_TRUE (request.perform().result.failed());
    EXPECT_TRUE (log.getText().contains ("Response body: {\"status\":\"ok\",\"token\":\"*****\" oops...")) << log.getText();

    for (auto secret : { "hunter2", "sesame-42", "c2VjcmV0LWNyZWRlbnRpYWw" })
        EXPECT_FALSE (log.getText().contains (secret)) << secret;
}

TEST_F (RestRequestAgainstFaultServer, ARequestWithoutBodyIsAGetWithoutPostData)
{
    server->script ("/api/config", object ({ { "body", "{\"helpUrl\":\"/help\"}" } }));
    CapturingLogger log;

    const auto response = makeRequest (&log).getRequest ("config").perform();
    ASSERT_TRUE (response.result.wasOk());

    EXPECT_EQ (recorded()[0]["method"].toString(), "GET");
    EXPECT_EQ (recorded()[0]["body"].toString(), "");

    const auto entries = log.getEntries();
    ASSERT_EQ (entries.size(), 4) << log.getText();
    EXPECT_TRUE (entries[0].startsWith ("REQUEST: GET "));
    EXPECT_TRUE (entries[1].startsWith ("HEADERS:\n"));
    EXPECT_EQ (entries[3], "{\n  \"helpUrl\": \"/help\"\n}");
}

TEST_F (RestRequestAgainstFaultServer, AnUnreadableAnswerIsLoggedCutTo500Characters)
{
    CapturingLogger log;

    for (auto length : { 20, 2000 })
    {
        log.clear();
        const auto text = juce::String::repeatedString ("x", length);
        server->script ("/api/x", object ({ { "body", text } }));

        const auto response = makeRequest (&log).getRequest ("x").perform();
        EXPECT_EQ (response.result.getErrorMessage(), RestRequest::getUnexpectedResponseMessage());
        EXPECT_EQ (response.body, text);

        const auto entries = log.getEntries();
        ASSERT_EQ (entries.size(), 5) << log.getText();
        EXPECT_TRUE (entries[3].startsWith ("Failed to parse JSON response: "));
        EXPECT_EQ (entries[4], "Response body: " + text.substring (0, 500) + "...");
    }
}

TEST_F (RestRequestAgainstFaultServer, WithoutALoggerNothingIsLogged)
{
    CapturingLogger log;
    server->script ("/api/x", object ({ { "body", "not json" } }));

    auto request = makeRequest().postRequest ("x");
    request.withField ("pass", "p");
    request.perform();
    makeRequest().getRequest ("missing").perform();

    EXPECT_TRUE (log.getEntries().isEmpty()) << log.getText();
}
