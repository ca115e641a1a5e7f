// The web client's heavy path: a sync of a large plug-in collection.
// Building the report body and reading its answer are measured without the network;
// one full report round trip runs against the stand-in of the web service on loopback.
// The peak memory of one call receiving an answer of 128 MB runs against the fault server of
// the tests: the largest real answer (100,000 plug-ins, each known with a newer version and of
// its own developer) padded to the cap and read into values, and an answer cut at the cap.
// peakMB is what the process held at most during the call over what it held before it; load1
// is the system's one-minute load average when the call ended.

#include "support/PeakMemory.h"
#include "support/ServerProcess.h"

#include "zarvo/web/MyZarvoApi.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int numPlugins = 10000;

std::vector<zarvo::PluginInformation> makePlugins()
{
    std::vector<zarvo::PluginInformation> plugins;
    plugins.reserve (numPlugins);

    for (int i = 0; i < numPlugins; ++i)
    {
        juce::PluginDescription description;
        description.uniqueId = 0x10000 + i;
        description.name = "Plug-in " + juce::String (i);
        description.manufacturerName = "Maker " + juce::String (i % 50);
        description.version = "1." + juce::String (i % 7) + ".0";
        description.pluginFormatName = "VST3";
        description.category = "Fx|Delay";
        description.isInstrument = (i % 3) == 0;
        description.fileOrIdentifier = "C:\\Program Files\\Common Files\\VST3\\Plug-in " + juce::String (i) + ".vst3";
        plugins.emplace_back (description);
    }

    return plugins;
}

juce::String makeAnswer()
{
    juce::MemoryOutputStream out;
    out << "{\"status\": \"ok\", \"deviceGroupId\": 42, \"goToUrl\": \"/myzarvo/\", \"products\": [";

    for (int i = 0; i < numPlugins; ++i)
        out << (i > 0 ? "," : "") << "{\"uid\": \"" << juce::String::toHexString (0x10000 + i)
            << "\", \"status\": \"pdbNewer\", \"brand\": \"Maker " << (i % 50) << "\", \"pdbVersion\": \"2.0\","
            << " \"pdbPath\": \"maker/plug-in-" << i << "\", \"pdbDevId\": " << (i % 50) + 1
            << ", \"url\": \"https://maker.example/" << i << "\", \"statusInfo\": \"Version 2.0 is available\"}";

    out << "], \"brands\": {";

    for (int i = 0; i < 50; ++i)
        out << (i > 0 ? "," : "") << "\"" << i + 1 << "\": {\"pdbDevId\": " << i + 1 << ", \"brand\": \"Maker " << i
            << "\", \"logo50\": \"m" << i << ".png\", \"portal\": {\"name\": \"p\", \"url\": \"u\", \"desc\": \"d\"}}";

    out << "}}";
    return out.toString();
}

void buildReportBody (benchmark::State& state)
{
    const auto plugins = makePlugins();
    const zarvo::MyZarvoApi::ReportRequest report (plugins, zarvo::MyZarvoApi::ReportFilter::all);

    for (auto _ : state)
    {
        zarvo::RestRequest request (juce::URL ("http://127.0.0.1/myzarvo/api/v0/"), nullptr);
        auto post = request.postRequest ("report");
        zarvo::MyZarvoApi::addReportFields (post, report);
        benchmark::DoNotOptimize (post.getBodyText());
    }
}

void readReportAnswer (benchmark::State& state)
{
    const auto text = makeAnswer();

    for (auto _ : state)
    {
        zarvo::RestResponse response;
        response.body = text;
        response.result = juce::JSON::parse (text, response.json);
        auto result = zarvo::MyZarvoApi::parseReportResponse (response);

        if (! result.hasValue() || result.getValue().products.size() != (size_t) numPlugins)
            state.SkipWithError ("answer not read");
    }
}

// The stand-in runs for as long as the benchmark runs.
void reportRoundTrip (benchmark::State& state)
{
    const auto server = zarvo::test::ServerProcess::startStandIn();

    if (! server->isRunning())
    {
        state.SkipWithError ("stand-in did not start");
        return;
    }

    auto login = zarvo::MyZarvoApi::login (server->getRoot(), "user", "user-pass", nullptr);

    if (! login.hasValue())
    {
        state.SkipWithError (login.getErrorMessage().toRawUTF8());
        return;
    }

    const auto plugins = makePlugins();
    const zarvo::MyZarvoApi::ReportRequest report (plugins, zarvo::MyZarvoApi::ReportFilter::all);

    for (auto _ : state)
    {
        auto result = login.getValue()->sendReport (report);

        if (! result.hasValue() || result.getValue().products.size() != (size_t) numPlugins)
            state.SkipWithError ("report failed");
    }
}

