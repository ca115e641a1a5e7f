#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace zarvo
{

/** Saves a properties file some time after its last change, off the message thread.

    JUCE's own delayed save runs on the message thread and parses every value as XML to embed
    it, which takes most of a second with a large plug-in list in the settings. The saver
    takes over that delay: the file's own delay must be switched off (a negative
    `millisecondsBeforeSaving`), and its option not to save is not looked at. Its thread takes a copy of the values under the property
    set's lock, writes them into a temporary file and, again under the lock, moves that file
    over the settings file only when the values are still the ones it copied; a newer change
    has restarted the delay, and a newer save of JUCE's must not be overwritten by older
    values. The file is never left half written: the old one stays until the new one is whole.

    Message thread, except for the saver's own thread. */
class SettingsSaver final : private juce::Thread,
                            private juce::Timer,
                            private juce::ChangeListener
{
public:
    /** Writes the values in the layout of the settings file. */
    using Writer = std::function<juce::Result (const juce::StringPairArray& values, juce::OutputStream& out)>;

    /** The properties file must outlive the saver. Starts the saver's thread. */
    SettingsSaver (juce::PropertiesFile& properties, int millisecondsBeforeSaving, Writer writer = xmlWriter ({}));

    /** Waits for a save under way, then writes what is still unsaved. */
    ~SettingsSaver() override;

    /** Writes unsaved changes now, on this thread, after waiting for a save under way; true when
        nothing is left unsaved. The save at quit. */
    bool saveIfNeeded();

    /** Hands a save of the unsaved changes to the saver's thread at once; what the delay does
        when it runs out. */
    void saveInBackground();

    /** True for a value that is known to be one XML element in the single-line form without a
        header that JUCE's elements write (JUCE's reader turns an embedded element back into
        that form). Called on the saver's thread. */
    using KnownXml = std::function<bool (const juce::String& key, const juce::String& value)>;

    /** JUCE's XML layout of a properties file, as `juce::PropertiesFile` writes it: each value
        that parses as XML is embedded as an element, any other as an attribute. A known XML
        value is embedded as the text it is, without parsing it again. */
    static juce::Result writeXml (const juce::StringPairArray& values, juce::OutputStream& out,
                                  const KnownXml& isKnownXml = {});

    /** writeXml with these known XML values. */
    static Writer xmlWriter (KnownXml isKnownXml);

private:
    void run() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Any thread: writes the values unsaved at the call, one save at a time. */
    juce::Result save();

    juce::PropertiesFile& properties;
    const int delayMs;
    const Writer writer;

    /** One save at a time, so that a save at quit never overtakes one under way. */
    juce::CriticalSection saveLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsSaver)
};

} // namespace zarvo
