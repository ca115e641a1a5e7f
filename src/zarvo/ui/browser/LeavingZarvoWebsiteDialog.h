#pragma once

#include "zarvo/data/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

/** The question asked before a link of a portal page leaves the maker's web site: "Yes"
    opens the address in the desktop's browser, "No" opens nothing. "Don't ask again"
    counts only together with "Yes".

    The content of a dialog window (`Dialogs::showDialog`), whose modal state each button
    ends: with 1 when the browser was started, else 0. Message thread.
*/
class LeavingZarvoWebsiteDialog final : public juce::Component
{
public:
    LeavingZarvoWebsiteDialog (juce::String url, Settings* settings);
    ~LeavingZarvoWebsiteDialog() override;

    void resized() override;

    /** The click of "Yes". */
    void onYes();

    /** The click of "No". */
    void onNo();

    static juce::String getMessage (const juce::String& url);

private:
    void closeDialog (int result);

    const juce::String url;
    juce::Label messageLabel;
    juce::TextButton yesButton { "Yes" };
    juce::TextButton noButton { "No" };
    juce::ToggleButton dontAskAgainToggle { "Don't ask again" };
    Settings* settings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeavingZarvoWebsiteDialog)
};

} // namespace zarvo
