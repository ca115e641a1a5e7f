/*
 * A form that makes a product entry from one plug-in's description, with editors for name,
 * categories, price and screenshot URL and toggles for kind, operating systems and formats. The
 * constructor fills the editors from the description, ticks and locks the running system, the
 * plug-in's format and its kind, and then applies saved defaults, which only reach toggles still
 * enabled. Create turns the widgets into a CreateProductRequest, checks the screenshot URL, sends
 * it through the MyZarvoApiDialog and reports each result; the owner's callback runs once if any
 * entry was made. The layout is rebuilt from nested FlexBoxes on every resize.
 */
#include "zarvo/ui/entryform/CreateProductEntryComponent.h"

#include "zarvo/ui/entryform/CreateProductEntryDefaults.h"
#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/web/SystemInformation.h"

namespace zarvo
{

namespace
{
// Layout sizes in pixels; widgetHeight is both the height of each row and the per-item minimum
// from which column heights are derived.
constexpr float widgetHeight = 40.0f;
constexpr float margin = 10.0f;
constexpr float labelWidth = 120.0f;
constexpr float columnWidth = 300.0f;
constexpr float kindWidth = 138.0f;
constexpr float buttonWidth = 150.0f;
// Cut from the bottom of the bounds before the main column is laid out.
constexpr int buttonBoxHeight = 42;

const juce::Colour hintColour { juce::Colour::fromRGB (128, 128, 128) };

// The editors' hints, which are also their tooltips.
constexpr const char* categoriesHint = "Comma or pipe separated list of categories, e.g. Reverb,Convolution Reverb";
// Held as UTF-8 bytes and converted with String::fromUTF8 in the constructor; the literal is split
// after each escape so the digits that follow are not read as part of the hex escape.
constexpr const char* priceHintUtf8 = "Examples: $99.99 or \xe2\x82\xac" "99.99 or Free or $99.99 / \xe2\x82\xac" "99.99 / \xc2\xa3" "109.99, etc.";
constexpr const char* screenshotHint = "URL to a screenshot of your plugin. This will be used as the default screenshot for your product.";

/** An item made with a width and a height keeps them as its minimum. */
juce::FlexItem sizedItem (juce::Component& component, float width, float height)
{
    // A FlexBox may shrink an item below its basis, so the minimums pin it to the given size.
    return juce::FlexItem (width, height, component).withMinWidth (width).withMinHeight (height);
}

juce::FlexBox createRow()
{
    // Rows align their items to the top and centre them along the row.
    return juce::FlexBox (juce::FlexBox::Direction::row, juce::FlexBox::Wrap::noWrap,
                          juce::FlexBox::AlignContent::center, juce::FlexBox::AlignItems::flexStart,
                          juce::FlexBox::JustifyContent::center);
}

juce::FlexBox createColumn()
{
    // Columns stack from the top and push each item to the right edge.
    return juce::FlexBox (juce::FlexBox::Direction::column, juce::FlexBox::Wrap::noWrap,
                          juce::FlexBox::AlignContent::center, juce::FlexBox::AlignItems::flexEnd,
                          juce::FlexBox::JustifyContent::flexStart);
}

juce::FlexBox addLabeledEditor (juce::Label& label, juce::TextEditor& editor)
{
    auto box = createRow();
    // The label keeps its fixed width; the editor, with flex 1, takes whatever width the row has
    // left.
    box.items.add (sizedItem (label, labelWidth, widgetHeight).withFlex (0.0f));
    box.items.add (sizedItem (editor, labelWidth, widgetHeight).withFlex (1.0f));
    return box;
}

float getLargestMinHeight (const juce::FlexBox& box)
{
    // Zero for an empty box; resized uses it as each main row's minimum height.
    float height = 0.0f;

    for (auto& item : box.items)
        height = juce::jmax (height, item.minHeight);

    return height;
}

/** True when the text names a host: a name or IPv4 address, or a bracketed IPv6 address,
    optionally followed by a port. */
bool isHostAndPort (const juce::String& text)
{
    auto host = text;
    juce::String port;

    if (host.startsWithChar ('['))
    {
        // indexOfChar gives -1 when there is no ']', so "[" and "[]" both fail the test below.
        const auto close = host.indexOfChar (']');

        if (close < 2)
            return false;

        // For "[::1]:8080", close is 4, so port becomes ":8080" and host "::1".
        port = host.substring (close + 1);
        host = host.substring (1, close);

        if (! host.containsOnly ("0123456789abcdefABCDEF:."))
            return false;

        // After the bracket only ":port" may follow, so "[::1]x" is rejected.
        if (port.isNotEmpty() && ! port.startsWithChar (':'))
            return false;

        // Drops the ':'; an empty port stays empty.
        port = port.substring (1);
    }
    else
    {
        // The last colon splits off the port: "example.com:443" gives host "example.com" and port
        // "443". An unbracketed "::1" gives host ":", which the character check then rejects.
        if (const auto colon = host.lastIndexOfChar (':'); colon >= 0)
        {
            port = host.substring (colon + 1);
            host = host.substring (0, colon);

            // A trailing colon with no port, as in "host:", is rejected.
            if (port.isEmpty())
                return false;
        }

        if (host.isEmpty())
            return false;

        for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            // Non-ASCII letters are allowed for international domain names.
            if (! (juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '.' || c > 0x7f))
                return false;
        }
    }

