#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace zarvo
{

/** The system information that a sync reports beside the plug-ins ("system" of the
    report): processor, operating system, memory, language and the main display, as
    text keys and text values. Gathered anew for every sync. Message thread.
*/
class ReportSystemInformation final
{
public:
    using Map = std::map<juce::String, juce::String>;

    /** With the framework's primary display, when there is one. */
    static Map gather();

    /** With the given main display; its keys are left out when it is null. */
    static Map gather (const juce::Displays::Display* mainDisplay);

    /** The keys of the main display, which only a machine with a display reports. */
    static const juce::StringArray& getDisplayKeys();

    ReportSystemInformation() = delete;
};

} // namespace zarvo
