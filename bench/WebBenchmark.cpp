// The web client's heavy path: a sync of a large plug-in collection.
// Building the report body and reading its answer are measured without the network;
// one full report round trip runs against the stand-in of the web service on loopback.

#include "zarvo/web/MyZarvoApi.h"

#include <benchmark/benchmark.h>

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

// The stand-in runs as a child process on a free port for as long as the benchmark runs.
void reportRoundTrip (benchmark::State& state)
{
    const juce::File standIn (ZARVO_BENCH_STANDIN_DIR);
    juce::ChildProcess server;

    if (! server.start (juce::StringArray { ZARVO_BENCH_PYTHON, standIn.getChildFile ("zarvo_standin.py").getFullPathName(),
                                            "--data", standIn.getChildFile ("testdata").getFullPathName(), "--quiet", "--port", "0" },
                        juce::ChildProcess::wantStdOut))
    {
        state.SkipWithError ("stand-in did not start");
        return;
    }

    juce::String line;

    for (char c = 0; server.readProcessOutput (&c, 1) == 1 && c != '\n';)
        line << c;

    const auto root = "http://127.0.0.1:" + line.fromLastOccurrenceOf (":", false, false);
    auto login = zarvo::MyZarvoApi::login (root, "user", "user-pass", nullptr);

    if (! login.hasValue())
    {
        state.SkipWithError (login.getErrorMessage().toRawUTF8());
        server.kill();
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

    server.kill();
    server.waitForProcessToFinish (10000);
}
}

BENCHMARK (buildReportBody)->Unit (benchmark::kMillisecond);
BENCHMARK (readReportAnswer)->Unit (benchmark::kMillisecond);
BENCHMARK (reportRoundTrip)->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_MAIN();
