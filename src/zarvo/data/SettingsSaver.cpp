#include "zarvo/data/SettingsSaver.h"

#include "zarvo/data/Settings.h"
#include "zarvo/data/UserFileWriter.h"

#include <utility>

namespace zarvo
{

namespace
{
/** The property set keeps a value's text until the value is set again, and a copy shares
    that text: the same text object means no change since the copy, without comparing
    megabytes of list. A value set back to its old text counts as changed, which only costs
    one more save. */
bool hasTheSameTexts (const juce::StringArray& a, const juce::StringArray& b)
{
    if (a.size() != b.size())
        return false;

    for (int i = 0; i < a.size(); ++i)
        if (a[i].getCharPointer().getAddress() != b[i].getCharPointer().getAddress())
            return false;

    return true;
}

bool isUnchanged (const juce::StringPairArray& copy, const juce::StringPairArray& current)
{
    return hasTheSameTexts (copy.getAllKeys(), current.getAllKeys())
        && hasTheSameTexts (copy.getAllValues(), current.getAllValues());
}
} // namespace

SettingsSaver::SettingsSaver (juce::PropertiesFile& propertiesFile, int millisecondsBeforeSaving, Writer writeValues,
                              Snapshot takeSnapshotOfDeferredValues, const juce::File& settingsFile, FolderCheck checkFolder)
    : juce::Thread ("SettingsSaver"),
      properties (propertiesFile),
      file (settingsFile != juce::File() ? settingsFile : propertiesFile.getFile()),
      delayMs (millisecondsBeforeSaving),
      writer (std::move (writeValues)),
      snapshot (std::move (takeSnapshotOfDeferredValues)),
      folderCheck (std::move (checkFolder))
{
    properties.addChangeListener (this);
    startThread();
}

SettingsSaver::~SettingsSaver()
{
    properties.removeChangeListener (this);
    stopTimer();
    stopThread (-1);

    // The end: there is nobody left to tell.
    if (const auto result = saveNow(); result.failed())
        juce::Logger::writeToLog ("SettingsSaver: the settings are not saved: " + result.getErrorMessage());
}

void SettingsSaver::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Every change restarts the delay, as JUCE's own does.
    if (source == &properties && properties.needsToBeSaved())
        startTimer (delayMs);
}

void SettingsSaver::deferredValuesChanged()
{
    jassert (snapshot != nullptr);
    ++deferredChanges;
    startTimer (delayMs);
}

void SettingsSaver::timerCallback()
{
    saveInBackground();
}

void SettingsSaver::saveInBackground()
{
    stopTimer();
    takeSnapshot();
    notify();
}

void SettingsSaver::takeSnapshot()
{
    if (snapshot == nullptr || deferredChangesInSnapshot == deferredChanges)
        return;

    auto maker = snapshot();
    deferredChangesInSnapshot = deferredChanges;

    const std::scoped_lock lock (pendingTextsLock);
    pendingTexts = std::move (maker);
}

void SettingsSaver::applyPendingTexts()
{
    TextMaker maker;

    {
        const std::scoped_lock lock (pendingTextsLock);
        maker = std::exchange (pendingTexts, nullptr);
    }

    if (maker == nullptr)
        return;

    const auto texts = maker();

    // Set without a change message: nobody but the file waits for this text, and a message
    // would only start the delay again.
    const juce::ScopedLock sl (properties.getLock());
    auto& values = properties.getAllProperties();

    for (int i = 0; i < texts.size(); ++i)
        values.set (texts.getAllKeys()[i], texts.getAllValues()[i]);

    properties.setNeedsToBeSaved (true);
}

juce::Result SettingsSaver::saveNow()
{
    stopTimer();
    takeSnapshot();
    return save();
}

bool SettingsSaver::saveIfNeeded()
{
    if (const auto result = saveNow(); result.failed())
    {
        reportFailure (result.getErrorMessage(), Told::always);
        return false;
    }

    return ! properties.needsToBeSaved();
}

void SettingsSaver::run()
{
    while (! threadShouldExit())
    {
        wait (-1);

        if (threadShouldExit())
            return;

        // A failed save leaves the values unsaved: the next change or the quit tries again.
        if (const auto result = save(); result.failed())
            reportFailure (result.getErrorMessage(), Told::once);
    }
}