//==============================================================================
/** The answer of a sync of 100,000 plug-ins as the stand-in sends it at most (see
    tests/web/largest-report-answer.py), padded with blanks to `size` bytes; written piece by
    piece, so that the benchmark holds none of it. */
bool writeLargestAnswer (const juce::File& file, juce::int64 size)
{
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
        return false;

    constexpr int count = 100000;
    const auto number = [] (int i) { return juce::String (i).paddedLeft ('0', 6); };
    out << "{\"status\": \"ok\", \"deviceGroupId\": 1003, \"goToUrl\": \"/z/?updated=0\", \"products\": [\n";

    for (int i = 0; i < count; ++i)
        out << (i > 0 ? ",\n" : "") << "{\"uid\": \"" << juce::String::toHexString (0x10000000 + i)
            << "\", \"status\": \"pdbNewer\", \"brand\": \"Brand Name Audio Software " << number (i)
            << "\", \"pdbVersion\": \"12.10.300.4000\", \"pdbPath\": \"brand-name-audio-software-" << number (i)
            << "/plug-in-with-a-long-product-name-" << number (i) << "\", \"pdbDevId\": " << i + 1
            << ", \"url\": \"https://brand" << number (i) << ".example/products/plug-in-with-a-long-product-name-" << number (i)
            << "\", \"statusInfo\": \"Not updated: 11.9.200.3000 is not newer than 12.10.300.4000\"}";

    out << "],\n\"brands\": {\n";

    for (int i = 0; i < count; ++i)
        out << (i > 0 ? ",\n" : "") << "\"" << i + 1 << "\": {\"pdbDevId\": " << i + 1
            << ", \"brand\": \"Brand Name Audio Software " << number (i)
            << "\", \"pdbDevName\": \"Brand Name Audio Software Ltd " << number (i)
            << "\", \"logo50\": \"https://cdn.zarvo.example/logos/brand-" << number (i)
            << "-50.png\", \"logo100\": \"https://cdn.zarvo.example/logos/brand-" << number (i)
            << "-100.png\", \"portal\": {\"name\": \"Brand " << number (i) << " portal\", \"url\": \"https://brand" << number (i)
            << ".example/portal\", \"desc\": \"Instruments and effects for music production and sound design\"}, \"url\": \"https://brand"
            << number (i) << ".example/\"}";

    out << "}}";

    const auto padding = size - out.getPosition();

    if (padding < 0)
        return false;

    out.writeRepeatedByte (' ', (size_t) padding);
    out.flush();
    return out.getStatus().wasOk();
}

/** 0: the largest real answer padded to the cap, read into values; 1: that answer sent again and
    again without a length, cut at the cap. */
void answerPeakMemory (benchmark::State& state)
{
    const auto cutAtTheCap = state.range (0) == 1;
    const auto limits = zarvo::MyZarvoApi::reportAnswerLimits;
    const juce::TemporaryFile answer;

    if (! writeLargestAnswer (answer.getFile(), (juce::int64) limits.maxBytes - 1024))
    {
        state.SkipWithError ("the answer could not be written");
        return;
    }

    juce::DynamicObject::Ptr behaviour (new juce::DynamicObject());
    behaviour->setProperty ("bodyFile", answer.getFile().getFullPathName());

    if (cutAtTheCap)
    {
        behaviour->setProperty ("mode", "trickle");
        behaviour->setProperty ("endless", true);
        behaviour->setProperty ("rate", 1000 * 1000 * 1000);
    }

    const auto server = zarvo::test::ServerProcess::startFaultServer();

    if (! server->isRunning())
    {
        state.SkipWithError ("the fault server did not start");
        return;
    }

    server->script ("/api/answer", juce::var (behaviour.get()));
    zarvo::RestRequest request (juce::URL (server->getRoot()).withNewSubPath ("/api/"), nullptr);
    request.setTimeout (600000);
    request.setAnswerLimits (limits);
    const auto get = request.getRequest ("answer");

    for (auto _ : state)
    {
        const zarvo::test::PeakMemory memory;
        const auto response = get.perform();
        const auto peak = memory.getMegabytesOverStart();

        if (response.result.wasOk() == cutAtTheCap || ! peak.has_value())
        {
            state.SkipWithError (("unexpected: " + response.result.getErrorMessage()).toRawUTF8());
            return;
        }

        state.counters["answerMB"] = (double) response.body.getNumBytesAsUTF8() / (1024 * 1024);
        state.counters["peakMB"] = *peak;
    }

    double load[1] = {};

    if (::getloadavg (load, 1) == 1)
        state.counters["load1"] = load[0];
}

}

BENCHMARK (buildReportBody)->Unit (benchmark::kMillisecond);
BENCHMARK (readReportAnswer)->Unit (benchmark::kMillisecond);
BENCHMARK (reportRoundTrip)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (answerPeakMemory)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (1);

BENCHMARK_MAIN();
