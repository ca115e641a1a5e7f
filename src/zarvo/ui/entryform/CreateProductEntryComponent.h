#pragma once

#include "zarvo/data/PluginInformation.h"
#include "zarvo/data/Settings.h"
#include "zarvo/web/CreateProductRequest.h"
#include "zarvo/web/CreateProductResponse.h"
#include "zarvo/ui/dialogs/MyZarvoApiDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zarvo
{

/** The form with which a developer asks the Product Database for a new entry for one of
    his plug-ins: filled in from the plug-in's description, with the plug-in's own kind and
    format and the running operating system ticked and locked.

    It is the content of a `juce::DialogWindow` (740 x 680 by its owner); "Cancel" and a
    successful entry close that window as its close button does.
*/
class CreateProductEntryComponent final : public juce::Component
{
public:
    using ResultCallback = std::function<void (const CreateProductResponse&)>;
    using OperatingSystem = CreateProductRequest::OperatingSystem;

    /** `onCreated` is called once per successful create call, with the whole answer. */
    CreateProductEntryComponent (MyZarvoApiDialog& apiDialog, const PluginInformation& plugin,
                                 Settings& settings, ResultCallback onCreated);

    /** As above, for a form that locks and sends `runningSystem` as the system it runs on. */
    CreateProductEntryComponent (MyZarvoApiDialog& apiDialog, const PluginInformation& plugin,
                                 Settings& settings, ResultCallback onCreated, OperatingSystem runningSystem);

    ~CreateProductEntryComponent() override;

    /** The system this program runs on, as the create call names it. */
    static OperatingSystem getRunningOperatingSystem();

    /** True for an empty text and for an absolute http or https address with a host. */
    static bool isValidScreenshotUrl (const juce::String& text);

    /** The request that "Create PDB Entry" sends for what the form shows now. */
    CreateProductRequest makeRequest() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "Create PDB Entry": checks the screenshot address, sends the request behind the
        API task window and reports the answer in message boxes.
    */
    void createEntry();

    /** "Save Defaults": stores the ticks of the operating systems and formats. */
    void saveDefaults();

    /** "Clear Defaults": forgets the stored ticks. */
    void clearDefaults();

    /** Applies the stored ticks to the boxes that are not locked. */
    void loadDefaults();

private:
    void addEditor (juce::TextEditor& editor, juce::Label& label, const juce::String& labelText, const juce::String& initialText);
    void addButton (juce::Button& button, const juce::String& text);
    void addButtonWithAction (juce::Button& button, const juce::String& text, std::function<void()> action);
    void lockRunningOperatingSystem();
    void lockPluginFormat();
    void updateMacArmToggle();
    void closeDialog();

    MyZarvoApiDialog& apiDialog;
    const PluginInformation plugin;
    Settings& settings;
    const ResultCallback onCreated;
    const OperatingSystem runningSystem;
    int focusOrder = 0;

    juce::Label nameLabel;
    juce::TextEditor nameEditor;
    juce::Label typeLabel;
    juce::ToggleButton instrumentToggle, effectToggle;
    juce::Label categoriesLabel;
    juce::TextEditor categoriesEditor;
    juce::Label priceLabel;
    juce::TextEditor priceEditor;
    juce::Label operatingSystemsLabel;
    juce::ToggleButton windowsToggle, macToggle, macArmToggle, linuxToggle;
    juce::Label pluginFormatsLabel;
    juce::ToggleButton vst2Toggle, vst3Toggle, audioUnitToggle, clapToggle, aaxToggle, standaloneToggle;
    juce::TextButton saveDefaultsButton, clearDefaultsButton;
    juce::TextEditor screenshotEditor;
    juce::Label screenshotLabel;
    juce::TextButton createButton, cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateProductEntryComponent)
};

} // namespace zarvo
