/*
 * Checks layout and painting of a list row made of an image, a short side text and a wrapped
 * label. Each test builds a row on a ListScreen with a given width, then reads its line count and
 * height or paints it on a RecordingGraphics and compares the full call log. The expected numbers
 * follow from the fixed font size, so a change to a margin or to the drawing order shows up here.
 */
#include "ui/CdeckIconItem.h"

#include "tests/support/RecordingGraphics.h"
#include "tests/ui/ListFixture.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

// ListFixture supplies the core that the screens are built on; the gtest base makes it usable with
// TEST_F.
class CdeckIconItemTest : public ::testing::Test, public ListFixture {};

// The item font is 6 pixels a character and 10 high.
TEST_F(CdeckIconItemTest, WithoutImageAndSideTextWrapsIntoWidthLessEight) {
    ListScreen screen(core, 50, 0);
    SharedRef<Image> none;
    // 10 characters fit 60 pixels: a 68-pixel row holds "abcdefghij" on one line.
    CdeckIconItem item(screen, 68, none, SharedString(), SharedString(u"abcdefghij"), 3);
    EXPECT_EQ(item.kind, CdeckItem::kListItem);
    EXPECT_EQ(item.number, 3);
    EXPECT_EQ(item.lineCount(), 1);
    EXPECT_EQ(item.height(false), 10 + 4);
    // One pixel less leaves 67 - 8 = 59, room for nine characters of 6 pixels, so the
    // ten-character word is broken over two lines. Each line adds 10 to the height, and the 4 is
    // added once.
    item.layoutFor(67, SharedString(u"abcdefghij"));
    EXPECT_EQ(item.lineCount(), 2);
    EXPECT_EQ(item.height(false), 20 + 4);
}

TEST_F(CdeckIconItemTest, SixLinesAreCutToFour) {
    ListScreen screen(core, 50, 0);
    SharedRef<Image> image = picture(20, 50);
    CdeckIconItem item(screen, 100, image, SharedString(u"12"),
                       SharedString(u"one\ntwo\nthree\nfour\nfive\nsix"), 0);
    EXPECT_TRUE(image.isEmpty());  // taken over
    EXPECT_EQ(item.lineCount(), 4);
    // The image is taller than four lines.
    EXPECT_EQ(item.height(false), 54);
    // The cut affects the layout alone; the label keeps all six lines.
    EXPECT_EQ(utf8(item.getLabel()), "one\ntwo\nthree\nfour\nfive\nsix");
}

// Right to left mirrors the positions in the 100-pixel row and swaps anchors 20 and 24: the image
// moves from 2 to 98 and the side text from 26 to 74. The label goes from 30 to 69, one pixel past
// the exact mirror of 70.
TEST_F(CdeckIconItemTest, PaintsLeftToRightAndRightToLeft) {
    const struct {
        bool leftToRight;
        const char* expected;
    } cases[] = {
        {true,
         "setFont(kind=2,h=10)\n"
         "setColor(0xffb924)\n"
         "fillRect(0,0,101,20) c=0xffb924 clip=0,0,120,30 t=0,0\n"
         "drawImage(8,8,2,2,20) c=0xffb924 clip=0,0,120,30 t=0,0\n"
         "setColor(0x2b3b41)\n"
         "drawString(\"12\",26,2,24) c=0x2b3b41 clip=0,0,120,30 t=0,0\n"
         "drawChars(\"Row\",30,2,20) c=0x2b3b41 clip=0,0,120,30 t=0,0\n"
         "setColor(0x8f9697)\n"
         "drawLine(0,0,99,0) c=0x8f9697 clip=0,0,120,30 t=0,0\n"
         "drawLine(0,20,99,20) c=0x8f9697 clip=0,0,120,30 t=0,0\n"},
        {false,
         "setFont(kind=2,h=10)\n"
         "setColor(0xffb924)\n"
         "fillRect(0,0,101,20) c=0xffb924 clip=0,0,120,30 t=0,0\n"
         "drawImage(8,8,98,2,24) c=0xffb924 clip=0,0,120,30 t=0,0\n"
         "setColor(0x2b3b41)\n"
         "drawString(\"12\",74,2,20) c=0x2b3b41 clip=0,0,120,30 t=0,0\n"
         "drawChars(\"Row\",69,2,24) c=0x2b3b41 clip=0,0,120,30 t=0,0\n"
         "setColor(0x8f9697)\n"
         "drawLine(0,0,99,0) c=0x8f9697 clip=0,0,120,30 t=0,0\n"
         "drawLine(0,20,99,20) c=0x8f9697 clip=0,0,120,30 t=0,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftToRight);
        // Set before the screen and the item are built, so construction and painting see the same
        // direction.
        core.config.leftToRight = c.leftToRight;
        ListScreen screen(core, 50, 0);
        SharedRef<Image> image = picture(8, 8);
        CdeckIconItem item(screen, 100, image, SharedString(u"12"), SharedString(u"Row"), 0);
        RecordingGraphics g(120, 30);
        item.paint(g, 20, true);
        EXPECT_EQ(g.logText(), c.expected);
    }
}

TEST_F(CdeckIconItemTest, HighlightedRowDrawsADoubleFrame) {
    ListScreen screen(core, 50, 0);
    SharedRef<Image> none;
    CdeckIconItem item(screen, 100, none, SharedString(), SharedString(u"Row"), 0);
    item.setHighlighted(true);
    RecordingGraphics g(120, 30);
    // The clip covers y 4 to 13, less than the row's 20 pixels. The border lines and the frames
    // follow the clip: lines at 4 and 4 + 10 - 1 = 13, the outer frame from y 4 and the inner one
    // a pixel further in. The text stays at y 2, placed by the row.
    g.setClip(0, 4, 120, 10);
    // Starts the log afresh, so the expected text holds just what paint() does.
    g.clearLog();
    item.paint(g, 20, false);
    EXPECT_EQ(g.logText(),
              "setFont(kind=2,h=10)\n"
              "setColor(0xc00000)\n"
              "drawChars(\"Row\",2,2,20) c=0xc00000 clip=0,4,120,10 t=0,0\n"
              "setColor(0x8f9697)\n"
              "drawLine(0,4,99,4) c=0x8f9697 clip=0,4,120,10 t=0,0\n"
              "drawLine(0,13,99,13) c=0x8f9697 clip=0,4,120,10 t=0,0\n"
              "drawRect(0,4,100,9) c=0x8f9697 clip=0,4,120,10 t=0,0\n"
              "drawRect(1,5,98,7) c=0x8f9697 clip=0,4,120,10 t=0,0\n");
}

}  // namespace
}  // namespace kelvor