void SettingsSaver::reportFailure (const juce::String& error, Told told)
{
    juce::Logger::writeToLog ("SettingsSaver: the settings are not saved: " + error);

    // A delayed save's failure is told once until a save succeeds again: every later try for
    // the same reason would only say the same, and the user knows that the settings wait in
    // memory. Another reason (the disk full, then the folder taken by another program) is news.
    {
        const std::scoped_lock lock (failureToldLock);

        if (told == Told::once && error == failureTold)
            return;

        failureTold = error;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (onFailure != nullptr)
            onFailure (error);

        return;
    }

    juce::MessageManager::callAsync ([saver = juce::WeakReference<SettingsSaver> (this), error]
    {
        if (saver != nullptr && saver->onFailure != nullptr)
            saver->onFailure (error);
    });
}

juce::Result SettingsSaver::save()
{
    const juce::ScopedLock saving (saveLock);

    // Before the copy: the texts are part of what this save writes. If the save fails they
    // stay in the property set, unsaved, for the next one.
    applyPendingTexts();

    juce::StringPairArray values;

    {
        const juce::ScopedLock sl (properties.getLock());

        if (! properties.needsToBeSaved())
            return juce::Result::ok();

        values = properties.getAllProperties();
    }

    if (file == juce::File())
        return juce::Result::fail ("the settings have no file");

    // A folder removed while the program runs is made again, as the program makes it; nothing
    // else on the way is made, so that a link leads where it led for the system (a folder that a
    // link names and that is gone is a failure to tell).
    if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
        if (const auto made = UserFileWriter::makePrivateFolder (folder); made.failed())
            return made;

    if (folderCheck != nullptr)
        if (const auto checked = folderCheck(); checked.failed())
            return checked;

    UserFileWriter out (file);

    if (const auto written = writer (values, out); written.failed())
        return written;

    // The slow part (the sync) before the lock, which the message thread may be waiting for.
    if (const auto finished = out.finishWriting(); finished.failed())
        return finished;

    const juce::ScopedLock sl (properties.getLock());

    // Newer values restarted the delay, or JUCE's own save already wrote them: either way these
    // are not the ones to keep.
    if (! isUnchanged (values, properties.getAllProperties()))
        return juce::Result::ok();

    if (const auto committed = out.commit(); committed.failed())
        return committed;

    {
        const std::scoped_lock lock (failureToldLock);
        failureTold = {};
    }

    properties.setNeedsToBeSaved (false);
    return juce::Result::ok();
}

juce::Result SettingsSaver::writeXml (const juce::StringPairArray& values, juce::OutputStream& out,
                                     const KnownXml& isKnownXml)
{
    // The steps of juce::PropertiesFile::saveAsXml, one value at a time, so that a known XML
    // value goes out as its text: parsing a large plug-in list again only to write it is what
    // made JUCE's save slow. Layout between the elements is whitespace that readers skip.
    constexpr auto newLine = "\r\n";
    const auto format = juce::XmlElement::TextFormat().withoutHeader();

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << newLine << newLine << "<PROPERTIES>" << newLine;

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& key = values.getAllKeys()[i];
        const auto& value = values.getAllValues()[i];

        juce::XmlElement e ("VALUE");
        e.setAttribute ("name", key);

        if (isKnownXml != nullptr && isKnownXml (key, value))
        {
            // The start tag with JUCE's escaping of the name.
            const auto empty = e.toString (format.singleLine());
            jassert (empty.endsWith ("/>"));
            out << "  " << empty.dropLastCharacters (2) << ">" << value << "</VALUE>" << newLine;
            continue;
        }

        // A value came from the settings file, or is one that JUCE's parser must not see.
        if (auto parsed = OutsideText::parseXml (value, Settings::fileLimits); ! parsed.failed())
            e.addChildElement (parsed.element.release());
        else
            e.setAttribute ("val", value);

        e.writeTo (out, format);
        out << newLine;
    }

    out << "</PROPERTIES>" << newLine;
    return juce::Result::ok();
}

SettingsSaver::Writer SettingsSaver::xmlWriter (KnownXml isKnownXml)
{
    return [isKnownXml = std::move (isKnownXml)] (const juce::StringPairArray& values, juce::OutputStream& out)
    {
        return writeXml (values, out, isKnownXml);
    };
}

} // namespace zarvo
