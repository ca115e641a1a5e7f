#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <mutex>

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
    values. The file is never left half written: the old one stays until the new one is whole (see
    UserFileWriter).

    A value whose text is costly to make (the plug-in list) can be kept out of the property
    set until a save is due: its owner tells the saver of each change, and when the delay runs
    out the saver asks for a snapshot of it, which must be cheap to take, and makes its text on
    the saver's thread. That text then goes into the property set, without a change message,
    and is written with the rest. Until then the property set holds the text of the last save.

    Message thread, except for the saver's own thread. */
class SettingsSaver final : private juce::Thread,
                            private juce::Timer,
                            private juce::ChangeListener
{
public:
    /** Writes the values in the layout of the settings file. */
    using Writer = std::function<juce::Result (const juce::StringPairArray& values, juce::OutputStream& out)>;

    /** Made on the message thread from a snapshot of values kept out of the property set;
        called once, on whichever thread saves, to give their texts by key. */
    using TextMaker = std::function<juce::StringPairArray()>;

    /** Called on the message thread when a save is due after `deferredValuesChanged`: takes the
        snapshot, which must be quick, and leaves the costly work to the maker. */
    using Snapshot = std::function<TextMaker()>;

    /** Called before each write, on the thread that saves, once the settings' folder is there
        (it is made again when it was removed while the program ran): ok when the settings may
        be written into it, or why not, as a sentence for the user. The program's check that it
        still holds the folder's lock, so that one program at a time writes there. */
    using FolderCheck = std::function<juce::Result()>;

    /** The properties file must outlive the saver. Starts the saver's thread. The values are
        saved in `settingsFile`; by default in the properties file's own file. */
    SettingsSaver (juce::PropertiesFile& properties, int millisecondsBeforeSaving, Writer writer = xmlWriter ({}),
                   Snapshot snapshot = {}, const juce::File& settingsFile = {}, FolderCheck folderCheck = {});

    /** Waits for a save under way, then writes what is still unsaved; a failure is only logged. */
    ~SettingsSaver() override;

    /** Writes unsaved changes now, on this thread, after waiting for a save under way; true when
        nothing is left unsaved. The save at quit: its failure goes to `onFailure` every time,
        whatever was told before, since nothing tries again after it. Message thread. */
    bool saveIfNeeded();

    /** The values that the snapshot covers have changed: restarts the delay, as a change of the
        property set does. Their text is made only when the save is due. */
    void deferredValuesChanged();

    /** Called on the message thread with the reason when a save fails (the message names the
        file and the system's reason): for the delayed saves once for each reason until a save
        succeeds again, for `saveIfNeeded` every time; every failure is also logged. The values stay unsaved in
        memory, and the next change or the quit tries again. */
    std::function<void (const juce::String& error)> onFailure;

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

    /** Any thread: logs a failed save and tells `onFailure` of it; of a delayed save only when
        its reason is not the one last told since the last save. */
    enum class Told { once, always };
    void reportFailure (const juce::String& error, Told told);

    /** `saveIfNeeded` without telling: what is left unsaved, or the failure. */
    juce::Result saveNow();

    /** Message thread: hands a snapshot of changed deferred values to the next save. */
    void takeSnapshot();

    /** Under the save lock: puts the texts of the newest snapshot into the property set. */
    void applyPendingTexts();

    juce::PropertiesFile& properties;
    const juce::File file;
    const int delayMs;
    const Writer writer;
    const Snapshot snapshot;
    const FolderCheck folderCheck;

    /** Message thread: deferred changes told, and how many of them the last snapshot holds. */
    uint64_t deferredChanges = 0, deferredChangesInSnapshot = 0;

    /** The newest snapshot's maker, until a save takes it: a newer one replaces an older one
        that no save has taken, which holds nothing the newer does not. */
    TextMaker pendingTexts;
    std::mutex pendingTextsLock;

    /** One save at a time, so that a save at quit never overtakes one under way, and the texts
        of snapshots reach the property set in the order they were taken. */
    juce::CriticalSection saveLock;

    /** The failure last told since the last save that succeeded; empty when none. */
    juce::String failureTold;
    std::mutex failureToldLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingsSaver)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsSaver)
};

} // namespace zarvo
