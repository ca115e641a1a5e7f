#pragma once

#include "zarvo/data/ProductEntry.h"
#include "zarvo/data/Theme.h"
#include "zarvo/ui/widgets/DefaultTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zarvo
{

/** The justification named by a button's "textJustification" property: "centred",
    "left", "right", "top", "bottom", "topLeft", "topRight", "bottomLeft", "bottomRight",
    "centredLeft", "centredRight", "centredTop" or "centredBottom", compared exactly.
    Anything else is centred. */
juce::Justification justificationFromString (const juce::String& name);

/** The dark look of the whole window program, with the colours of the remote theme.

    Besides drawing, it answers the background and text colour of each Product Database
    status for the views that show statuses. Until a theme is set those are transparent.

    Buttons are styled through their properties: "class" = "updateZarvo" draws a button in
    the theme's update-button colours, "textJustification" aligns its text.
*/
class LookAndFeel final : public juce::LookAndFeel_V4
{
public:
    inline static const juce::Colour accentColour { 50, 102, 204 };
    inline static const juce::Colour foregroundColour { 255, 255, 255 };
    inline static const juce::Colour panelColour { 51, 51, 51 };
    inline static const juce::Colour outlineColour = panelColour.brighter (0.1f);
    inline static const juce::Colour selectionColour { 126, 150, 166 };
    inline static const juce::Colour windowBackgroundColour { 41, 41, 41 };
    inline static const juce::Colour listBackgroundColour { 33, 33, 33 };
    inline static const juce::Colour tableHeaderTextColour { 254, 254, 254 };

    /** The typeface asked for by default; used only where it is installed. */
    static constexpr const char* preferredTypefaceName = "Verdana";

    /** The button property that marks a button, and the value for update buttons. */
    static constexpr const char* classProperty = "class";
    static constexpr const char* updateButtonClass = "updateZarvo";
    static constexpr const char* textJustificationProperty = "textJustification";

    LookAndFeel();

    /** Replaces the theme. Nothing repaints: views take the colours at their next paint. */
    void setTheme (const Theme& newTheme);

    /** Transparent black without a theme, and for a number that is no status. */
    juce::Colour getStatusBackgroundColour (int status) const;
    juce::Colour getStatusTextColour (int status) const;

    juce::Colour getStatusBackgroundColour (ProductEntry::Status status) const { return getStatusBackgroundColour ((int) status); }
    juce::Colour getStatusTextColour (ProductEntry::Status status) const       { return getStatusTextColour ((int) status); }

    //==============================================================================
    /** JUCE's typeface, except that an italic font whose family names its slanted faces
        otherwise ("Oblique") gets that face, bold kept, instead of the upright one. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    /** Every menu's window, when it closes, has the windows under it drawn again. */
    void preparePopupMenuWindow (juce::Component& menuWindow) override;

    /** JUCE's box, drawn first the moment it is shown: a window manager then places it as
        it was laid out, whole and where it was centred, never at a place or size it held
        on the way. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    /** JUCE's box, but with its icon whole inside the margin left of the text. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    /** Where an alert box of these bounds draws its icon. */
    static juce::Rectangle<float> getAlertIconArea (juce::Rectangle<int> alertBounds);

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height,
                                bool isMouseOver, bool isMouseDown, int columnFlags) override;

    void drawStretchableLayoutResizerBar (juce::Graphics&, int width, int height,
                                          bool isVerticalBar, bool isMouseOver, bool isMouseDragging) override;

private:
    /** The theme's colours for a button marked as an update button; none otherwise. */
    const Theme* getUpdateButtonTheme (const juce::Button&) const;

    const DefaultTypeface defaultTypeface;
    std::optional<Theme> theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace zarvo
