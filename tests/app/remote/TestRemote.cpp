/*
 * Answers test commands that arrive as files in a watched folder, and keeps a short log of mouse
 * events. The constructor registers a global mouse listener and starts a poll timer. Each tick
 * hands every *.command file to handle, which reads, parses and deletes the file and then asks
 * answerCommand for the reply. answerCommand serves mouse from the recorded events and the
 * XButtonLog member, and passes every other command to the static answer, which knows tree and
 * ping.
 */
#include "TestRemote.h"

#include "ComponentTree.h"

namespace zarvo::test
{

namespace
{
// Builds the reply for a refused command: ok is false and error holds the reason.
juce::var failure (const juce::String& error)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("ok", false);
    object->setProperty ("error", error);
    return juce::var (object.release());
}

// Larger command files are not read; the command then stays void, so they are still answered, with
// a failure.
constexpr juce::int64 maxCommandBytes = 64 * 1024;
} // namespace

TestRemote::TestRemote (juce::File folderToWatch)
    : folder (std::move (folderToWatch))
{
    folder.createDirectory();
    // The listener is global, so events on any component of the desktop are recorded, not only
    // those of one window; the destructor removes it.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    startTimer (pollIntervalMs);
}

TestRemote::~TestRemote()
{
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void TestRemote::mouseDown (const juce::MouseEvent& event)  { record ("down", event); }
void TestRemote::mouseUp (const juce::MouseEvent& event)    { record ("up", event); }
void TestRemote::mouseEnter (const juce::MouseEvent& event) { record ("enter", event); }
void TestRemote::mouseExit (const juce::MouseEvent& event)  { record ("exit", event); }

void TestRemote::record (const juce::String& what, const juce::MouseEvent& event)
{
    mouseEvents.add (what + " " + event.getScreenPosition().toString() + " "
                     + (event.eventComponent != nullptr ? ComponentTree::getTypeName (*event.eventComponent) : juce::String ("none"))
                     + " at " + juce::String (juce::Time::getMillisecondCounterHiRes(), 1) + " ms");

    // Keeps only the last 40 entries by dropping the oldest.
    if (mouseEvents.size() > 40)
        mouseEvents.remove (0);
}

std::unique_ptr<TestRemote> TestRemote::createFromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable (folderVariable, {});

    // An unset variable gives an empty path, which is not absolute, so the program then runs
    // without a remote.
    if (! juce::File::isAbsolutePath (path))
        return {};

    return std::make_unique<TestRemote> (juce::File (path));
}

juce::var TestRemote::answerCommand (const juce::var& command) const
{
    // Only mouse needs the instance's recorded events, so it is answered here; everything else
    // goes to the static answer.
    if (command.getProperty ("command", {}).toString() != "mouse")
        return answer (command);

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("ok", true);
    juce::Array<juce::var> events;

    for (const auto& event : mouseEvents)
        events.add (event);

    object->setProperty ("mouseEvents", events);

    juce::Array<juce::var> read;

    for (const auto& event : xButtons.getEvents())
        read.add (event);

    object->setProperty ("xButtons", read);
    object->setProperty ("xQueue", xButtons.describeQueue());
    return juce::var (object.release());
}

juce::var TestRemote::answer (const juce::var& command)
{
    const auto name = command.getProperty ("command", {}).toString();

    juce::var result;

    if (name == "tree")
        result = ComponentTree::describeDesktop();
    else if (name == "ping")
        result = juce::var (new juce::DynamicObject());
    else
        return failure ("unknown command: " + name.quoted());

    // Both branches that reach this line leave an object in result, so it has a dynamic object to
    // mark.
    result.getDynamicObject()->setProperty ("ok", true);
    return result;
}

void TestRemote::timerCallback()
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.command", juce::File::findFiles))
        handle (entry.getFile());
}

void TestRemote::handle (const juce::File& commandFile)
{
    juce::var command;

    if (commandFile.getSize() <= maxCommandBytes)
    {
        const auto text = commandFile.loadFileAsString();

        if (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
            command = juce::JSON::parse (text);
    }

    // The file is deleted whether or not it parsed, so a bad command is answered once rather than
    // on every tick.
    commandFile.deleteFile();

    const auto result = command.isObject() ? answerCommand (command) : failure ("a command is a JSON object");
    const auto answerFile = commandFile.withFileExtension ("answer");
    const auto partFile = commandFile.withFileExtension ("part");

    // Writing beside the answer and renaming makes it appear whole; if the write fails, no answer
    // file appears.
    if (partFile.replaceWithText (juce::JSON::toString (result, true)))
        partFile.moveFileTo (answerFile);
}

} // namespace zarvo::test
