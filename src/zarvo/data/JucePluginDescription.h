#pragma once

// juce::PluginDescription in either flavour of JUCE: the full one has juce_audio_processors;
// the scanner program's holds juce_core and JUCE's PluginDescription source alone (see
// src/juce/PluginDescriptionOnly.cpp).
#if JUCE_MODULE_AVAILABLE_juce_audio_processors
 #include <juce_audio_processors/juce_audio_processors.h>
#else
 #include <juce_core/juce_core.h>
 #include <juce_audio_processors/processors/juce_PluginDescription.h>
#endif
