#pragma once

#include "support/Waiting.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

#include <sys/types.h>

namespace zarvo::test
{

/** Processes whose command line holds the text (any user-visible process of this machine). */
std::vector<pid_t> findProcessesMentioning (const juce::String& text);

/** The children of a process, zombies included. */
std::vector<pid_t> findChildrenOf (pid_t parent);

/** Waits until no process mentions the text; answers whether none is left. */
bool waitUntilNoProcessMentions (const juce::String& text, int timeoutMs = waitMs);

/** The scanner program built with the tests. */
juce::File getScannerProgram();

/** The two real plug-ins made by JUCE's plug-in wrapper. */
juce::File getJuceSynthBundle();
juce::File getJuceDelayBundle();

/** Copies a bundle folder (or module file) to the destination, which must not exist yet;
    the module inside a bundle is renamed after the new bundle. */
bool copyPluginTo (const juce::File& source, const juce::File& destination);

} // namespace zarvo::test
