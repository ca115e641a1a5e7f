/*
 * Helpers that let form tests find a form's direct children by the text they show, work a toggle
 * as a user would, and read back which toggles are ticked or disabled. They also give a one-line
 * text of a product request and a ready-made plug-in description. Every lookup scans only the
 * form's direct children, in child order. It throws std::runtime_error when nothing matches, so a
 * missing control fails the test with the text that was asked for.
 */
#include "FormTestHelpers.h"

namespace zarvo::test
{

namespace
{
// Returns the first direct child, in child order, that is a Type and passes the predicate;
// grandchildren are never searched, and nullptr means no match.
template <typename Type, typename Predicate>
Type* findChild (juce::Component& parent, Predicate&& matches)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && matches (*typed))
            return typed;

    return nullptr;
}

// Turns a failed lookup into an exception naming the text sought, so callers always get a
// reference and never test for null.
template <typename Type>
Type& require (Type* found, const juce::String& text)
{
    if (found == nullptr)
        throw std::runtime_error (("no control \"" + text + "\" in the form").toStdString());

    return *found;
}
} // namespace

juce::ToggleButton& findToggle (juce::Component& form, const juce::String& text)
{
    return require (findChild<juce::ToggleButton> (form, [&] (auto& b) { return b.getButtonText() == text; }), text);
}

juce::TextButton& findTextButton (juce::Component& form, const juce::String& text)
{
    return require (findChild<juce::TextButton> (form, [&] (auto& b) { return b.getButtonText() == text; }), text);
}

juce::Label& findLabel (juce::Component& form, const juce::String& text)
{
    return require (findChild<juce::Label> (form, [&] (auto& l) { return l.getText() == text; }), text);
}

juce::TextEditor& findEditor (juce::Component& form, const juce::String& labelText)
{
    // Each editor is added just before its label.
    const auto index = form.getIndexOfChildComponent (&findLabel (form, labelText));
    // If the label is the form's first child, index - 1 is -1, for which getChildComponent gives
    // nullptr, so require throws; it also throws when the child before the label is not a
    // TextEditor.
    return require (dynamic_cast<juce::TextEditor*> (form.getChildComponent (index - 1)), labelText);
}

void click (juce::ToggleButton& toggle)
{
    // A user cannot click a disabled toggle, so clicking one here throws rather than changing its
    // state.
    if (! toggle.isEnabled())
        throw std::runtime_error (("a locked box was clicked: " + toggle.getButtonText()).toStdString());

    // Flips the state with sendNotification, so the toggle's listeners hear the change as they
    // would from a real click.
    toggle.setToggleState (! toggle.getToggleState(), juce::sendNotification);
}

// Collects, in child order, the texts of the direct-child toggles that select accepts, joined by a
// bare comma; with none it gives an empty string.
static juce::String joinToggles (juce::Component& form, const std::function<bool (juce::ToggleButton&)>& select)
{
    juce::StringArray texts;

    for (auto* child : form.getChildren())
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child); toggle != nullptr && select (*toggle))
            texts.add (toggle->getButtonText());

    return texts.joinIntoString (",");
}

juce::String tickedToggles (juce::Component& form)
{
    return joinToggles (form, [] (auto& t) { return t.getToggleState(); });
}

juce::String lockedToggles (juce::Component& form)
{
    return joinToggles (form, [] (auto& t) { return ! t.isEnabled(); });
}

juce::String describe (const CreateProductRequest& request)
{
    const auto names = [] (const auto& values)
    {
        juce::StringArray texts;

        for (auto value : values)
            texts.add (CreateProductRequest::getName (value));

        return texts.joinIntoString (",");
    };

    // The type part shows the product's type only when there is exactly one product; otherwise it
    // shows the count, e.g. "(products: 0)" for none.
    return "os=" + CreateProductRequest::getName (request.os)
         + " oses=" + names (request.createOSes)
         + " formats=" + names (request.createFormats)
         + " types=" + names (request.createTypes)
         + " options=" + names (request.createOptions)
         + " type=" + (request.products.size() == 1 ? request.products.front().type : juce::String ("(products: ") + juce::String ((int) request.products.size()) + ")");
}

juce::PluginDescription makeDescription (const juce::String& formatName, bool isInstrument)
{
    juce::PluginDescription description;
    description.name = "Alpha Verb";
    description.pluginFormatName = formatName;
    description.category = "Fx|Reverb";
    description.manufacturerName = "Alpha";
    description.version = "1.2.3";
    description.fileOrIdentifier = "/home/someone/.vst3/Alpha Verb.vst3";
    description.uniqueId = 0x0a1b2c3d;
    description.isInstrument = isInstrument;
    return description;
}

} // namespace zarvo::test
