#include "support/PeakMemory.h"
#include "support/ServerProcess.h"

#include "zarvo/web/MyZarvoApi.h"

#include <gtest/gtest.h>

using zarvo::RestRequest;
using zarvo::test::CapturingLogger;
using zarvo::test::behaviour;
using zarvo::test::ServerProcess;

namespace
{
class HostileAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = ServerProcess::startFaultServer();
        ASSERT_TRUE (server->isRunning());
    }

    zarvo::RestResponse get (const juce::String& path, juce::Logger* logger = nullptr) const
    {
        RestRequest request (juce::URL (server->getRoot()).withNewSubPath ("/api/"), logger);
        request.setTimeout (60000);
        return request.getRequest (path).perform();
    }

    std::unique_ptr<ServerProcess> server;
};
} // namespace

// Each of these once overflowed the stack or read past a buffer in the window program;
// now each is an unexpected answer of that one call, logged or not.
TEST_F (HostileAnswers, AreUnexpectedAnswersWithOrWithoutALog)
{
    const auto deep = [] (const char* level) { return juce::String::repeatedString (level, 200000); };

    struct Case
    {
        const char* name;
        juce::var behaviour;
    };

    const Case cases[] = {
        { "arrays nested 200,000 deep", behaviour ({ { "body", deep ("[") } }) },
        { "objects nested 200,000 deep", behaviour ({ { "body", deep ("{\"a\":") } }) },
        { "a secret's name before 200,000 letters", behaviour ({ { "body", "\"token\":\"" + juce::String::repeatedString ("a", 200000) } }) },
        { "bytes that are not UTF-8", behaviour ({ { "bodyHex", "733c3f786d6c6c3e80ffffff3eff3e3e" } }) },
        { "JSON with bytes that are not UTF-8", behaviour ({ { "bodyHex", "7b2261223a2280ff227d" } }) },
    };

    for (const auto& c : cases)
    {
        server->script ("/api/hostile", c.behaviour);

        for (const auto logging : { false, true })
        {
            CapturingLogger log;
            const auto response = get ("hostile", logging ? &log : nullptr);

            EXPECT_EQ (response.result.getErrorMessage(), RestRequest::getUnexpectedResponseMessage()) << c.name;
            EXPECT_TRUE (response.json.isVoid()) << c.name;
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (response.body.toRawUTF8(), (int) response.body.getNumBytesAsUTF8()))
                << c.name;

            if (logging)
            {
                for (const auto& entry : log.getEntries())
                {
                    EXPECT_LE (entry.length(), 1000) << c.name;
                    EXPECT_FALSE (entry.contains ("aaaaaaaaaa")) << c.name << ": the secret reached the log";
                }
            }
            else
            {
                EXPECT_TRUE (log.getEntries().isEmpty()) << c.name;
            }
        }
    }
}

TEST_F (HostileAnswers, AnAnswerPastTheCapIsNotReadWhole)
{
    // 400 MB of an endless JSON text; the client stops at its cap and hangs up.
    const auto piece = juce::String::repeatedString ("x", 1024 * 1024);
    server->script ("/api/huge", behaviour ({ { "body", piece }, { "repeat", 400 } }));

    const auto response = get ("huge");

    EXPECT_EQ (response.result.getErrorMessage(), RestRequest::getUnexpectedResponseMessage());
    EXPECT_LE ((size_t) response.body.getNumBytesAsUTF8(), RestRequest::defaultAnswerLimits.maxBytes);

    // The server could only get out what the client took, give or take the buffers between them.
    const auto sent = (juce::int64) server->getJson ("/_fault/sent")["/api/huge"];
    EXPECT_LT (sent, (juce::int64) 400 * 1024 * 1024);
}

// An answer was held three times over: as received, as the response's text, and as the text
// given to the JSON reader. One cut at the cap of 128 MB took 255 MB more while it was read.
TEST_F (HostileAnswers, AnAnswerCutAtTheCapIsHeldOnce)
{
    // Sent again and again without a length, so that the whole cap is received.
    const auto piece = juce::String::repeatedString ("x", 16 * 1024 * 1024);
    server->script ("/api/endless", behaviour ({ { "mode", "trickle" }, { "endless", true }, { "rate", 1000 * 1000 * 1000 }, { "body", piece } }));

    RestRequest request (juce::URL (server->getRoot()).withNewSubPath ("/api/"), nullptr);
    request.setTimeout (60000);
    request.setAnswerLimits (zarvo::MyZarvoApi::reportAnswerLimits);
    const auto get = request.getRequest ("endless");

    const zarvo::test::PeakMemory memory;
    const auto response = get.perform();
    const auto peakMB = memory.getMegabytesOverStart();

    if (! peakMB.has_value())
        GTEST_SKIP() << "the kernel keeps no peak of the resident memory that starts again";

    // Received up to the cap, but for the piece that went past it.
    const auto capMB = (double) zarvo::MyZarvoApi::reportAnswerLimits.maxBytes / (1024 * 1024);
    const auto receivedMB = (double) response.body.getNumBytesAsUTF8() / (1024 * 1024);
    EXPECT_EQ (response.result.getErrorMessage(), RestRequest::getUnexpectedResponseMessage());
    EXPECT_GT (receivedMB, capMB - 1);
    EXPECT_LE (receivedMB, capMB);
    EXPECT_LT (*peakMB, capMB * 1.5);
}

TEST (SecretMasking, LongTextsAreMaskedInOnePass)
{
    struct Case
    {
        juce::String text, masked;
    };

    const auto letters = juce::String::repeatedString ("a", 200000);

    const Case cases[] = {
        { "\"token\":\"" + letters, "\"token\":\"*****" },
        { "\"token\" : \"" + letters + "\" <html>", "\"token\" : \"*****\" <html>" },
        { "{\"pass\":\"a\\\"b\",\"token\":\"c\"}", "{\"pass\":\"*****\",\"token\":\"*****\"}" },
        { "\"token\":\"ab\\\ncd\"", "\"token\":\"*****\\\ncd\"" },
        { "\"token\":\"\"\"pass\":\"x\"", "\"token\":\"*****\"\"pass\":\"*****\"" },
        { "\"tokens\":\"x\" \"token\" \"x\"", "\"tokens\":\"x\" \"token\" \"x\"" },
        { juce::String::repeatedString ("\"token\"  ", 50000), juce::String::repeatedString ("\"token\"  ", 50000) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RestRequest::maskSecretsInText (c.text), c.masked) << c.text.substring (0, 60);
}
