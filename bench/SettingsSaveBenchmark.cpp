// The delayed save of the settings file with the plug-in list in it: JUCE's own save on the
// message thread against the saver, whose message-thread share is a snapshot of the list and
// handing the save over, and whose thread makes the list's text and writes the file.

#include "PluginCollection.h"

#include "zarvo/data/PluginListText.h"
#include "zarvo/data/SettingsSaver.h"
#include "zarvo/data/StoredInformation.h"

#include <benchmark/benchmark.h>

#include <mutex>

using namespace zarvo;

namespace
{
// Each iteration writes the file, tens of megabytes at 100,000 plug-ins: a fixed count keeps
// the timed part that is only a hand-over from running the write a million times.
void sizes (benchmark::internal::Benchmark* b)
{
    b->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Iterations (8);
}

/** A settings file in a temporary folder holding the usual small values, and a realistic list
    kept out of it as the stored information keeps its plug-in list: every change is one entry
    hidden or shown again, so that every save writes a changed list. */
struct TemporarySettings
{
    explicit TemporarySettings (int size)
    {
        folder.createDirectory();
        file = std::make_unique<juce::PropertiesFile> (StoredInformation::getPropertiesFileOptions (folder));

        bench::CollectionMaker maker (7);

        bench::addToList (list, maker, size);

        list.setCurrentVersion();
        file->setValue ("pluginList", list.toXmlText());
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

    void changeList()
    {
        const auto& first = list.getPluginAt (0);
        list.setHidden (first.getDescription().uniqueId, ! first.isHidden());
    }

    /** What the stored information hands the saver: a snapshot of the list, whose text is made
        where the save runs. */
    SettingsSaver::Snapshot snapshot()
    {
        return [this]
        {
            return [this, entries = list.getSnapshot()]
            {
                auto text = PluginListText::write (*entries);

                {
                    const std::scoped_lock lock (writtenLock);
                    written = text;
                }

                juce::StringPairArray texts;
                texts.set ("pluginList", text);
                return texts;
            };
        };
    }

    /** As the stored information tells the saver: the list text that the list wrote. */
    SettingsSaver::Writer writer (bool listIsKnown)
    {
        if (! listIsKnown)
            return SettingsSaver::xmlWriter ({});

        return SettingsSaver::xmlWriter ([this] (const juce::String& key, const juce::String& value)
        {
            const std::scoped_lock lock (writtenLock);
            return key == "pluginList" && value.getCharPointer().getAddress() == written.getCharPointer().getAddress();
        });
    }

    juce::File folder = juce::File::createTempFile ("zarvo-bench");
    std::unique_ptr<juce::PropertiesFile> file;
    PluginList list;
    juce::String written;
    std::mutex writtenLock;
};
} // namespace

/** Before: what the message thread did at every change of the list, long before any save. */
static void ListTextAtEveryChange (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporarySettings settings ((int) state.range (0));

    for (auto _ : state)
    {
        settings.changeList();
        benchmark::DoNotOptimize (settings.list.toXmlText());
    }
}
BENCHMARK (ListTextAtEveryChange)->Apply (sizes);

/** Before: JUCE's save, which the delay ran on the message thread. */
static void JuceSave (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporarySettings settings ((int) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        settings.changeList();
        settings.file->setValue ("pluginList", settings.list.toXmlText());
        state.ResumeTiming();

        benchmark::DoNotOptimize (settings.file->save());
    }
}
BENCHMARK (JuceSave)->Apply (sizes);

/** After, the message thread's share: what the delay's timer does when it runs out, the list's
    snapshot included (a change itself only restarts the delay). */
static void SaverMessageThread (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporarySettings settings ((int) state.range (0));
    SettingsSaver saver (*settings.file, 60000, settings.writer (true), settings.snapshot());

    for (auto _ : state)
    {
        state.PauseTiming();
        settings.changeList();
        saver.deferredValuesChanged();
        state.ResumeTiming();

        saver.saveInBackground();

        state.PauseTiming();
        saver.saveIfNeeded();     // waits for the saver's thread to be done
        state.ResumeTiming();
    }
}
BENCHMARK (SaverMessageThread)->Apply (sizes);

/** After, the saver's thread: the list's text made from its snapshot, the values copied, the
    file written and the old one replaced (also the time of the save at quit), with the list's
    text known to the writer (second argument 0) or parsed as JUCE does when the writer is not
    told about it (1: text written by hand). */
static void SaverWrite (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporarySettings settings ((int) state.range (0));
    SettingsSaver saver (*settings.file, 60000, settings.writer (state.range (1) == 0), settings.snapshot());

    for (auto _ : state)
    {
        state.PauseTiming();
        settings.changeList();
        saver.deferredValuesChanged();
        state.ResumeTiming();

        benchmark::DoNotOptimize (saver.saveIfNeeded());
    }
}
BENCHMARK (SaverWrite)->ArgsProduct ({ { 10000, 100000 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->Iterations (8);

BENCHMARK_MAIN();
