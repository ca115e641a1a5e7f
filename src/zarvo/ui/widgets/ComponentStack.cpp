/*
 * Keeps a deque of owned components and shows only the back one. `pop` and `replaceTop` move the
 * old top into `retired` and post one async call that destroys it on a later turn of the message
 * loop. The call is guarded by a SafePointer, so a stack that is already gone skips it.
 * `destroyAll` empties both lists at once.
 */
#include "zarvo/ui/widgets/ComponentStack.h"

namespace zarvo
{

ComponentStack::ComponentStack (std::unique_ptr<juce::Component> firstComponent)
{
    push (std::move (firstComponent));
}

ComponentStack::~ComponentStack()
{
    destroyAll();
}

void ComponentStack::destroyAll()
{
    // Retired components go first, then the live ones from the top down.
    destroyRetired();

    while (! components.empty())
    {
        // Detached before it is destroyed, so the stack never keeps a child pointer to a dead
        // component.
        removeChildComponent (components.back().get());
        components.pop_back();
    }
}

void ComponentStack::push (std::unique_ptr<juce::Component> component)
{
    jassert (component != nullptr);

    // The old top is only hidden: it stays a child and keeps its state for a later `pop`.
    if (! components.empty())
        components.back()->setVisible (false);

    addAsTop (std::move (component));
}

void ComponentStack::pop()
{
    if (components.size() < 2)
    {
        jassertfalse; // the first component is never popped
        return;
    }

    auto top = std::move (components.back());
    components.pop_back();
    retire (std::move (top));

    // After the guard at least one component remains, so `back()` is valid here. `resized` gives
    // the revealed component the stack's current bounds, which may have changed while it was
    // hidden.
    components.back()->setVisible (true);
    resized();
    repaint();
}

void ComponentStack::replaceTop (std::unique_ptr<juce::Component> component)
{
    jassert (component != nullptr && ! components.empty());

    // If assertions are off and the stack is empty, nothing is retired and the new component
    // simply becomes the first.
    if (! components.empty())
    {
        auto top = std::move (components.back());
        components.pop_back();
        retire (std::move (top));
    }

    addAsTop (std::move (component));
}

juce::Component* ComponentStack::getTop() const noexcept
{
    return components.empty() ? nullptr : components.back().get();
}

void ComponentStack::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (41, 41, 41));
}

void ComponentStack::resized()
{
    if (auto* top = getTop())
        top->setBounds (getLocalBounds());
}

void ComponentStack::addAsTop (std::unique_ptr<juce::Component> component)
{
    // A z-order of -1 puts it in front of the other children.
    addAndMakeVisible (component.get(), -1);
    components.push_back (std::move (component));
    resized();
    repaint();
}

void ComponentStack::retire (std::unique_ptr<juce::Component> component)
{
    // Off screen now; its own callback may still be running further up the call stack.
    component->setVisible (false);
    removeChildComponent (component.get());
    retired.push_back (std::move (component));

    // Every retire posts its own call; a call that runs after an earlier one finds `retired` empty
    // and does nothing.
    juce::MessageManager::callAsync ([safeStack = SafePointer<ComponentStack> (this)]
    {
        if (auto* stack = safeStack.getComponent())
            stack->destroyRetired();
    });
}

void ComponentStack::destroyRetired()
{
    // Moved out first: a destructor that reaches back into the stack finds it consistent.
    auto dying = std::move (retired);
    // Leaves `retired` in a known empty state after the move.
    retired.clear();

    // Destroyed newest first.
    while (! dying.empty())
        dying.pop_back();
}

} // namespace zarvo
