#pragma once

#include "zarvo/data/Theme.h"

namespace zarvo
{

/** The configuration that the web service hands every copy of the program: the help page,
    the newest program version with its installer, and the theme. */
struct Config final
{
    Config() = default;

    /** Reads the answer of the "config" route; any shape of value gives a config. */
    explicit Config (const juce::var& json);

    /** Defaults, then whatever `fromXml` can read of the element. */
    explicit Config (const juce::XmlElement& xml);

    /** A "Config" element with "helpUrl" and the theme. The version offer is decided when the
        configuration is fetched, so it is not stored. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** False when the element is not a "Config" (nothing read) or has no "Theme" child
        (the help address is read all the same). */
    bool fromXml (const juce::XmlElement& xml);

    juce::String helpUrl;
    Theme theme;
    juce::String appVersionWindows;
    juce::URL appUrlWindows;
};

} // namespace zarvo