    // An empty port means none was given; otherwise it must be one to five decimal digits.
    return port.isEmpty() || (port.length() <= 5 && port.containsOnly ("0123456789"));
}
} // namespace

//==============================================================================
CreateProductEntryComponent::CreateProductEntryComponent (MyZarvoApiDialog& dialog, const PluginInformation& pluginToCreate,
                                                          Settings& settingsToUse, ResultCallback callback)
    : CreateProductEntryComponent (dialog, pluginToCreate, settingsToUse, std::move (callback), getRunningOperatingSystem())
{
}

// Takes the running system as a parameter; the other constructor passes
// getRunningOperatingSystem().
CreateProductEntryComponent::CreateProductEntryComponent (MyZarvoApiDialog& dialog, const PluginInformation& pluginToCreate,
                                                          Settings& settingsToUse, ResultCallback callback,
                                                          OperatingSystem systemWeRunOn)
    : apiDialog (dialog),
      plugin (pluginToCreate),
      settings (settingsToUse),
      onCreated (std::move (callback)),
      runningSystem (systemWeRunOn)
{
    // createEntry calls a copy of onCreated without testing it for the call itself, so it must be
    // set.
    jassert (onCreated != nullptr);

    const auto& description = plugin.getDescription();

    // Focus order follows the order of the addEditor and addButton calls, since each takes the
    // next focusOrder.
    addEditor (nameEditor, nameLabel, "Name", description.name);
    addEditor (categoriesEditor, categoriesLabel, "Categories", description.category);
    categoriesEditor.setTextToShowWhenEmpty (categoriesHint, hintColour);
    categoriesEditor.setTooltip (categoriesHint);

    const auto priceHint = juce::String::fromUTF8 (priceHintUtf8);
    addEditor (priceEditor, priceLabel, "Price", {});
    priceEditor.setTextToShowWhenEmpty (priceHint, hintColour);
    priceEditor.setTooltip (priceHint);

    addEditor (screenshotEditor, screenshotLabel, "Screenshot URL", {});
    screenshotEditor.setTextToShowWhenEmpty (screenshotHint, hintColour);
    screenshotEditor.setTooltip (screenshotHint);

    typeLabel.setText ("Type", juce::dontSendNotification);
    addAndMakeVisible (typeLabel);
    addButton (instrumentToggle, "Instrument");
    addButton (effectToggle, "Effect");

    // Only the plug-in's own kind is ticked and locked; the other stays free, so both may end up
    // ticked and sent.
    auto& ownKind = description.isInstrument ? instrumentToggle : effectToggle;
    ownKind.setToggleState (true, juce::dontSendNotification);
    ownKind.setEnabled (false);

    // Computed from the label's font before either heading is changed, then used for both
    // headings.
    const auto headingHeight = operatingSystemsLabel.getFont().getHeight() + 4.0f;

    operatingSystemsLabel.setText ("Operating Systems", juce::dontSendNotification);
    operatingSystemsLabel.setFont (operatingSystemsLabel.getFont().withHeight (headingHeight));
    addAndMakeVisible (operatingSystemsLabel);

    addButton (windowsToggle, "Windows");
    addButton (macToggle, "macOS");
    addButton (macArmToggle, "Apple Silicon / Universal Binary");
    // Apple Silicon stays disabled until the macOS toggle is ticked.
    macArmToggle.setEnabled (false);
    // Runs on each state change of the macOS toggle, so updateMacArmToggle rechecks the tick every
    // time.
    macToggle.onStateChange = [this] { updateMacArmToggle(); };
    addButton (linuxToggle, "Linux");

    // Must come after the handler above is set: on macOS the notification it sends is what enables
    // Apple Silicon.
    lockRunningOperatingSystem();

    pluginFormatsLabel.setText ("Plugin Formats", juce::dontSendNotification);
    pluginFormatsLabel.setFont (pluginFormatsLabel.getFont().withHeight (headingHeight));
    addAndMakeVisible (pluginFormatsLabel);

    addButton (vst3Toggle, "VST3");
    addButton (vst2Toggle, "VST2");
    addButton (audioUnitToggle, "Audio Unit");
    addButton (aaxToggle, "AAX");
    addButton (clapToggle, "CLAP");
    addButton (standaloneToggle, "Standalone");

    // Locks run before loadDefaults, which only touches enabled toggles, so saved defaults can
    // never untick a locked box.
    lockPluginFormat();

    addButtonWithAction (saveDefaultsButton, "Save Defaults", [this] { saveDefaults(); });
    addButtonWithAction (clearDefaultsButton, "Clear Defaults", [this] { clearDefaults(); });
    addButtonWithAction (createButton, "Create PDB Entry", [this] { createEntry(); });
    addButtonWithAction (cancelButton, "Cancel", [this] { closeDialog(); });

    loadDefaults();
}

