/*
 * Tests for ComponentStack, a component that keeps a stack of child pages where only the top one
 * is visible and sized to the stack. Each test page adds its name to a shared log when it is
 * destroyed, so the tests can tell when push, pop and replaceTop delete a page: a removed page
 * leaves the child list at once but is destroyed only after messages run. The cases are sizing,
 * push and pop, the refused pop of the last page, pages that pop or replace themselves from their
 * own click, top-first destruction of the whole stack and the stack's background paint.
 */
#include "UiTestHelpers.h"

#include "zarvo/ui/widgets/ComponentStack.h"

using zarvo::ComponentStack;
using namespace zarvo::test;

namespace
{
/** Tells a shared log when it is destroyed. */
class Page : public juce::Component
{
public:
    Page (juce::String name, std::shared_ptr<juce::StringArray> destroyedLog)
        : juce::Component (name), log (std::move (destroyedLog)) {}

    ~Page() override { log->add (getName()); }

private:
    // Shared, so the log stays valid whenever the page is destroyed.
    std::shared_ptr<juce::StringArray> log;
};

/** A page with a button whose click runs an action on the stack from inside the page. */
class PageWithButton final : public Page
{
public:
    using Page::Page;

    juce::TextButton button { "Close" };
    std::function<void()> action;
    // Each starts as the opposite of the expected result, so a callback that never ran fails the
    // checks.
    bool stillAliveAfterAction = false;
    bool wasChildAfterAction = true;
    bool wasVisibleAfterAction = true;

    void runAction (const juce::StringArray& log, ComponentStack& stack)
    {
        // The name is copied before the action because the page may be removed by it.
        const auto name = getName();
        action();
        // Still inside this object's own callback.
        stillAliveAfterAction = ! log.contains (name);
        // -1 once the stack no longer holds this page as a child.
        wasChildAfterAction = stack.getIndexOfChildComponent (this) >= 0;
        wasVisibleAfterAction = isVisible();
        button.setButtonText ("touched after the action"); // would be a use after free
    }
};

class ComponentStackTest : public UiTest
{
protected:
    std::shared_ptr<juce::StringArray> destroyed = std::make_shared<juce::StringArray>();

    std::unique_ptr<Page> page (const char* name) { return std::make_unique<Page> (name, destroyed); }
};
} // namespace

TEST_F (ComponentStackTest, TheFirstComponentFillsTheStackAndFollowsItsSize)
{
    auto first = page ("login");
    auto* firstPtr = first.get();
    ComponentStack stack (std::move (first));

    EXPECT_EQ (stack.getSize(), 1u);
    EXPECT_EQ (stack.getTop(), firstPtr);
    EXPECT_TRUE (firstPtr->isVisible());
    EXPECT_EQ (firstPtr->getParentComponent(), &stack);

    stack.setBounds (0, 0, 1200, 800);
    EXPECT_EQ (firstPtr->getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));

    // Child bounds are local, so the stack's position 50, 60 is not passed on: the page gets 0, 0,
    // 700, 500.
    stack.setBounds (50, 60, 700, 500);
    EXPECT_EQ (firstPtr->getBounds(), juce::Rectangle<int> (0, 0, 700, 500));
}

TEST_F (ComponentStackTest, PushHidesTheTopAndPopBringsTheSameObjectBackResized)
{
    auto view = page ("view");
    auto* viewPtr = view.get();
    ComponentStack stack (std::move (view));
    stack.setBounds (0, 0, 1200, 800);

    auto report = page ("report");
    auto* reportPtr = report.get();
    stack.push (std::move (report));

    EXPECT_EQ (stack.getTop(), reportPtr);
    EXPECT_TRUE (reportPtr->isVisible());
    EXPECT_EQ (reportPtr->getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));
    EXPECT_FALSE (viewPtr->isVisible());
    EXPECT_EQ (viewPtr->getParentComponent(), &stack) << "a covered component stays a child";
    EXPECT_EQ (stack.getChildren().getLast(), reportPtr) << "the new top is in front";

    // Only the top follows the stack's size; the hidden one keeps its own.
    stack.setBounds (0, 0, 900, 600);
    EXPECT_EQ (reportPtr->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    EXPECT_EQ (viewPtr->getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));

    stack.pop();

    EXPECT_EQ (stack.getTop(), viewPtr);
    EXPECT_TRUE (viewPtr->isVisible());
    // The page brought back takes the stack's current 900 x 600, not the 1200 x 800 it kept while
    // hidden.
    EXPECT_EQ (viewPtr->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    EXPECT_EQ (stack.getSize(), 1u);
    EXPECT_EQ (stack.getIndexOfChildComponent (reportPtr), -1) << "off screen at once";

    // The popped page is destroyed only once messages run.
    EXPECT_TRUE (runMessagesUntil ([&] { return destroyed->contains ("report"); }));
    EXPECT_FALSE (destroyed->contains ("view"));
}

