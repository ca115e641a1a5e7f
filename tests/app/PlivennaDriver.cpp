/*
 * Drives the program through a shared folder and the X session: each command is written as a JSON
 * file, renamed into place, and answered by a matching answer file. Trees from the "tree" command
 * feed every find, wait and click, and the last tree that came back ok is kept so that `describe`
 * can show it after a failed wait. Clicks first wait for an enabled match with non-empty bounds,
 * then rest the pointer for `restMs` before pressing.
 */
#include "PlivennaDriver.h"

#include "PlivennaProcess.h"

namespace zarvo::test
{

PlivennaDriver::PlivennaDriver (const XSession& session, juce::File remoteFolder)
    : x (session), folder (std::move (remoteFolder))
{
}

juce::var PlivennaDriver::send (const juce::String& command, int timeoutMs) const
{
    folder.createDirectory();

    // Names run c1, c2, ... for this driver, so an answer that comes late for an abandoned command
    // never matches the next command's answer file.
    const auto name = "c" + juce::String (nextCommand++);
    const auto part = folder.getChildFile (name + ".part");
    const auto commandFile = folder.getChildFile (name + ".command");
    const auto answerFile = folder.getChildFile (name + ".answer");

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("command", command);

    // Whole or not at all: the remote reads every file named *.command that it sees.
    if (! part.replaceWithText (juce::JSON::toString (juce::var (object.release())))
        || ! part.moveFileTo (commandFile))
        return {};

    if (! waitUntil ([&] { return answerFile.existsAsFile(); }, timeoutMs))
    {
        // Removes the command so that a remote that has not yet read it will not find it.
        commandFile.deleteFile();
        return {};
    }

    // A broken answer parses to a void var; the file is deleted either way, so the folder does not
    // fill up.
    const auto answer = juce::JSON::parse (answerFile.loadFileAsString());
    answerFile.deleteFile();
    return answer;
}

juce::var PlivennaDriver::getTree (int timeoutMs) const
{
    auto tree = send ("tree", timeoutMs);

    // Only an ok tree replaces `lastTree`; a failed or late one leaves `describe` on the previous
    // tree.
    if ((bool) tree["ok"])
        lastTree = tree;

    return (bool) tree["ok"] ? tree : juce::var();
}

juce::var PlivennaDriver::find (const ComponentQuery& query) const
{
    return ComponentQuery::find (getTree(), query);
}

juce::var PlivennaDriver::waitFor (const ComponentQuery& query, int timeoutMs) const
{
    juce::var found;
    // Each poll fetches a fresh tree; `found` keeps the last result, void when the time-out
    // passes.
    waitUntil ([&]
    {
        found = find (query);
        return found.isObject();
    }, timeoutMs);

    return found;
}

bool PlivennaDriver::waitUntilGone (const ComponentQuery& query, int timeoutMs) const
{
    return waitUntil ([&]
    {
        // A tree that did not arrive counts as not gone, so a program too busy to answer cannot
        // pass this wait.
        const auto tree = getTree();
        return tree.isObject() && ! ComponentQuery::find (tree, query).isObject();
    }, timeoutMs);
}

juce::var PlivennaDriver::waitForEnabled (const ComponentQuery& query, int timeoutMs) const
{
    // The query's own filter is captured and still applied, together with enabled and non-empty
    // bounds, so a zero-sized component is never clicked.
    return waitFor (query.where ([accept = query.accept] (const juce::var& node)
    {
        return (bool) node["enabled"] && ! ComponentQuery::getBounds (node).isEmpty()
               && (accept == nullptr || accept (node));
    }), timeoutMs);
}

bool PlivennaDriver::click (const ComponentQuery& query, int timeoutMs) const
{
    const auto target = waitForEnabled (query, timeoutMs);

    if (! target.isObject())
        return false;

    const auto centre = ComponentQuery::getBounds (target).getCentre();
    x.moveMouse (centre);
    juce::Thread::sleep (restMs);
    x.click (centre);
    return true;
}

bool PlivennaDriver::typeInto (const juce::String& fieldId, const juce::String& text, int timeoutMs) const
{
    const auto field = ComponentQuery::withId (fieldId);

    // Typing waits until the tree reports the field focused, so the keys do not go to whatever had
    // the focus before.
    if (! click (field, timeoutMs)
        || ! waitFor (field.where ([] (const juce::var& node) { return (bool) node["focused"]; }), timeoutMs).isObject())
        return false;

    x.type (text);
    return true;
}

bool PlivennaDriver::rightClick (const ComponentQuery& query, std::function<juce::Point<int> (juce::Rectangle<int>)> where,
                                 int timeoutMs) const
{
    const auto target = waitForEnabled (query, timeoutMs);

    if (! target.isObject())
        return false;

    const auto bounds = ComponentQuery::getBounds (target);
    // Without a `where`, the centre of the match is used, as in `click`.
    const auto point = where != nullptr ? where (bounds) : bounds.getCentre();
    x.moveMouse (point);
    juce::Thread::sleep (restMs);
    x.rightClick (point);
    return true;
}

juce::var PlivennaDriver::clickAndWaitFor (const ComponentQuery& target, const ComponentQuery& expected, int timeoutMs) const
{
    if (! click (target, timeoutMs))
        return {};

    return waitFor (expected, timeoutMs);
}

juce::StringArray PlivennaDriver::getTexts() const
{
    return ComponentQuery::getTexts (getTree());
}

juce::String PlivennaDriver::describe() const
{
    if (! lastTree.isObject())
        return "(the program never answered)";

    // The texts are cut to 4000 characters so the failure message stays readable.
    juce::String text ("the program showed: " + ComponentQuery::getTexts (lastTree).joinIntoString (" | ").substring (0, 4000));

    juce::StringArray modal;

    if (const auto* components = lastTree["modal"].getArray())
        for (const auto& component : *components)
            modal.add (component.toString());

    text << "\nmodal: " << (modal.isEmpty() ? juce::String ("nothing") : modal.joinIntoString (", "));

    // A separate command with a short time-out; when the program does not answer, the arrays are
    // absent and both mouse sections are skipped.
    const auto mouse = send ("mouse", 2000);

    if (const auto* events = mouse["mouseEvents"].getArray())
    {
        juce::StringArray lines;

        for (const auto& event : *events)
            lines.add (event.toString());

        text << "\nthe last mouse presses and releases it received: " << lines.joinIntoString (", ");
    }

    if (const auto* events = mouse["xButtons"].getArray())
    {
        juce::StringArray lines;

        for (const auto& event : *events)
            lines.add (event.toString());

        text << "\nthe last pointer and focus events Xlib read: " << lines.joinIntoString (", ")
             << "\n" << mouse["xQueue"].toString();
    }

    // The X session's view of the pointer ends the text.
    return text + "\n" + x.describePointer();
}

} // namespace zarvo::test