CreateProductEntryComponent::~CreateProductEntryComponent() = default;

//==============================================================================
CreateProductEntryComponent::OperatingSystem CreateProductEntryComponent::getRunningOperatingSystem()
{
    // Matches each system's request name against the name of the running system; with no match it
    // asserts in debug builds and falls back to Linux.
    for (auto os : { OperatingSystem::Windows, OperatingSystem::macOS, OperatingSystem::Linux })
        if (CreateProductRequest::getName (os) == getRunningSystemName())
            return os;

    jassertfalse;
    return OperatingSystem::Linux;
}

bool CreateProductEntryComponent::isValidScreenshotUrl (const juce::String& text)
{
    // The screenshot is optional, so an empty field passes.
    if (text.isEmpty())
        return true;

    // Whitespace and control characters never belong in an address.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p == 0x7f)
            return false;

    const auto schemeEnd = text.indexOf ("://");

    // A bare host with no "://" is rejected.
    if (schemeEnd < 0)
        return false;

    const auto scheme = text.substring (0, schemeEnd);

    // Only http and https are accepted, in any letter case.
    if (! (scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https")))
        return false;

    const auto rest = text.substring (schemeEnd + 3);
    // The authority ends at the first '/', '?' or '#', whichever comes first.
    auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);

    // User info is dropped up to the last '@', so only the host and port are checked.
    if (authority.containsChar ('@'))
        authority = authority.fromLastOccurrenceOf ("@", false, false);

    return isHostAndPort (authority);
}

CreateProductRequest CreateProductEntryComponent::makeRequest() const
{
    using Format = CreateProductRequest::PluginFormatType;
    using Kind = CreateProductRequest::PluginKind;

    CreateProductRequest request;
    // The running system goes in os, apart from the ticked systems listed in createOSes.
    request.os = runningSystem;

    const std::pair<const juce::ToggleButton*, OperatingSystem> systems[] {
        { &windowsToggle, OperatingSystem::Windows },
        { &macToggle, OperatingSystem::macOS },
        { &linuxToggle, OperatingSystem::Linux } };

    for (const auto& [toggle, system] : systems)
        if (toggle->getToggleState())
            request.createOSes.push_back (system);

    // Sent only while the toggle is enabled, that is, while macOS is ticked.
    if (macArmToggle.isEnabled() && macArmToggle.getToggleState())
        request.createOptions.push_back (CreateProductRequest::BuildOption::MacArm);

    const std::pair<const juce::ToggleButton*, Format> formats[] {
        { &vst3Toggle, Format::VST3 },
        { &vst2Toggle, Format::VST2 },
        { &audioUnitToggle, Format::AudioUnit },
        { &clapToggle, Format::CLAP },
        { &aaxToggle, Format::AAX },
        { &standaloneToggle, Format::Standalone } };

    // Formats are pushed in this table's order, which differs from the on-screen order of AAX and
    // CLAP.
    for (const auto& [toggle, format] : formats)
        if (toggle->getToggleState())
            request.createFormats.push_back (format);

    // Both kinds are pushed when both are ticked.
    if (instrumentToggle.getToggleState())
        request.createTypes.push_back (Kind::Instrument);

    if (effectToggle.getToggleState())
        request.createTypes.push_back (Kind::Effect);

    const auto& description = plugin.getDescription();

    CreateProductRequest::Product product;
    product.uid = description.uniqueId;
    product.name = nameEditor.getText();
    product.brand = description.manufacturerName;
    product.version = description.version;
    product.format = description.pluginFormatName;
    product.filename = description.fileOrIdentifier;
    // The product's single type follows the instrument toggle alone, even when both kinds are
    // ticked.
    product.type = instrumentToggle.getToggleState() ? "instrument" : "effect";
    product.category = categoriesEditor.getText();
    product.price = priceEditor.getText();
    product.image = screenshotEditor.getText();
    // Each request carries exactly one product; createEntry reads it back with front().
    request.products.push_back (std::move (product));

    return request;
}

//==============================================================================
void CreateProductEntryComponent::paint (juce::Graphics& g)
{
    // Colours come from the default LookAndFeel, not from this component's own.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (lookAndFeel.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (getLocalBounds(), 1);
}

void CreateProductEntryComponent::resized()
{
    auto bounds = getLocalBounds().reduced ((int) margin);
    const auto width = (float) bounds.getWidth();

    auto nameBox = addLabeledEditor (nameLabel, nameEditor);
    auto categoriesBox = addLabeledEditor (categoriesLabel, categoriesEditor);
    auto priceBox = addLabeledEditor (priceLabel, priceEditor);
    auto screenshotBox = addLabeledEditor (screenshotLabel, screenshotEditor);

    auto typeBox = createRow();
    typeBox.items.add (sizedItem (typeLabel, labelWidth, widgetHeight).withFlex (0.0f));
    typeBox.items.add (sizedItem (instrumentToggle, kindWidth, widgetHeight).withFlex (0.0f));
    typeBox.items.add (sizedItem (effectToggle, kindWidth, widgetHeight).withFlex (0.0f));
    // The trailing spacer soaks up the free width, keeping the kind toggles next to their label.
    typeBox.items.add (juce::FlexItem().withFlex (1.0f));

    auto operatingSystemsBox = createColumn();
    operatingSystemsBox.items.add (sizedItem (operatingSystemsLabel, columnWidth, widgetHeight));
    operatingSystemsBox.items.add (sizedItem (windowsToggle, columnWidth, widgetHeight));
    operatingSystemsBox.items.add (sizedItem (macToggle, columnWidth, widgetHeight));
    // Indented under macOS, which it belongs to.
    operatingSystemsBox.items.add (sizedItem (macArmToggle, columnWidth - 20.0f, widgetHeight)
                                       .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.0f, 20.0f)));
    operatingSystemsBox.items.add (sizedItem (linuxToggle, columnWidth, widgetHeight));

    auto pluginFormatsBox = createColumn();
    pluginFormatsBox.items.add (sizedItem (pluginFormatsLabel, columnWidth, widgetHeight));

    for (auto* toggle : { &vst3Toggle, &vst2Toggle, &audioUnitToggle, &aaxToggle, &clapToggle, &standaloneToggle })
        pluginFormatsBox.items.add (sizedItem (*toggle, columnWidth, widgetHeight));

    auto columnsBox = createRow();
    columnsBox.alignContent = juce::FlexBox::AlignContent::flexStart;
    columnsBox.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    // Column heights are widgetHeight times the item count: the systems column has 5 items, giving
    // 200, and the formats column 7, giving 280.
    columnsBox.items.add (juce::FlexItem (operatingSystemsBox).withWidth (columnWidth)
                              .withMinHeight (widgetHeight * (float) operatingSystemsBox.items.size())
                              .withFlex (0.0f, 0.0f));
    columnsBox.items.add (juce::FlexItem (pluginFormatsBox).withWidth (columnWidth)
                              .withMinHeight (widgetHeight * (float) pluginFormatsBox.items.size())
                              .withFlex (0.0f, 0.0f));

    auto mainBox = createColumn();

    // Every row spans the full width; its height is its tallest minimum, which is 280 for the
    // columns row, with margin below each row.
    for (auto* box : { &nameBox, &categoriesBox, &priceBox, &screenshotBox, &typeBox, &columnsBox })
        mainBox.items.add (juce::FlexItem (*box).withMinWidth (width)
                               .withMinHeight (getLargestMinHeight (*box))
                               .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, margin, 0.0f)));

    auto buttonBox = createRow();
    buttonBox.alignItems = juce::FlexBox::AlignItems::center;

    const auto addLayoutButton = [&buttonBox] (juce::Button& button)
    {
        // Buttons want 150 pixels but may shrink to 120 when the row is narrow.
        buttonBox.items.add (juce::FlexItem (button).withMinWidth (labelWidth).withMinHeight (widgetHeight)
                                 .withWidth (buttonWidth).withFlex (0.0f, 1.0f).withMargin (margin));
    };

    // Two half-flex spacers centre the buttons; the fixed 40-pixel gap between them separates the
    // defaults pair from the create and cancel pair.
    buttonBox.items.add (juce::FlexItem().withFlex (0.5f, 1.0f).withMinHeight (widgetHeight));
    addLayoutButton (saveDefaultsButton);
    addLayoutButton (clearDefaultsButton);
    buttonBox.items.add (juce::FlexItem().withWidth (widgetHeight).withMinWidth (widgetHeight)
                             .withMinHeight (widgetHeight).withFlex (0.0f));
    addLayoutButton (createButton);
    addLayoutButton (cancelButton);
    buttonBox.items.add (juce::FlexItem().withFlex (0.5f, 1.0f).withMinHeight (widgetHeight));

    // The button row is taken from the bottom first, so the main column gets only what remains.
    buttonBox.performLayout (bounds.removeFromBottom (buttonBoxHeight));
    mainBox.performLayout (bounds);
}

