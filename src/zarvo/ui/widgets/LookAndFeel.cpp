#include "zarvo/ui/widgets/LookAndFeel.h"

namespace zarvo
{

juce::Justification justificationFromString (const juce::String& name)
{
    struct Named
    {
        const char* name;
        int flags;
    };

    static constexpr Named names[] = {
        { "centred", juce::Justification::centred },
        { "left", juce::Justification::left },
        { "right", juce::Justification::right },
        { "top", juce::Justification::top },
        { "bottom", juce::Justification::bottom },
        { "topLeft", juce::Justification::topLeft },
        { "topRight", juce::Justification::topRight },
        { "bottomLeft", juce::Justification::bottomLeft },
        { "bottomRight", juce::Justification::bottomRight },
        { "centredLeft", juce::Justification::centredLeft },
        { "centredRight", juce::Justification::centredRight },
        { "centredTop", juce::Justification::centredTop },
        { "centredBottom", juce::Justification::centredBottom },
    };

    for (const auto& entry : names)
        if (name == entry.name)
            return entry.flags;

    return juce::Justification::centred;
}

//==============================================================================
LookAndFeel::LookAndFeel()
{
    auto scheme = getCurrentColourScheme();
    using UI = ColourScheme::UIColour;
    scheme.setUIColour (UI::windowBackground, windowBackgroundColour);
    scheme.setUIColour (UI::widgetBackground, panelColour);
    scheme.setUIColour (UI::menuBackground, panelColour);
    scheme.setUIColour (UI::outline, outlineColour);
    scheme.setUIColour (UI::defaultText, foregroundColour);
    scheme.setUIColour (UI::defaultFill, windowBackgroundColour);
    scheme.setUIColour (UI::menuText, foregroundColour);
    setColourScheme (scheme);

    setColour (juce::HyperlinkButton::textColourId, foregroundColour);
    setColour (juce::CaretComponent::caretColourId, foregroundColour);
    setColour (juce::ListBox::backgroundColourId, listBackgroundColour);
    setColour (juce::ListBox::textColourId, foregroundColour);
    setColour (juce::TableHeaderComponent::backgroundColourId, panelColour);
    setColour (juce::TableHeaderComponent::textColourId, tableHeaderTextColour);
    setColour (juce::ScrollBar::thumbColourId, accentColour);
    setColour (juce::ComboBox::outlineColourId, panelColour);
    setColour (juce::TextEditor::outlineColourId, outlineColour);
    setColour (juce::TextEditor::highlightColourId, selectionColour);
    setColour (juce::TextEditor::highlightedTextColourId, panelColour);
    setColour (juce::TooltipWindow::outlineColourId, outlineColour);

    // An empty name keeps JUCE's own default sans-serif.
    setDefaultSansSerifTypefaceName (defaultTypeface.getSansSerifName (preferredTypefaceName));

    // Faces cached before this look and feel existed were chosen without its slanted-style
    // lookup; the setter above clears the cache only when the name changes.
    juce::Typeface::clearTypefaceCache();
}

void LookAndFeel::setTheme (const Theme& newTheme)
{
    theme = newTheme;
}

juce::Colour LookAndFeel::getStatusBackgroundColour (int status) const
{
    if (! theme.has_value())
        return {};

    switch (status)
    {
        case (int) ProductEntry::Status::unsynced:   return theme->neverSyncedBg;
        case (int) ProductEntry::Status::notFound:   return theme->notFoundBg;
        case (int) ProductEntry::Status::localNewer: return theme->localNewerBg;
        case (int) ProductEntry::Status::pdbNewer:   return theme->pdbNewerBg;
        case (int) ProductEntry::Status::upToDate:   return theme->upToDateBg;
        case (int) ProductEntry::Status::ignore:     return theme->ignoreBg;
        default:                                     return {};
    }
}

juce::Colour LookAndFeel::getStatusTextColour (int status) const
{
    if (! theme.has_value())
        return {};

    switch (status)
    {
        case (int) ProductEntry::Status::unsynced:   return theme->neverSyncedTxt;
        case (int) ProductEntry::Status::notFound:   return theme->notFoundTxt;
        case (int) ProductEntry::Status::localNewer: return theme->localNewerTxt;
        case (int) ProductEntry::Status::pdbNewer:   return theme->pdbNewerTxt;
        case (int) ProductEntry::Status::upToDate:   return theme->upToDateTxt;
        case (int) ProductEntry::Status::ignore:     return theme->ignoreTxt;
        default:                                     return {};
    }
}

const Theme* LookAndFeel::getUpdateButtonTheme (const juce::Button& button) const
{
    if (theme.has_value() && button.getProperties()[classProperty].toString() == updateButtonClass)
        return &*theme;

    return nullptr;
}

//==============================================================================
juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto typeface = LookAndFeel_V4::getTypefaceForFont (font);

