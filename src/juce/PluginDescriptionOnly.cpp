// JUCE's PluginDescription on its own, for the scanner program's flavour of JUCE, which
// holds juce_core only. Its source is JUCE's, compiled as juce_audio_processors would,
// so that the description the scanner program writes is the one the window program's
// JUCE reads.
#include <juce_core/juce_core.h>

#include <juce_audio_processors/processors/juce_PluginDescription.h>
#include <juce_audio_processors/processors/juce_PluginDescription.cpp>