//==============================================================================
void CreateProductEntryComponent::addEditor (juce::TextEditor& editor, juce::Label& label,
                                             const juce::String& labelText, const juce::String& initialText)
{
    editor.setJustification (juce::Justification::centredLeft);
    editor.setText (initialText, false);
    // Escape in an editor closes the dialog, Return is the dialog's too.
    editor.setEscapeAndReturnKeysConsumed (false);
    editor.setHasFocusOutline (true);
    // Editors and buttons share one counter, so tab order matches construction order.
    editor.setExplicitFocusOrder (focusOrder++);
    addAndMakeVisible (editor);

    label.setText (labelText, juce::dontSendNotification);
    addAndMakeVisible (label);
}

void CreateProductEntryComponent::addButton (juce::Button& button, const juce::String& text)
{
    button.setButtonText (text);
    // Toggles do not take focus by default; this lets them be reached with the keyboard.
    button.setWantsKeyboardFocus (true);
    button.setHasFocusOutline (true);
    button.setExplicitFocusOrder (focusOrder++);
    addAndMakeVisible (button);
}

void CreateProductEntryComponent::addButtonWithAction (juce::Button& button, const juce::String& text, std::function<void()> action)
{
    addButton (button, text);
    // Replaces any earlier onClick on the button.
    button.onClick = std::move (action);
}