    if (typeface == nullptr || ! font.isItalic())
        return typeface;

    // The typeface's name is the real family, also where the font names a placeholder.
    const auto& family = typeface->getName();
    const auto style = defaultTypeface.getSlantedStyleName (family, font.getTypefaceStyle());

    if (style.isEmpty())
        return typeface;

    juce::Font slanted (font);
    slanted.setTypefaceName (family);
    slanted.setTypefaceStyle (style);
    return juce::Typeface::createSystemTypefaceFor (slanted);
}

int LookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour = backgroundColour;

    // Over means under the mouse or pressed, as the button's own state says.
    if (const auto* updateTheme = getUpdateButtonTheme (button))
        colour = button.isOver() ? updateTheme->updateZarvoBgHov : updateTheme->updateZarvoBg;

    LookAndFeel_V4::drawButtonBackground (g, button, colour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The same 16-point font on every text button, whatever its height.
    return LookAndFeel_V4::getTextButtonFont (button, buttonHeight).withPointHeight (16.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    if (const auto* updateTheme = getUpdateButtonTheme (button))
    {
        g.setColour (button.isOver() ? updateTheme->updateZarvoTxtHov : updateTheme->updateZarvoTxt);
    }
    else
    {
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    }

    const int yIndent = juce::jmin (4, juce::roundToInt ((float) button.getHeight() * 0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth <= 0)
        return;

    const auto justification = justificationFromString (
        button.getProperties().getWithDefault (textJustificationProperty, "centred").toString());

    g.drawFittedText (button.getButtonText(),
                      leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                      justification, 2);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr)
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRect (0, 0, width, height);

        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawHorizontalLine (height - 1, 0.0f, (float) width);
        return;
    }

    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f, 1.0f);
}

namespace
{
/** Has the program's windows under a closing menu drawn again where the menu was.

    On X the server's request to draw the uncovered area again (an Expose event) can be
    read into the display's queue by another call and then wait there, unhandled, until
    the next event arrives on the connection: the closed menu, or a strip of it, stays on
    the screen behind a question or a changed view. The area is drawn again here instead
    of waiting for that request.
*/
struct MenuAreaRepainter final : public juce::ComponentListener
{
    void componentVisibilityChanged (juce::Component& menu) override
    {
        if (! menu.isVisible())
            repaintUnder (menu);
    }

    void componentBeingDeleted (juce::Component& menu) override
    {
        if (menu.isVisible())
            repaintUnder (menu);

        menu.removeComponentListener (this);
    }

    static void repaintUnder (juce::Component& menu)
    {
        const auto area = menu.getScreenBounds();
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window != &menu)
                if (const auto covered = window->getLocalArea (nullptr, area).getIntersection (window->getLocalBounds()); ! covered.isEmpty())
                    window->repaint (covered);
    }
};
} // namespace

void LookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    static MenuAreaRepainter repainter;

    LookAndFeel_V4::preparePopupMenuWindow (menuWindow);
    menuWindow.addComponentListener (&repainter);
}

