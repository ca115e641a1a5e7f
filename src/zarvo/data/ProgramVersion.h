#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** The version of both programs and of the library they share. It comes from the build:
    the project version in CMake (JUCE_APPLICATION_VERSION_STRING) and its build number. */
struct ProgramVersion final
{
    ProgramVersion() = delete;

    /** The four-part version, e.g. "0.3.0.1". */
    static constexpr const char* text = JUCE_APPLICATION_VERSION_STRING;

    static constexpr int buildNumber = ZARVO_BUILD_NUMBER;

    /** The version, a hyphen and the build number, e.g. "0.3.0.1-348". */
    static juce::String withBuildNumber()    { return juce::String (text) + "-" + juce::String (buildNumber); }
};

} // namespace zarvo
