/*
 * Registers with one broadcaster for its whole lifetime and adds one to count per callback. JUCE
 * merges pending change messages, so count tallies delivered callbacks, not sendChangeMessage
 * calls.
 */
#pragma once

#include <juce_events/juce_events.h>

namespace zarvo::test
{

/** Counts the change messages of one broadcaster. */
struct ChangeCounter final : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

} // namespace zarvo::test
