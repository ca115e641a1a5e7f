#pragma once

#include <juce_core/juce_core.h>

namespace zarvo::test
{

/** The files with which `PlivennaProcess` stands in for the maker's web site over HTTPS: a
    certificate authority of this test alone and a certificate for the site's host signed by
    it, a hosts file that names the host on the loopback address, and the stand-in's data (the
    shipped data with a configuration and downloads of the test's own). The program, inside
    its namespace, then reaches "https://www.zarvo.example" as it would the real site. */
class WebsiteStandIn final
{
public:
    /** Made in `folder`, which must exist; `configChanges` replace properties of the shipped
        "config.json"; `downloads` (file name, content) are served under /downloads/. */
    WebsiteStandIn (const juce::File& folder, const juce::NamedValueSet& configChanges,
                    const juce::StringPairArray& downloads);

    /** Empty when everything was made; else what failed. */
    const juce::String& getError() const noexcept   { return error; }

    const juce::File& getFolder() const noexcept    { return folder; }

private:
    bool run (const juce::StringArray& command);

    juce::File folder;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (WebsiteStandIn)
};

} // namespace zarvo::test
