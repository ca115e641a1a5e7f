#pragma once

#include "support/TemporaryFolder.h"

#include "zarvo/data/Settings.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/entryform/CreateProductEntryComponent.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo::test
{

/** The form's child that shows `text`: a button by its text, a label by its text, an
    editor by the text of the label beside it. */
juce::ToggleButton& findToggle (juce::Component& form, const juce::String& text);
juce::TextButton& findTextButton (juce::Component& form, const juce::String& text);
juce::TextEditor& findEditor (juce::Component& form, const juce::String& labelText);
juce::Label& findLabel (juce::Component& form, const juce::String& text);

/** Clicks a toggle as the user does; the toggle must be enabled. */
void click (juce::ToggleButton& toggle);

/** The texts of the form's ticked toggles, in the form's order, joined by ",". */
juce::String tickedToggles (juce::Component& form);

/** The texts of the form's disabled toggles, in the form's order, joined by ",". */
juce::String lockedToggles (juce::Component& form);

/** A one-line summary of a request's lists and product type. */
juce::String describe (const CreateProductRequest& request);

/** A description as the scanners make it. */
juce::PluginDescription makeDescription (const juce::String& formatName, bool isInstrument);

/** Settings in a temporary folder. */
struct TemporarySettings
{
    TemporaryFolder folder;
    juce::PropertiesFile file { StoredInformation::getPropertiesFileOptions (folder.getFolder()) };
    Settings settings { file };
};

} // namespace zarvo::test