TEST_F (ComponentStackTest, ReplacingTheOnlyComponentDestroysItAndTheNewOneCannotBePopped)
{
    auto login = page ("login");
    auto* loginPtr = login.get();
    ComponentStack stack (std::move (login));
    stack.setBounds (0, 0, 640, 480);

    auto view = page ("view");
    auto* viewPtr = view.get();
    stack.replaceTop (std::move (view));

    EXPECT_EQ (stack.getSize(), 1u);
    EXPECT_EQ (stack.getTop(), viewPtr);
    EXPECT_EQ (viewPtr->getBounds(), juce::Rectangle<int> (0, 0, 640, 480));
    EXPECT_EQ (stack.getIndexOfChildComponent (loginPtr), -1);
    ASSERT_TRUE (runMessagesUntil ([&] { return destroyed->contains ("login"); }));

    stack.pop(); // refused: the bottom entry stays
    // Messages run so a deferred destruction of the view would show up in the log.
    runMessagesFor (20);
    EXPECT_EQ (stack.getTop(), viewPtr);
    EXPECT_FALSE (destroyed->contains ("view"));
}

TEST_F (ComponentStackTest, ReplaceTopLeavesTheComponentsBelowHidden)
{
    auto view = page ("view");
    auto* viewPtr = view.get();
    ComponentStack stack (std::move (view));
    stack.push (page ("report"));

    auto other = page ("other report");
    auto* otherPtr = other.get();
    stack.replaceTop (std::move (other));

    // Only the top entry is swapped, so the size stays 2 and the covered view stays hidden.
    EXPECT_EQ (stack.getSize(), 2u);
    EXPECT_EQ (stack.getTop(), otherPtr);
    EXPECT_FALSE (viewPtr->isVisible());
    EXPECT_TRUE (otherPtr->isVisible());
    EXPECT_TRUE (runMessagesUntil ([&] { return destroyed->contains ("report"); }));
}

TEST_F (ComponentStackTest, AComponentThatPopsOrReplacesItselfFromItsCallbackOutlivesTheCallbackOffScreen)
{
    enum class Action { pop, replaceTop };

    // Each action gets a fresh stack and a cleared log, so one case cannot leave names for the
    // next.
    for (const auto action : { Action::pop, Action::replaceTop })
    {
        SCOPED_TRACE (action == Action::pop ? "pop" : "replaceTop");
        destroyed->clear();

        ComponentStack stack (page ("view"));
        stack.setBounds (0, 0, 800, 600);

        bool alive = false, child = true, visible = true;
        auto report = std::make_unique<PageWithButton> ("report", destroyed);
        auto* reportPtr = report.get();
        reportPtr->addAndMakeVisible (reportPtr->button);
        reportPtr->action = [&stack, action, this]
        {
            if (action == Action::pop)
                stack.pop();
            else
                stack.replaceTop (page ("next"));
        };
        // The click copies the page's results into locals because the page is gone by the time the
        // checks run.
        reportPtr->button.onClick = [&, reportPtr]
        {
            reportPtr->runAction (*destroyed, stack);
            alive = reportPtr->stillAliveAfterAction;
            child = reportPtr->wasChildAfterAction;
            visible = reportPtr->wasVisibleAfterAction;
        };
        stack.push (std::move (report));

        // triggerClick only posts the click; it runs inside runMessagesUntil below, which then
        // waits for the report's deferred destruction.
        reportPtr->button.triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return destroyed->contains ("report"); }));

        EXPECT_TRUE (alive) << "destroyed under its own callback";
        EXPECT_FALSE (child);
        EXPECT_FALSE (visible);
        EXPECT_EQ (stack.getTop()->getName(), action == Action::pop ? "view" : "next");
        EXPECT_TRUE (stack.getTop()->isVisible());
    }
}

TEST_F (ComponentStackTest, TheStackDestroysWhatItHoldsTopFirst)
{
    {
        ComponentStack stack (page ("bottom"));
        stack.push (page ("middle"));
        stack.push (page ("top"));
        stack.push (page ("popped"));
        stack.pop(); // not yet destroyed when the stack goes
    }

    // The popped page, still waiting for deletion, goes first, then the held pages from the top
    // down to the bottom.
    EXPECT_EQ (destroyed->joinIntoString (","), "popped,top,middle,bottom");
}

TEST_F (ComponentStackTest, TheStackPaintsTheWindowBackground)
{
    ComponentStack stack (page ("view"));
    stack.setBounds (0, 0, 300, 200);
    // With the only page hidden, every recorded fill comes from the stack itself.
    stack.getTop()->setVisible (false); // only the stack's own paint

    const auto painted = paintComponent (stack);
    ASSERT_FALSE (painted.context->fills.empty());
    // The first fill covers the stack's whole 300 x 200 bounds.
    EXPECT_EQ (painted.context->fills[0].bounds, juce::Rectangle<float> (0, 0, 300, 200));
    EXPECT_EQ (painted.context->fills[0].colour, juce::Colour (41, 41, 41));
}
