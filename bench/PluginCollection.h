/*
 * Generates plug-in lists for the benchmarks from a seeded random sequence and loads them into a
 * PluginList. CollectionMaker::make turns an index into one PluginInformation: a description, a
 * product entry, hidden and excluded flags and sometimes a sync time. All of it is drawn from the
 * single juce::Random the maker holds, so each plug-in depends on the seed and on how many calls
 * came before it. Only the unique id depends on the index alone. addToList makes a run of such
 * plug-ins, writes them once with PluginListText and hands that text to the list's fromXmlText.
 */
#pragma once

// Plug-in lists of realistic variety for the benchmarks of the plug-in table.

#include "zarvo/data/PluginInformation.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/PluginListText.h"

#include <juce_core/juce_core.h>

namespace zarvo::bench
{

/** Names, makers and categories drawn like a real collection: a few hundred makers in mixed
    case, product names built from common words with numbers and editions, the categories
    that plug-ins report, three formats, every status, some hidden and excluded entries. */
class CollectionMaker
{
public:
    // The seed fixes the whole sequence: two makers built with the same seed and called in the
    // same order produce the same plug-ins.
    explicit CollectionMaker (int seed) : random (seed) {}

    PluginInformation make (int n)
    {
        static const char* const knownMakers[] = { "FabFilter", "u-he", "Native Instruments", "iZotope", "Arturia",
                                                   "Valhalla DSP", "Soundtoys", "Spitfire Audio", "XLN Audio", "Waves",
                                                   "Plugin Alliance", "Eventide", "Output", "Toontrack", "Apple",
                                                   "oeksound", "Tokyo Dawn Labs", "Cableguys", "Surge Synth Team", "Vital Audio" };
        static const char* const syllables[] = { "ka", "lo", "mi", "ra", "ton", "vex", "sul", "dri", "an", "qua", "zor", "bel",
                                                 "fen", "gri", "hal", "jun", "nor", "pel", "sta", "ux" };
        static const char* const words[] = { "Pro", "Vintage", "Analog", "Tape", "Crystal", "Dark", "Shimmer", "Echo", "Space",
                                             "Mono", "Stereo", "Deep", "Warm", "Glass", "Dust", "Grand", "Micro", "Ultra" };
        static const char* const kinds[] = { "Verb", "Comp", "EQ", "Delay", "Synth", "Strings", "Piano", "Drums", "Saturator",
                                             "Limiter", "Chorus", "Phaser", "Bass", "Choir", "Pads", "Gate", "Filter", "Keys" };
        // Three of the ten editions are empty, so about 30% of names carry no edition.
        static const char* const editions[] = { "", "", "", " 2", " 3", " MkII", " X", " Lite", " Pro", " Studio" };
        static const char* const categories[] = { "Fx|Reverb", "Fx|Delay", "Fx|EQ", "Fx|Dynamics", "Fx|Distortion",
                                                  "Fx|Modulation", "Fx|Filter", "Fx|Spatial", "Fx|Analyzer", "Fx|Pitch Shift",
                                                  "Instrument|Synth", "Instrument|Sampler", "Instrument|Drum", "Instrument|Piano",
                                                  "Instrument", "Fx", "Synth", "Effect", "", "Generator" };

        juce::String maker;
        // makerNumber 0 to 19 picks a known maker and 20 to 399 builds a name from the number, so
        // at most 400 distinct makers appear and each number always spells the same one.
        const auto makerNumber = random.nextInt (400);

        if (makerNumber < (int) std::size (knownMakers))
        {
            maker = knownMakers[makerNumber];
        }
        else
        {
            // A separate generator seeded by makerNumber spells the same name each time that
            // number comes up.
            juce::Random makerRandom (makerNumber);
            maker = juce::String (syllables[makerRandom.nextInt (20)]) + syllables[makerRandom.nextInt (20)];
            // Two syllables such as "ka" and "lo" become either "Kalo Audio" or "KALO".
            maker = makerRandom.nextBool() ? maker.substring (0, 1).toUpperCase() + maker.substring (1) + " Audio"
                                           : maker.toUpperCase();
        }

        juce::PluginDescription d;
        const auto formatDraw = random.nextInt (100);
        // Draws 0 to 59 give VST3, 60 to 84 CLAP and 85 to 99 Kontakt, that is 60%, 25% and 15%.
        d.pluginFormatName = formatDraw < 60 ? "VST3" : formatDraw < 85 ? "CLAP" : "Kontakt";
        // The id depends only on n, and the odd multiplier is one-to-one modulo 2^32, so distinct
        // indices in a list get distinct ids.
        d.uniqueId = static_cast<int> (static_cast<uint32_t> (n) * 2654435761u);
        d.name = juce::String (random.nextBool() ? words[random.nextInt (18)] + juce::String (" ") : juce::String())
                 + kinds[random.nextInt (18)] + editions[random.nextInt (10)];

        // About one name in four starts with the maker's first word, as "Kalo Verb 2" for the
        // maker "Kalo Audio".
        if (random.nextInt (4) == 0)
            d.name = maker.upToFirstOccurrenceOf (" ", false, false) + " " + d.name;

        d.manufacturerName = maker;
        d.category = categories[random.nextInt (20)];
        d.version = juce::String (random.nextInt (12)) + "." + juce::String (random.nextInt (20)) + "." + juce::String (random.nextInt (40));
        // n in the path keeps each file distinct even when two names come out the same.
        d.fileOrIdentifier = "/home/user/.vst3/" + d.name + juce::String (n) + ".vst3";

        PluginInformation plugin (d);
        ProductEntry entry;
        entry.uid = d.uniqueId;
        // Draws 0 to 5 are cast straight to Status.
        entry.status = static_cast<ProductEntry::Status> (random.nextInt (6));
        // One draw in three leaves pdbVersion empty; the others get a two-part version such as
        // "4.17".
        entry.pdbVersion = random.nextInt (3) == 0 ? juce::String() : juce::String (random.nextInt (12)) + "." + juce::String (random.nextInt (20));
        entry.brand = maker;
        plugin.updateProductEntry (entry);
        plugin.setHidden (random.nextInt (100) < 3);
        plugin.setExcludedFromSync (random.nextInt (100) < 5);

        // Unsynced entries get no sync time. The others get a fixed base plus 0 to 999,999
        // minutes, and the ll suffix keeps that product of up to about 6e10 ms in 64 bits.
        if (entry.status != ProductEntry::Status::unsynced)
            plugin.setLastSyncedTime (juce::Time (1700000000000 + random.nextInt (1000000) * 60000ll));

        return plugin;
    }

private:
    // This is the one generator that every make call advances, so the plug-in for a given n
    // depends on the calls made before it.
    juce::Random random;
};

/** Appends `count` plug-ins of the maker, numbered from `first`, to the list as it reads a
    stored list (one change message). */
inline void addToList (PluginList& list, CollectionMaker& maker, int count, int first = 1)
{
    // Uses the consecutive indices first, first + 1, and so on, so the ids are distinct, and
    // serialises the whole run once rather than adding plug-ins one by one.
    std::vector<PluginInformation> plugins;
    plugins.reserve (static_cast<size_t> (count));

    for (int i = 0; i < count; ++i)
        plugins.push_back (maker.make (first + i));

    list.fromXmlText (PluginListText::write (plugins));
}

} // namespace zarvo::bench
