#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>
#include <vector>

namespace zarvo
{

/** The navigation container of the main window: owns a stack of full-size components
    and shows only the top one.

    A popped or replaced component often is the one whose button asked for it, so it
    is taken off screen at once but destroyed only on the next turn of the message loop,
    after that callback has returned. The stack destroys whatever it still holds when
    it goes, top first.
*/
class ComponentStack : public juce::Component
{
public:
    /** Takes ownership of the first component, which can never be popped. */
    explicit ComponentStack (std::unique_ptr<juce::Component> firstComponent);
    ~ComponentStack() override;

    /** Hides the current top and shows the new component over it. */
    void push (std::unique_ptr<juce::Component> component);

    /** Drops the top and shows the one below again. Does nothing (and asserts) when only
        the first component is left. */
    void pop();

    /** Drops the top and puts the new component in its place; those below stay hidden. */
    void replaceTop (std::unique_ptr<juce::Component> component);

    /** Destroys every component now, top first, the retired ones included. For an owner
        whose own members must outlive what the stack holds; the stack is empty after it. */
    void destroyAll();

    juce::Component* getTop() const noexcept;
    size_t getSize() const noexcept { return components.size(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void retire (std::unique_ptr<juce::Component> component);
    void destroyRetired();
    void addAsTop (std::unique_ptr<juce::Component> component);

    std::deque<std::unique_ptr<juce::Component>> components;
    std::vector<std::unique_ptr<juce::Component>> retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentStack)
};

} // namespace zarvo