namespace
{
/** Has a box drawn the moment it is shown, before its window is mapped.

    JUCE's first drawing of a window on X asks once more for the place and size that the
    component holds then (LinuxRepaintManager::performAnyPendingRepaintsNow, after its first
    image). A box is placed and sized several times while JUCE builds it, and under a window
    manager each of those requests takes effect only when the manager gets to it; every
    notice that JUCE handles meanwhile makes the box take the window's place and size of that
    moment: an earlier, smaller layout without its buttons, or, while the manager frames the
    window, the corner of the frame that it has not yet moved (the screen's top left). Left to
    JUCE's timer, that first drawing came after such a notice in a few starts in a hundred and
    asked the manager for that place and size as the box's last word. Drawn here, it asks for
    the box's own; what JUCE reads back later is set right by the manager's later notices. */
struct FirstDrawingOnShow final : public juce::ComponentListener
{
    void componentVisibilityChanged (juce::Component& box) override
    {
        if (! box.isVisible())
            return;

        box.removeComponentListener (this);

        if (auto* peer = box.getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    void componentBeingDeleted (juce::Component& box) override
    {
        box.removeComponentListener (this);
    }
};
} // namespace

juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    static FirstDrawingOnShow firstDrawing;

    auto* box = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                   numButtons, associatedComponent);

    if (box != nullptr && ! box->isVisible())
        box->addComponentListener (&firstDrawing);

    return box;
}

juce::Rectangle<float> LookAndFeel::getAlertIconArea (juce::Rectangle<int> alertBounds)
{
    // The box keeps 80 pixels left of its text, which starts 30 pixels down.
    constexpr float margin = 16.0f, top = 30.0f, largest = 48.0f;
    const auto size = juce::jlimit (0.0f, largest, (float) alertBounds.getHeight() - top - margin);
    return { (float) alertBounds.getX() + margin, (float) alertBounds.getY() + top, size, size };
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                juce::TextLayout& textLayout)
{
    // JUCE's own box hangs an icon of up to 130 pixels off its top left corner, where the
    // box cuts it off: a huge, clipped sign. Everything else is drawn as JUCE draws it.
    constexpr float cornerSize = 4.0f;
    constexpr int iconColumnWidth = 80;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto iconSpaceUsed = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto area = getAlertIconArea (bounds);
        const auto isWarning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        juce::Path icon;

        if (isWarning)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            icon = icon.createPathWithRoundedCorners (3.0f);
        }
        else
        {
            icon.addEllipse (area);
        }

        const auto character = isWarning ? '!' : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ area.getHeight() * 0.7f, juce::Font::bold }, juce::String::charToString ((juce::juce_wchar) character),
                              area.getX(), area.getY() + (isWarning ? area.getHeight() * 0.15f : 0.0f),
                              area.getWidth(), area.getHeight() * (isWarning ? 0.85f : 1.0f),
                              juce::Justification::centred, 1);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (isWarning ? juce::Colour (0x66ff2a00) : juce::Colour (0xff00b0b9).withAlpha (0.4f));
        g.fillPath (icon);

        iconSpaceUsed = iconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    // Laid out as JUCE lays out the tooltip text itself, so the box fits what is drawn.
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (tipText, juce::Font (13.0f, juce::Font::bold), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (text, 400.0f);

    const int w = (int) (layout.getWidth() + 28.0f);
    const int h = (int) (layout.getHeight() + 12.0f);

    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                         const juce::String& columnName, int, int width, int height,
                                         bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);

    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    auto area = juce::Rectangle<int> (width, height).reduced (4, 0);
    const auto textColour = header.findColour (juce::TableHeaderComponent::textColourId);

    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;

        juce::Path arrow;
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);

        g.setColour (textColour);
        g.fillPath (arrow, arrow.getTransformToScaleToFit (area.removeFromRight (height / 2).reduced (2).toFloat(), true));
    }

    g.setColour (textColour);
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::bold));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

void LookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool,
                                                   bool isMouseOver, bool isMouseDragging)
{
    if (isMouseOver || isMouseDragging)
        g.fillAll (accentColour.withAlpha (0.5f));
}

} // namespace zarvo
