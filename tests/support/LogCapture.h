/*
 * Installs itself as JUCE's current logger on construction and sets none on destruction. Every
 * logged message is appended under a mutex, so writers on other threads and readers in the test do
 * not race.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace zarvo::test
{

/** Collects the log-file lines written while it is alive. */
class LogCapture final : private juce::Logger
{
public:
    LogCapture()  { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray getLines() const
    {
        const std::scoped_lock lock (mutex);
        return lines;
    }

    int countContaining (const juce::String& text) const
    {
        int count = 0;

        // Counts matching lines, not occurrences, and scans a copy so the lock is not held
        // meanwhile.
        for (const auto& line : getLines())
            count += line.contains (text) ? 1 : 0;

        return count;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const std::scoped_lock lock (mutex);
        lines.add (message);
    }

    mutable std::mutex mutex;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogCapture)
};

} // namespace zarvo::test