void CreateProductEntryComponent::lockRunningOperatingSystem()
{
    // Each case ticks the running system and disables it, so it cannot be unticked or overwritten
    // by defaults.
    switch (runningSystem)
    {
        case OperatingSystem::Windows:
            windowsToggle.setToggleState (true, juce::dontSendNotification);
            windowsToggle.setEnabled (false);
            break;

        case OperatingSystem::macOS:
            // With a notification, so that Apple Silicon becomes available.
            macToggle.setToggleState (true, juce::sendNotification);
            // Disabled after the tick, so Apple Silicon has already been enabled by the
            // notification.
            macToggle.setEnabled (false);
            break;

        case OperatingSystem::Linux:
            linuxToggle.setToggleState (true, juce::dontSendNotification);
            linuxToggle.setEnabled (false);
            break;
    }
}

void CreateProductEntryComponent::lockPluginFormat()
{
    const auto formatName = plugin.getDescription().pluginFormatName;

    // "VST3" before "VST": the first name the format name contains wins.
    const std::pair<const char*, juce::ToggleButton*> formats[] {
        { "VST3", &vst3Toggle },
        { "VST", &vst2Toggle },
        { "AudioUnit", &audioUnitToggle },
        { "CLAP", &clapToggle },
        { "AAX", &aaxToggle },
        { "Standalone", &standaloneToggle } };

    // The first table name contained in the format name wins and the rest are skipped; with no
    // match, every format toggle stays free.
    for (const auto& [name, toggle] : formats)
    {
        if (formatName.contains (name))
        {
            toggle->setToggleState (true, juce::dontSendNotification);
            toggle->setEnabled (false);
            return;
        }
    }
}

