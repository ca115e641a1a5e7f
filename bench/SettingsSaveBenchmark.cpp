// The delayed save of the settings file with the plug-in list in it: JUCE's own save on the
// message thread against the saver, whose message-thread share is only handing the save over.

#include "PluginCollection.h"

#include "zarvo/data/PluginListText.h"
#include "zarvo/data/SettingsSaver.h"
#include "zarvo/data/StoredInformation.h"

#include <benchmark/benchmark.h>

using namespace zarvo;

namespace
{
// Each iteration writes the file, tens of megabytes at 100,000 plug-ins: a fixed count keeps
// the timed part that is only a hand-over from running the write a million times.
void sizes (benchmark::internal::Benchmark* b)
{
    b->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Iterations (8);
}

/** A settings file in a temporary folder holding a realistic list and the usual small values;
    two texts of the list that differ in one entry, so that every save writes a changed list. */
struct TemporarySettings
{
    explicit TemporarySettings (int size)
    {
        folder.createDirectory();
        file = std::make_unique<juce::PropertiesFile> (StoredInformation::getPropertiesFileOptions (folder));

        bench::CollectionMaker maker (7);
        std::vector<PluginInformation> plugins;
        plugins.reserve ((size_t) size);

        for (int i = 0; i < size; ++i)
            plugins.push_back (maker.make (i + 1));

        texts[0] = PluginListText::write (plugins);
        plugins.front().setHidden (! plugins.front().isHidden());
        texts[1] = PluginListText::write (plugins);

        file->setValue ("uiScaleFactor", 1.25);
        file->setValue ("pluginListHeaderLayout", "<TABLELAYOUT sortedCol=\"2\" sortForwards=\"1\"><COLUMN id=\"1\" visible=\"1\" width=\"220\"/></TABLELAYOUT>");
        file->setValue ("lastPluginScanPath_VST3", "/home/user/.vst3;/usr/lib/vst3");
        file->setValue ("brandList", "<Brands/>");
    }

    ~TemporarySettings()
    {
        file.reset();
        folder.deleteRecursively();
    }

    /** As the stored information tells the saver: the list text that the list wrote. */
    bool isWrittenListText (const juce::String& key, const juce::String& value) const
    {
        return key == "pluginList" && value == texts[round];
    }

    /** Sets the other text of the list. */
    void changeList()
    {
        round = 1 - round;
        file->setValue ("pluginList", texts[round]);
    }

    juce::File folder = juce::File::createTempFile ("zarvo-bench");
    std::unique_ptr<juce::PropertiesFile> file;
    juce::String texts[2];
    int round = 0;
};
} // namespace

/** Before: JUCE's save, which the delay ran on the message thread. */
static void JuceSave (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporarySettings settings ((int) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        settings.changeList();
        state.ResumeTiming();

        benchmark::DoNotOptimize (settings.file->save());
    }
}
BENCHMARK (JuceSave)->Apply (sizes);

SettingsSaver::Writer programWriter (const TemporarySettings& settings)
{
    return SettingsSaver::xmlWriter ([&settings] (const juce::String& key, const juce::String& value)
                                     { return settings.isWrittenListText (key, value); });
}

/** After, the message thread's share: what the delay's timer does when it runs out. */
static void SaverMessageThread (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporarySettings settings ((int) state.range (0));
    SettingsSaver saver (*settings.file, 60000, programWriter (settings));

    for (auto _ : state)
    {
        state.PauseTiming();
        settings.changeList();
        state.ResumeTiming();

        saver.saveInBackground();

        state.PauseTiming();
        saver.saveIfNeeded();     // waits for the saver's thread to be done
        state.ResumeTiming();
    }
}
BENCHMARK (SaverMessageThread)->Apply (sizes);

/** After, the saver's thread: copying the values, writing the file and replacing the old one
    (also the time of the save at quit), with the list written as its text (second argument 0),
    or parsed as JUCE does when the saver is not told about it (1: text written by hand). */
static void SaverWrite (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporarySettings settings ((int) state.range (0));
    const bool parsingTheList = state.range (1) != 0;
    SettingsSaver saver (*settings.file, 60000,
                         parsingTheList ? SettingsSaver::xmlWriter ({}) : programWriter (settings));

    for (auto _ : state)
    {
        state.PauseTiming();
        settings.changeList();
        state.ResumeTiming();

        benchmark::DoNotOptimize (saver.saveIfNeeded());
    }
}
BENCHMARK (SaverWrite)->ArgsProduct ({ { 10000, 100000 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->Iterations (8);

BENCHMARK_MAIN();
