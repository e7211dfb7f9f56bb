/*
 * Drives a screen of three widgets by pointer, by moveFocus and by keys, and compares the
 * callbacks it makes, in order, with the expected text. The screen writes its callbacks into a log
 * that the fixture owns, and joined() hands them over and empties the log, so each comparison sees
 * just the events since the one before. Widgets are named by their index, with -1 for none.
 */
#include "ui/WidgetScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/CanvasFixture.h"

namespace kelvor {
namespace {

struct WidgetFixture : CanvasFixture {
    // Three 20 x 20 widgets side by side at x 0, 30 and 60.
    WidgetFixture() : screen(core, log) {
        // Right and bottom are included, so 30 * i + 19 makes a width of 20 and leaves gaps such
        // as x 20 to 29 between neighbours.
        for (int32_t i = 0; i < 3; ++i) {
            elements.push_back(std::make_unique<UiElement>(core, 30 * i, 0, 30 * i + 19, 19, i));
            // The screen gets a plain pointer while the vector owns the widget; growth of the
            // vector moves the owners, not the widgets.
            screen.addWidget(elements.back().get());
        }
    }
    // Declared before screen, so that it exists when the screen's constructor is handed it.
    std::vector<std::string> log;
    ProbeScreen screen;
    std::vector<std::unique_ptr<UiElement>> elements;
};

TEST(WidgetScreenTest, PressDragOffAndReleaseMoveThePressedWidget) {
    WidgetFixture f;
    // Focus moves before the press is reported. The last number of onFocusChanged is 1 for a
    // pointer press and 0 for moveFocus or keys.
    f.screen.pointerPressed(5, 6);
    EXPECT_EQ(joined(f.log),
              "pointerPressed(5,6)\nonFocusChanged(-1,0,1)\nonWidgetPressed(0,5,6)\n");
    EXPECT_TRUE(f.screen.pointerDragged(7, 6));
    EXPECT_EQ(joined(f.log), "pointerDragged(7,6)\nonWidgetDragged(0,7,6)\n");
    // Off the first widget onto the second: cancelled, the second pressed.
    EXPECT_TRUE(f.screen.pointerDragged(35, 6));
    // Positions are relative to the widget hit: x 35 on the second widget, whose left edge is 30,
    // is reported as 5.
    EXPECT_EQ(joined(f.log),
              "pointerDragged(35,6)\nonWidgetCancelled(0)\nonFocusChanged(0,1,1)\n"
              "onWidgetPressed(1,5,6)\n");
    f.screen.pointerReleased(36, 7);
    EXPECT_EQ(joined(f.log), "pointerReleased(36,7)\nonWidgetReleased(1,6,7)\n");
    // Dragged into the gap: nothing pressed.
    EXPECT_FALSE(f.screen.pointerDragged(25, 6));
    EXPECT_EQ(joined(f.log), "pointerDragged(25,6)\nonWidgetCancelled(1)\n");
    // Hidden and inert widgets are not hit.
    f.elements[0]->setHidden(true);
    f.elements[1]->setDisabled(true);
    f.screen.pointerPressed(5, 5);
    f.screen.pointerPressed(35, 5);
    EXPECT_EQ(joined(f.log), "pointerPressed(5,5)\npointerPressed(35,5)\n");
}

TEST(WidgetScreenTest, MoveFocusSkipsWidgetsThatCannotTakeIt) {
    const struct {
        const char* name;
        int32_t start;  // focus before; -1 none
        bool forward;
        int32_t skipped;  // made unfocusable in turn: 0 hidden, 1 inert, 2 no-focus flag
        int32_t expected;
    } cases[] = {
        {"forward from none", -1, true, -1, 0},
        {"backward from none", -1, false, -1, 2},
        {"forward wraps", 2, true, -1, 0},
        {"backward wraps", 0, false, -1, 2},
        {"skips hidden", 2, true, 0, 1},
        {"skips inert", 0, true, 1, 2},
        {"skips unfocusable", 1, true, 2, 0},
        {"forward from none past the end", -1, true, 99, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetFixture f;
        // The starting focus is set first, while all three widgets can still take it.
        if (c.start >= 0) {
            ASSERT_TRUE(f.screen.focusWidget(c.start, 0));
        }
        if (c.skipped == 0) {
            f.elements[0]->setHidden(true);
        } else if (c.skipped == 1) {
            f.elements[1]->setDisabled(true);
        } else if (c.skipped == 2) {
            f.elements[2]->setFlag(UiElement::kNoFocus, true);
        } else if (c.skipped == 99) {
            // With every widget barred, the search must end after one round and leave the focus at
            // -1.
            for (auto& e : f.elements) {
                e->setFlag(UiElement::kNoFocus, true);
            }
        }
        f.screen.moveFocus(c.forward);
        EXPECT_EQ(f.screen.focusedIndex(), c.expected);
    }
}

TEST(WidgetScreenTest, MoveFocusWithOneFocusableWidgetKeepsOrClearsIt) {
    WidgetFixture f;
    f.elements[0]->setHidden(true);
    f.elements[2]->setDisabled(true);
    ASSERT_TRUE(f.screen.focusWidget(1, 0));
    // The search goes all the way round and comes back to widget 1, the one still able to take
    // focus.
    f.screen.moveFocus(true);
    EXPECT_EQ(f.screen.focusedIndex(), 1);
    f.elements[1]->setDisabled(true);
    // The earlier focus changes were logged too and are dropped here, so that just the loss of
    // focus is compared.
    f.log.clear();
    f.screen.moveFocus(false);
    EXPECT_EQ(f.screen.focusedIndex(), -1);
    EXPECT_EQ(joined(f.log), "onFocusChanged(1,-1,0)\n");
}

TEST(WidgetScreenTest, SelectPressesTheFocusedWidgetAndWidgetNavigationTakesTheArrows) {
    WidgetFixture f;
    f.screen.setWidgetNavigation(true);
    // The qualified name calls UiComponent's own handler, which turns the key into onRight or
    // onSelect.
    f.screen.UiComponent::keyPressed(SysCanvas::kKeyRight);
    f.screen.UiComponent::keyPressed(SysCanvas::kKeySelect);
    f.screen.UiComponent::keyReleased(SysCanvas::kKeySelect);
    // The first number of onSelect is 0 on press and 1 on release. A key has no pointer position,
    // so the widget gets -1,-1.
    EXPECT_EQ(joined(f.log),
              "onRight(0,7)\nonFocusChanged(-1,0,0)\nonSelect(0,8)\nonWidgetPressed(0,-1,-1)\n"
              "onSelect(1,8)\nonWidgetReleased(0,-1,-1)\n");
    EXPECT_EQ(f.core.callText(), "");  // no sibling switch
}

}  // namespace
}  // namespace kelvor
