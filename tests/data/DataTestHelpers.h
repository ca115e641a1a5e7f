/*
 * Shared helpers for the data tests. They deliver posted messages, set the process time zone, and
 * build plugin descriptions and scan results with defaults filled in.
 */
#pragma once

#include "support/ChangeCounter.h"
#include "support/PluginRecords.h"
#include "support/Waiting.h"
#include "zarvo/data/FileScanResult.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <ctime>

namespace zarvo::test
{

/** Change messages are asynchronous: this delivers the ones already posted. */
inline void pumpMessages (int milliseconds = 50)
{
    // Messages still unhandled when the time runs out, or posted after it, are not delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline void setTimeZone (const char* zone)
{
    // tzset must follow setenv for the C time functions to pick up the new zone.
    setenv ("TZ", zone, 1);
    tzset();
}

inline juce::PluginDescription makeDescription (int uid, const juce::String& format, const juce::String& version,
                                                const juce::String& file = {}, const juce::String& name = {})
{
    juce::PluginDescription d;
    d.uniqueId = uid;
    d.pluginFormatName = format;
    d.version = version;
    // The default path comes from the uid and the lower-cased format: uid 5 with "VST3" gives
    // "/plugins/5.vst3".
    d.fileOrIdentifier = file.isNotEmpty() ? file : "/plugins/" + juce::String (uid) + "." + format.toLowerCase();
    d.name = name.isNotEmpty() ? name : "Plugin " + juce::String (uid);
    d.manufacturerName = "Maker";
    return d;
}

inline FileScanResult scannedFile (const juce::String& path, std::vector<juce::PluginDescription> descriptions,
                                   const juce::String& log = "log of " )
{
    // The log is the given text followed by the path, for example "log of /a.vst3". The scan is
    // stamped with the current time and a zero duration.
    return FileScanResult::scanned (juce::File (path), juce::Time::getCurrentTime(), juce::RelativeTime(), log + path, std::move (descriptions));
}

} // namespace zarvo::test
