#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zarvo::fuzz
{

/** Readers write log lines about what they refuse; a fuzz run makes millions of them. */
inline void silenceLog()
{
    struct SilentLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
}

/** Delivers the change messages that the models post, so that none pile up between inputs. */
inline void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

/** A broken promise of a reader: said on standard error, then a crash that the fuzzer keeps. */
inline void failWhen (bool failed, const char* what)
{
    if (! failed)
        return;

    std::fprintf (stderr, "broken promise: %s\n", what);
    std::abort();
}

inline const char* text (const uint8_t* data) noexcept
{
    return reinterpret_cast<const char*> (data);
}

} // namespace zarvo::fuzz
