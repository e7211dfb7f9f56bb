/*
 * Checks an element's placing, hit area, flags, caption and frame against exact numbers. An
 * element is given by its left, top, right and bottom pixels, the last two included, so its width
 * is right - left + 1. The drawing tests paint into a RecordingGraphics and then compare either
 * its list of calls or a picture of its pixels.
 */
#include "ui/UiElement.h"

#include "foundation/String.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

// A centre code puts the middle pixel on the value: width 9 gives 100 - 4 = 96, height 5 gives 50
// - 2 = 48. The opposite edge moves along, so the size stays 9 x 5, and a code outside the six
// named ones moves nothing.
TEST(UiElementTest, SetPositionPlacesOneEdgeByItsCode) {
    const struct {
        const char* name;
        int32_t value;
        int32_t code;
        int32_t left, top, right, bottom;
    } cases[] = {
        // A 9 x 5 element at (0, 0)..(8, 4).
        {"left edge", 100, UiElement::kLeftEdge, 100, 0, 108, 4},
        {"horizontal centre", 100, UiElement::kHorizontalCentre, 96, 0, 104, 4},
        {"right edge", 100, UiElement::kRightEdge, 92, 0, 100, 4},
        {"top edge", 50, UiElement::kTopEdge, 0, 50, 8, 54},
        {"vertical centre", 50, UiElement::kVerticalCentre, 0, 48, 8, 52},
        {"bottom edge", 50, UiElement::kBottomEdge, 0, 46, 8, 50},
        {"any other code", 50, 3, 0, 0, 8, 4},
    };
    FakeCore core;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new element, because setPosition changes the one it is called on.
        UiElement element(core, 0, 0, 8, 4, 7);
        element.setPosition(c.value, c.code);
        EXPECT_EQ(element.left(), c.left);
        EXPECT_EQ(element.top(), c.top);
        EXPECT_EQ(element.right(), c.right);
        EXPECT_EQ(element.bottom(), c.bottom);
        EXPECT_EQ(element.width(), 9);
        EXPECT_EQ(element.height(), 5);
    }
}

TEST(UiElementTest, HitTestIncludesTheEdges) {
    FakeCore core;
    UiElement element(core, 10, 20, 19, 29, 1);
    EXPECT_TRUE(element.contains(10, 20));
    EXPECT_TRUE(element.contains(19, 29));
    // One pixel left of the left edge 10, then one pixel below the bottom edge 29.
    EXPECT_FALSE(element.contains(9, 25));
    EXPECT_FALSE(element.contains(15, 30));
    // The flags are a bit mask: two go on in one call, and taking one off must leave the other.
    element.setFlag(UiElement::kNoFrame | UiElement::kNoFocus, true);
    element.setFlag(UiElement::kNoFocus, false);
    EXPECT_EQ(element.flags(), UiElement::kNoFrame);
}

TEST(UiElementTest, CaptionsStandOnTheTopEdgeByAlignment) {
    FakeCore core;
    UiElement element(core, 10, 20, 49, 39, 1);
    RecordingGraphics graphics(80, 60);
    // The three named alignments give x = 49, 29 and 10, the centre being (10 + 49) / 2 rounded
    // down. The plain 5 lands at 10 + 5 = 15, an offset from the left edge. Every caption has y =
    // 18, two pixels above the top edge.
    for (const int32_t alignment :
         {UiElement::kAlignEnd, UiElement::kAlignCentre, UiElement::kAlignStart, 5}) {
        element.drawCaption(graphics, String("Go"), alignment);
    }
    std::string drawn;
    // Keeps the text, position and anchor of each drawString; the colour and what follows it are
    // cut off at " c=".
    for (const std::string& op : graphics.ops()) {
        if (op.rfind("drawString", 0) == 0) {
            drawn += op.substr(0, op.find(" c=")) + "\n";
        }
    }
    EXPECT_EQ(drawn,
              "drawString(\"Go\",49,18,72)\n"
              "drawString(\"Go\",29,18,65)\n"
              "drawString(\"Go\",10,18,68)\n"
              "drawString(\"Go\",15,18,68)\n");
    EXPECT_EQ(graphics.ops()[0], "setFont(kind=2,h=12)");
    EXPECT_EQ(graphics.ops()[1], "setColor(0x2b3b41)");
}

TEST(UiElementTest, TheFrameIsABoxUnlessSwitchedOff) {
    FakeCore core;
    UiElement element(core, 2, 2, 17, 11, 1);
    RecordingGraphics framed(20, 16);
    element.paint(framed, false);
    // Style 4: corners cut by two pixels and a drop shadow one row below the bottom edge.
    EXPECT_EQ(framed.picture(0, 0, 20, 14),
              "....................\n"
              "....................\n"
              "....############....\n"
              "...#............#...\n"
              "..#..............#..\n"
              "..#..............#..\n"
              "..#..............#..\n"
              "..#..............#..\n"
              "..#..............#..\n"
              "..#..............#..\n"
              "...#............#...\n"
              "....############....\n"
              ".....##########.....\n"
              "....................\n");
    EXPECT_TRUE(framed.writePngIfAsked("UiElementTest_TheFrameIsABoxUnlessSwitchedOff"));
    element.setFlag(UiElement::kNoFrame, true);
    RecordingGraphics bare(20, 16);
    // Without the frame nothing at all may be recorded, not even a colour change.
    element.paint(bare, true);
    EXPECT_TRUE(bare.ops().empty());
}

}  // namespace
}  // namespace kelvor
