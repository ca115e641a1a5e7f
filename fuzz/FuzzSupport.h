#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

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

inline const char* text (const uint8_t* data) noexcept
{
    return reinterpret_cast<const char*> (data);
}

} // namespace zarvo::fuzz
