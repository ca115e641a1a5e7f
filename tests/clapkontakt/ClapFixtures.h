#pragma once

#include <juce_core/juce_core.h>

namespace zarvo::test
{

/** A CLAP module built by the tests' own CMake, by its name (see tests/fixtures/clap). */
inline juce::File clapFixture (const juce::String& name)
{
    return juce::File (ZARVO_CLAP_FIXTURE_DIR).getChildFile (name + ".clap");
}

} // namespace zarvo::test