void CreateProductEntryComponent::updateMacArmToggle()
{
    if (macToggle.getToggleState())
    {
        macArmToggle.setEnabled (true);
        return;
    }

    // Unticked as well as disabled, so no hidden tick is saved as a default.
    macArmToggle.setToggleState (false, juce::dontSendNotification);
    macArmToggle.setEnabled (false);
}

//==============================================================================
void CreateProductEntryComponent::saveDefaults()
{
    using System = CreateProductEntryDefaults::OperatingSystem;
    using Format = CreateProductEntryDefaults::Format;

    // Every toggle's state is saved, the locked ones included.
    CreateProductEntryDefaults defaults;
    defaults[System::windows] = windowsToggle.getToggleState();
    defaults[System::mac] = macToggle.getToggleState();
    defaults[System::macArm] = macArmToggle.getToggleState();
    defaults[System::linux] = linuxToggle.getToggleState();
    defaults[Format::vst3] = vst3Toggle.getToggleState();
    defaults[Format::vst] = vst2Toggle.getToggleState();
    defaults[Format::au] = audioUnitToggle.getToggleState();
    defaults[Format::clap] = clapToggle.getToggleState();
    defaults[Format::aax] = aaxToggle.getToggleState();
    defaults[Format::standalone] = standaloneToggle.getToggleState();

    // Storing the defaults makes Clear available straight away.
    settings.setCreateEntryDefaultsXml (*defaults.toXml());
    clearDefaultsButton.setEnabled (true);
}

