/*
 * Checks a zoom scale drawn as a column of level rows between a "+" and a "-" area, with captions
 * beside some rows. The zoom model supplies the number of levels and the current one;
 * syncSelection copies that level into the painter and opens the list. From then on moveSelection
 * and rowAt change the painter's own selection and leave the model's level alone. layout must come
 * first, since hit tests and painting work from the sizes it sets.
 */
#include "ui/PopupListPainter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/RecordingGraphics.h"
#include "tests/ui/WidgetCanvasFixture.h"
#include "ui/ZoomLevelModel.h"

namespace kelvor {
namespace {

// Thirteen levels, 0 to 12. Tests write the level directly and call syncSelection to make the
// painter take it up.
struct FixedZoom : ZoomLevelModel {
    int32_t level = 5;
    int32_t levelCount() const override { return 13; }
    int32_t zoomLevelForTarget() const override { return level; }
};

TEST(PopupListPainterTest, LayoutAtHeight300) {
    WidgetCanvasFixture f;
    FixedZoom zoom;
    PopupListPainter painter(f.core, zoom);
    painter.layout(7, 300);
    EXPECT_EQ(painter.barWidth(), 15);
    // Height 300 would allow (300 - 20) / 15 = 18 pixels, but a row gets 15, the width of the bar.
    EXPECT_EQ(painter.rowHeight(), 15);
    EXPECT_EQ(painter.scrollAreaHeight(), 16);
    // Two scroll areas and thirteen rows: 2 x 16 + 13 x 15 = 227. The list is centred in the
    // height, so its top is (300 - 227) / 2 = 36.
    EXPECT_EQ(painter.scaleHeight(), 227);
    EXPECT_EQ(painter.listTop(), 36);
    // "Country" is the widest caption: 7 characters of 6 pixels, + 2.
    EXPECT_EQ(painter.captionWidth(), 44);
    EXPECT_EQ(painter.captionLineHeight(), 14);
    EXPECT_EQ(painter.totalWidth(), 44 + 15 + 20);
    EXPECT_EQ(painter.x(), 7);
}

TEST(PopupListPainterTest, OpenAndCloseFollowTheModel) {
    WidgetCanvasFixture f;
    FixedZoom zoom;
    PopupListPainter painter(f.core, zoom);
    painter.layout(0, 300);
    EXPECT_FALSE(painter.isOpen());
    painter.syncSelection();
    EXPECT_TRUE(painter.isOpen());
    EXPECT_EQ(painter.selectedLevel(), 5);
    EXPECT_EQ(painter.firstLevel(), 5);
    // The argument true moves towards level 0, the "+" end, and false towards level 12.
    EXPECT_TRUE(painter.moveSelection(true));
    EXPECT_EQ(painter.selectedLevel(), 4);
    painter.close();
    // The value -1 marks a closed list, and a closed list paints nothing.
    EXPECT_EQ(painter.selectedLevel(), -1);
    EXPECT_EQ(painter.firstLevel(), -1);
    RecordingGraphics g(240, 320);
    painter.paint(g);
    EXPECT_TRUE(g.ops().empty());

    zoom.level = 12;
    painter.syncSelection();
    // At either end the move returns false and the selection stays where it is; it does not wrap.
    EXPECT_FALSE(painter.moveSelection(false));
    EXPECT_EQ(painter.selectedLevel(), 12);
    zoom.level = 0;
    painter.syncSelection();
    EXPECT_FALSE(painter.moveSelection(true));
    EXPECT_EQ(painter.selectedLevel(), 0);
}

TEST(PopupListPainterTest, RowAtFindsLevels) {
    // Height 300: list top t = 36, "+" area 16 high, rows 15 high from 52, "-" area from 247,
    // the scale ends at 263; captions 44 wide from x = 25, 14 high around their level's centre.
    const struct {
        const char* name;
        int32_t selected;  // the level selected before
        int32_t x, y;
        bool hit;
        int32_t level;  // the selection after
    } cases[] = {
        {"plus at level 0 keeps 0", 0, 5, 40, true, 0},
        {"plus just above the scale", 6, 5, 31, true, 5},
        {"above the plus area", 6, 5, 30, false, 6},
        {"minus at level 12 keeps 12", 12, 5, 250, true, 12},
        {"minus just below the scale", 6, 25, 267, true, 7},
        {"below the minus area", 6, 5, 268, false, 6},
        {"first row", 6, 0, 52, true, 0},
        {"row 3", 6, 15, 99, true, 3},
        {"last row", 6, 10, 246, true, 12},
        {"caption City", 0, 40, 134, true, 5},
        {"caption Country edge", 0, 69, 134 + 90 - 7, true, 11},
        {"beside the captions", 6, 70, 134, false, 6},
        {"between captions", 6, 40, 100, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetCanvasFixture f;
        FixedZoom zoom;
        zoom.level = c.selected;
        PopupListPainter painter(f.core, zoom);
        // The list starts at x 0, with the bar from x 5, so the same 5 pixels of tolerance make x
        // 0 a hit.
        painter.layout(0, 300);
        painter.syncSelection();
        EXPECT_EQ(painter.rowAt(c.x, c.y), c.hit);
        EXPECT_EQ(painter.selectedLevel(), c.level);
    }
}

TEST(PopupListPainterTest, TinyAreasLayOutPaintAndHitTest) {
    // Height 30 leaves (30 - 20) / 15 = 0 for a row, and scale 0 a bar 0 wide: rows stay at
    // least one pixel high, so hit tests divide by something and the ticks end.
    const struct {
        int32_t height;
        int32_t scale;
    } cases[] = {{30, 100}, {300, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " at scale " + std::to_string(c.scale));
        // The surface keeps its size and just the scale changes, so each case shrinks the rows by
        // the list's height, the scale or both.
        WidgetCanvasFixture f(240, 320, c.scale);
        FixedZoom zoom;
        PopupListPainter painter(f.core, zoom);
        painter.layout(0, c.height);
        EXPECT_EQ(painter.rowHeight(), 1);
        painter.syncSelection();
        // This point is the first pixel below the "+" area. The model's level is 5, so a selection
        // of 0 can come from the hit test alone.
        EXPECT_TRUE(painter.rowAt(0, painter.listTop() + painter.scrollAreaHeight()));
        EXPECT_EQ(painter.selectedLevel(), 0);
        RecordingGraphics g(240, 320);
        painter.paint(g);
        EXPECT_FALSE(g.ops().empty());
        // Painting shifts the origin to the list, so it must shift it back for whoever draws next.
        EXPECT_EQ(g.getTranslateX(), 0);
        EXPECT_EQ(g.getTranslateY(), 0);
    }
}

TEST(PopupListPainterTest, PaintMarksCurrentAndSelectedLevels) {
    WidgetCanvasFixture f;
    FixedZoom zoom;
    PopupListPainter painter(f.core, zoom);
    painter.layout(0, 300);
    painter.syncSelection();
    (void)painter.moveSelection(false);  // selected 6, current 5
    RecordingGraphics g(240, 320);
    painter.paint(g);
    const std::string log = g.logText();
    // Every drawing entry ends with the clip and the translation. Here the origin is at x 5 and
    // the list top 36, so the coordinates below are relative to the list.
    const std::string at = " clip=0,0,240,320 t=5,36";
    // The current level filled, the selection framed twice, its pointer beside the bar.
    EXPECT_NE(log.find("fillRect(3," + std::to_string(16 + 5 * 15 + 3) + ",10,10) c=0x000000" + at),
              std::string::npos);
    EXPECT_NE(
        log.find("drawRect(-1," + std::to_string(16 + 6 * 15 - 1) + ",17,17) c=0x000000" + at),
        std::string::npos);
    // Row 6 begins at 16 + 6 x 15 = 106 and ends at 121; the tip sits at its middle, 113.
    EXPECT_NE(log.find("fillTriangle(17,106,17,121,24,113) c=0x000000" + at), std::string::npos);
    // Captions at levels 1, 5 and 11, none selected: white boxes, black text.
    EXPECT_NE(log.find("drawString(\"City\",26,"), std::string::npos);
    EXPECT_NE(log.find("fillRect(26,"), std::string::npos);
}

}  // namespace
}  // namespace kelvor
