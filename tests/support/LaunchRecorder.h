#pragma once

#include "zarvo/ui/dialogs/Launcher.h"

#include <vector>

namespace zarvo::test
{

/** Stands in for the desktop's opener: records what the launcher would have started, and
    answers as told. */
class LaunchRecorder final : public Launcher::Strategy
{
public:
    juce::Result start (const juce::StringArray& commandLine) override
    {
        started.push_back (commandLine);
        return succeed ? juce::Result::ok() : juce::Result::fail ("no browser here");
    }

    /** The addresses or files handed to the opener, in order. */
    juce::StringArray getOpenedAddresses() const
    {
        juce::StringArray addresses;

        for (const auto& commandLine : started)
            addresses.add (commandLine[commandLine.size() - 1]);

        return addresses;
    }

    std::vector<juce::StringArray> started;
    bool succeed = true;
};

} // namespace zarvo::test