void CreateProductEntryComponent::clearDefaults()
{
    settings.removeCreateEntryDefaults();
    clearDefaultsButton.setEnabled (false);
}

void CreateProductEntryComponent::loadDefaults()
{
    using System = CreateProductEntryDefaults::OperatingSystem;
    using Format = CreateProductEntryDefaults::Format;

    CreateProductEntryDefaults defaults;
    const auto xml = settings.getCreateEntryDefaultsXml();

    // A missing or unreadable entry leaves every toggle as the locks left it and disables Clear.
    if (xml == nullptr || ! defaults.fromXml (*xml))
    {
        clearDefaultsButton.setEnabled (false);
        return;
    }

    clearDefaultsButton.setEnabled (true);

    const auto apply = [] (juce::ToggleButton& toggle, const std::optional<bool>& tick, juce::NotificationType notification)
    {
        // An absent entry, or a toggle locked by the constructor, is left as it is.
        if (tick.has_value() && toggle.isEnabled())
            toggle.setToggleState (*tick, notification);
    };

    apply (windowsToggle, defaults[System::windows], juce::dontSendNotification);
    // With a notification, so that Apple Silicon is available before its own tick is read.
    apply (macToggle, defaults[System::mac], juce::sendNotification);
    // Applied after macOS so that the enabled check sees the state the macOS tick has just set.
    apply (macArmToggle, defaults[System::macArm], juce::dontSendNotification);
    apply (linuxToggle, defaults[System::linux], juce::dontSendNotification);

    apply (vst3Toggle, defaults[Format::vst3], juce::dontSendNotification);
    apply (vst2Toggle, defaults[Format::vst], juce::dontSendNotification);
    apply (audioUnitToggle, defaults[Format::au], juce::dontSendNotification);
    apply (clapToggle, defaults[Format::clap], juce::dontSendNotification);
    apply (aaxToggle, defaults[Format::aax], juce::dontSendNotification);
    apply (standaloneToggle, defaults[Format::standalone], juce::dontSendNotification);
}

//==============================================================================
void CreateProductEntryComponent::createEntry()
{
    // The request is built from the widgets before the URL check, which only reads the screenshot
    // field.
    const auto request = makeRequest();

    if (! isValidScreenshotUrl (screenshotEditor.getText()))
    {
        Dialogs::showErrorMessage ("Screenshot URL is not valid");
        return;
    }

    // Used to tell whether the form still exists after the progress window's modal loop has
    // returned.
    juce::Component::SafePointer<CreateProductEntryComponent> self { this };
    const auto result = apiDialog.createProductEntry (request);

    // The progress window's modal loop may have closed the form's window; a cancelled
    // call is the user's own choice and needs no message.
    if (self == nullptr || result.wasCancelled())
        return;

    // A failed call shows its message and creates nothing.
    if (result.hasError())
    {
        Dialogs::showErrorMessage (result.getErrorMessage());
        return;
    }

    const auto& response = result.getValue();
    const auto productName = request.products.front().name;
    bool created = false;

    // Each result is either an error string, which is shown, or a made entry, which shows a
    // success message with the product's name.
    for (const auto& item : response.results)
    {
        if (const auto* error = std::get_if<juce::String> (&item))
        {
            Dialogs::showErrorMessage (*error);
            continue;
        }

        Dialogs::showInfoMessage ("Success", productName);
        created = true;
    }

    // Without a single success the form stays open and the owner is not told.
    if (! created)
        return;

    // The owner hears of the call once, with every entry it made. A copy of the callback,
    // since the owner may delete this form from inside it.
    if (const auto callback = onCreated)
        callback (response);

    // Checked again, since the owner's callback may have deleted the form.
    if (self != nullptr)
        closeDialog();
}

void CreateProductEntryComponent::closeDialog()
{
    // Closes the form as its window's close button would; outside a DialogWindow nothing happens.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->closeButtonPressed();
}

} // namespace zarvo
