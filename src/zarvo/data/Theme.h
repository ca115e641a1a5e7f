#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace zarvo
{

/** The colours of the remote configuration: background and text of each Product Database
    status, then the update buttons. The order of the colour fields is fixed: callers read
    them by position. */
struct Theme final
{
    Theme() = default;

    /** Reads the "theme" object of the configuration answer. Only theme version 1 carries
        colours; any other version leaves all of them transparent black. */
    explicit Theme (const juce::var& json);

    /** A "Theme" element with the children "Status" and "Buttons". The version is not stored. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** False, reading nothing, when the element is not a "Theme". */
    bool fromXml (const juce::XmlElement& xml);

    bool operator== (const Theme&) const = default;

    int32_t version = 0;

    juce::Colour neverSyncedBg, neverSyncedTxt;
    juce::Colour notFoundBg, notFoundTxt;
    juce::Colour localNewerBg, localNewerTxt;
    juce::Colour upToDateBg, upToDateTxt;
    juce::Colour pdbNewerBg, pdbNewerTxt;
    juce::Colour ignoreBg, ignoreTxt;

    juce::Colour updateZarvoBg, updateZarvoTxt;
    juce::Colour updateZarvoBgHov, updateZarvoTxtHov;
};

} // namespace zarvo
