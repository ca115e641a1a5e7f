#pragma once

#include "support/Waiting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Driving real windows under Xvfb as a user would: wait for a modal window or alert
    box, find its parts by type, name or text, press its buttons and keys.

    Message thread (the test's own thread, once a `juce::ScopedJuceInitialiser_GUI`
    exists). Tests that use these call `ZARVO_SKIP_WITHOUT_DISPLAY()` first.
*/
namespace zarvo::test
{

/** Every component of type `ComponentType` in the tree under `root`, `root` included,
    depth first in child order. */
template <typename ComponentType>
std::vector<ComponentType*> findAll (juce::Component& root)
{
    std::vector<ComponentType*> found;

    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (auto* match = dynamic_cast<ComponentType*> (&component))
            found.push_back (match);

        for (auto* child : component.getChildren())
            visit (*child);
    };

    visit (root);
    return found;
}

/** The component's name, or a button's text, or a label's text: what a user reads. */
juce::String getVisibleName (juce::Component& component);

/** The first component of type `ComponentType` under `root` whose name or text (see
    `getVisibleName`) is `nameOrText`; any of that type when `nameOrText` is empty. */
template <typename ComponentType = juce::Component>
ComponentType* find (juce::Component& root, const juce::String& nameOrText = {})
{
    for (auto* component : findAll<ComponentType> (root))
        if (nameOrText.isEmpty() || component->getName() == nameOrText || getVisibleName (*component) == nameOrText)
            return component;

    return nullptr;
}

/** The texts of the buttons under `root`, in child order. */
juce::StringArray getButtonTexts (juce::Component& root);

/** The topmost modal component, or null. */
juce::Component* getTopModal();

/** Waits until the topmost modal component is of type `ComponentType` (and, when given,
    satisfies `accept`); null after the timeout. */
template <typename ComponentType = juce::Component>
ComponentType* waitForModal (const std::function<bool (ComponentType&)>& accept = {}, int timeoutMs = waitMs)
{
    ComponentType* found = nullptr;

    runMessagesUntil ([&]
    {
        found = dynamic_cast<ComponentType*> (getTopModal());
        return found != nullptr && found->isShowing() && (accept == nullptr || accept (*found));
    }, timeoutMs);

    return found;
}

/** Clicks the enabled button whose text (or name) is `text` under `root`. The click
    arrives in a message of its own, as a real one does; false when there is no such
    button. */
bool clickButton (juce::Component& root, const juce::String& text);

/** Sends a key press to the window that holds `component`, through its peer as the
    keyboard would (the focused component first, then its parents). */
bool pressKey (juce::Component& component, const juce::KeyPress& key);

/** The message line of an alert box (its title is its name). */
juce::String getAlertMessage (juce::AlertWindow& alert);

/** The alert boxes on the screen, oldest first, as "title: message", each followed by its
    icon (" (warning)", " (information)" or " (other)") when `withIcon` is true. */
juce::StringArray shownAlerts (bool withIcon = false);

/** Closes every modal window (as if each was cancelled) and lets them go. */
void dismissAllModals();

/** Presses a button of each modal window that appears, while it lives: also the boxes
    that the code under test shows in a modal loop of its own, from which it returns
    only once the box is answered. Create it before the call that shows the box. */
class ModalAnswerer final : private juce::Timer
{
public:
    /** Presses `buttonText` in up to `maxAnswers` windows. */
    explicit ModalAnswerer (juce::String buttonText, int maxAnswers = 1);
    ~ModalAnswerer() override;

    int getNumAnswered() const noexcept             { return titles.size(); }

    /** The titles of the windows answered, and the messages of those that were alert
        boxes (empty for other windows), in order. */
    const juce::StringArray& getTitles() const noexcept   { return titles; }
    const juce::StringArray& getMessages() const noexcept { return messages; }

private:
    void timerCallback() override;

    const juce::String buttonText;
    const int maxAnswers;
    juce::Component::SafePointer<juce::Component> lastAnswered;
    juce::StringArray titles, messages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalAnswerer)
};

} // namespace zarvo::test
