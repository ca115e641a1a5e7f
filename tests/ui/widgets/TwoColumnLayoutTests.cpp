/*
 * Checks how TwoColumnLayout places controls in a strip. Buttons in the first box are packed from
 * the left edge and those in the second box from the right. Each control has 10 of margin on each
 * side, sits 10 below the strip's top and is 50 high. Invisible controls are left untouched. The
 * main test builds its expected rectangles from each case table on its own terms, then compares
 * them with performLayout's result in the order the controls were added.
 */
#include "UiTestHelpers.h"

#include "zarvo/ui/widgets/TwoColumnLayout.h"

using zarvo::TwoColumnLayout;
using namespace zarvo::test;

namespace
{
class TwoColumnLayoutTest : public UiTest
{
protected:
    /** The width a button takes in the strip: fitted to its text for the height 50. */
    int fittedWidth (juce::TextButton& button) { return lookAndFeel->getTextButtonWidthToFitText (button, 50); }
};

// type decides which field is read: text for buttons, width for editors.
struct Control
{
    enum Type { button, editor } type;
    const char* text; // a button's text
    int width;        // an editor's width
    bool visible = true;
};

struct LayoutCase
{
    const char* description;
    juce::Rectangle<int> area;
    std::vector<Control> left, right;
};
} // namespace

TEST_F (TwoColumnLayoutTest, TheStripIs70High)
{
    EXPECT_EQ (TwoColumnLayout().getHeaderHeight(), 70.0f);
}

TEST_F (TwoColumnLayoutTest, ControlsArePackedLeftAndRightWithMarginsOf10)
{
    const LayoutCase cases[] = {
        { "toolbar of the main view", { 0, 0, 1600, 800 },
          { { Control::button, "Scan Plugins", 0 }, { Control::button, "Sync With Zarvo", 0 },
            { Control::button, "Settings", 0 }, { Control::editor, nullptr, 200 } },
          { { Control::button, "Help", 0 }, { Control::button, "My Zarvo", 0 }, { Control::button, "Log Out", 0 } } },
        { "button row of the scan report, strip moved", { 30, 100, 1000, 300 },
          { { Control::button, "Close", 0 }, { Control::button, "Sync With Zarvo", 0 } },
          { { Control::button, "Save error logs...", 0 } } },
        { "invisible controls take no place", { 0, 0, 1200, 800 },
          { { Control::button, "Scan Plugins", 0 }, { Control::button, "Hidden", 0, false },
            { Control::editor, nullptr, 200, false }, { Control::button, "Settings", 0 } },
          { { Control::button, "Help", 0, false }, { Control::button, "Log Out", 0 } } },
        { "a strip lower than 70 is used whole", { 0, 0, 1000, 40 },
          { { Control::button, "Close", 0 } },
          { { Control::button, "Save", 0 } } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.description);

        std::vector<std::unique_ptr<juce::Component>> controls;
        std::vector<juce::Rectangle<int>> expected;
        TwoColumnLayout layout;

        // Buttons go to the first or second box by group. Editors always go through addFixedWidth
        // and ignore the group, so the cases list editors only on the left.
        auto add = [&] (const Control& control, bool leftGroup) -> juce::Component&
        {
            if (control.type == Control::button)
            {
                auto button = std::make_unique<juce::TextButton> (control.text);
                button->setVisible (control.visible);
                if (leftGroup)
                    layout.addToFirstBox (*button);
                else
                    layout.addToSecondBox (*button);
                controls.push_back (std::move (button));
            }
            else
            {
                auto editor = std::make_unique<juce::TextEditor>();
                editor->setVisible (control.visible);
                layout.addFixedWidth (*editor, (float) control.width);
                controls.push_back (std::move (editor));
            }

            // The reference stays valid because controls owns the component until the end of the
            // case.
            return *controls.back();
        };

        auto widthOf = [&] (const Control& control, juce::Component& component)
        {
            return control.type == Control::editor ? control.width
                                                   : fittedWidth (dynamic_cast<juce::TextButton&> (component));
        };

        // Left: from the area's left edge, 10 before each control and 10 after it.
        int x = row.area.getX();
        for (const auto& control : row.left)
        {
            auto& component = add (control, true);

            if (! control.visible)
            {
                // An invisible control is expected to keep the empty bounds it was created with.
                expected.push_back ({});
                continue;
            }

            const int width = widthOf (control, component);
            // With x starting at 0, a 100-wide button lands at x 10, and the next control starts
            // at 120. The top is the area's y plus 10 and the height is 50, even in a strip only
            // 40 high.
            expected.push_back ({ x + 10, row.area.getY() + 10, width, 50 });
            x += width + 20;
        }

        // Right: packed against the right edge, still in the order added.
        std::vector<std::pair<size_t, int>> rightWidths;
        for (const auto& control : row.right)
        {
            auto& component = add (control, false);
            expected.push_back ({});
            if (control.visible)
                rightWidths.emplace_back (expected.size() - 1, widthOf (control, component));
        }

        int right = row.area.getRight();
        for (auto it = rightWidths.rbegin(); it != rightWidths.rend(); ++it)
        {
            // In a strip whose right edge is 1000, a last control 100 wide lands at 890, and the
            // one before it must end at 880.
            expected[it->first] = { right - 10 - it->second, row.area.getY() + 10, it->second, 50 };
            right -= it->second + 20;
        }

        layout.performLayout (row.area);

        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ (controls[i]->getBounds(), expected[i]) << "control " << i << " " << controls[i]->getName();
    }
}

TEST_F (TwoColumnLayoutTest, ButtonsAreFittedToTheirTextAtHeight50)
{
    juce::TextButton button ("Sync With Zarvo");
    // The wrong starting size shows that the layout itself resizes the button.
    button.setSize (10, 10);
    button.setVisible (true);

    TwoColumnLayout layout;
    layout.addToFirstBox (button);
    layout.performLayout ({ 0, 0, 1000, 70 });

    EXPECT_EQ (button.getWidth(), fittedWidth (button));
    EXPECT_EQ (button.getHeight(), 50);
}

TEST_F (TwoColumnLayoutTest, TheGroupsShareTheWidthSevenToThree)
{
    // A control too wide for its group is shrunk to the group: 70 % and 30 % of 1000.
    juce::TextEditor wideLeft;
    juce::TextButton rightButton ("A very long button text that cannot fit in the right group at all");

    for (auto* control : std::initializer_list<juce::Component*> { &wideLeft, &rightButton })
        control->setVisible (true);

    TwoColumnLayout layout;
    layout.addFixedWidth (wideLeft, 2000.0f);
    layout.addToSecondBox (rightButton);
    layout.performLayout ({ 0, 0, 1000, 70 });

    // The left group gets 70 % of 1000, which is 700, and 680 after two margins of 10. The right
    // group starts at 700 and gets 300 − 20 = 280 from x 710.
    EXPECT_EQ (wideLeft.getBounds(), juce::Rectangle<int> (10, 10, 680, 50));
    EXPECT_EQ (rightButton.getBounds(), juce::Rectangle<int> (710, 10, 280, 50));
}
