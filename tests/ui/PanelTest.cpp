/*
 * Checks a panel that shows commands in a 3 x 3 grid and acts as the canvas' menu. The fixture
 * fills the cells and lays out the grid; the tests then send key actions or pen positions and look
 * at the selected cell and the command returned. Moving the selection and choosing a command are
 * separate steps: a press moves, a release returns the command. Cells may be empty, disabled or
 * enabled, and just the enabled ones can be chosen.
 */
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/WidgetCanvasFixture.h"
#include "ui/TextElement.h"

namespace kelvor {
namespace {

// These are the action codes passed to keyPressed and keyReleased, not key codes from a keyboard.
constexpr int32_t kUp = 4;
constexpr int32_t kDown = 5;
constexpr int32_t kLeft = 6;
constexpr int32_t kRight = 7;
constexpr int32_t kSelect = 8;

// A panel of 20 x 20 cells opening upwards from the bar's top; cells are filled from commands
// "C0".."C8", each enabled unless said otherwise.
struct PanelFixture : WidgetCanvasFixture {
    PanelFixture() : list(Panel::kCellCount) {
        (void)core.setTexts(
            "412\tMenu\n375\tCancel\n376\tSelect\n180\tOptions\n"
            "181\tA title long enough for two lines\n");
        panel.init(core, canvas);
        panel.clearCells(20, 20);
        panel.setGeometry(false, 240, 300, bar().top());
    }
    // Cells named in neither list stay empty, which lets a test mix empty and disabled cells. A
    // command is disabled before it goes into its cell, and the grid is laid out last, when the
    // contents are settled.
    void fill(const std::vector<int32_t>& enabled, const std::vector<int32_t>& disabled) {
        for (int32_t i : enabled) {
            panel.setCell(list.at(i), i);
        }
        for (int32_t i : disabled) {
            list.at(i)->setEnabled(false);
            panel.setCell(list.at(i), i);
        }
        panel.layoutGrid(180);
    }

    // The panel hands back pointers to these commands, so the list is declared first and outlives
    // the panel.
    CommandList list;
    Panel panel;
};

TEST(PanelTest, CellsOutsideTheGridAreIgnored) {
    PanelFixture f;
    // Valid positions are 0 to 8. One past the end and -1 must change nothing, and reading cell 9
    // gives null.
    f.panel.setCell(f.list.at(0), 9);
    f.panel.setCell(f.list.at(0), -1);
    EXPECT_EQ(f.panel.cell(9), nullptr);
    for (int32_t i = 0; i < Panel::kCellCount; ++i) {
        EXPECT_EQ(f.panel.cell(i), nullptr);
        EXPECT_EQ(f.panel.content(i), nullptr);
    }
    f.panel.setCell(f.list.at(3), 8);
    ASSERT_NE(f.panel.cell(8), nullptr);
    // The cell's id follows its position in the grid, not the index of the command, which is 3
    // here.
    EXPECT_EQ(f.panel.cell(8)->id(), 8);
    EXPECT_EQ(f.panel.content(8), f.list.at(3));
    // Setting null empties the cell but keeps its element, now disabled, unlike a cell that was
    // never set, which is null.
    f.panel.setCell(nullptr, 8);
    EXPECT_TRUE(f.panel.cell(8)->isDisabled());
    EXPECT_EQ(f.panel.content(8), nullptr);
}

TEST(PanelTest, GridMoves) {
    // Left and right step by one through the cells and wrap between 0 and 8. Up and down stay in
    // the column and at its end go on to the neighbouring column: up from 2 gives 7, down from 6
    // gives 1. With nothing selected the move starts from cell 0, so right gives 1.
    const struct {
        const char* name;
        bool onlyCellFour;  // else every cell is enabled
        int32_t action;
        int32_t from;
        int32_t to;
    } cases[] = {
        {"up from 0", false, kUp, 0, 8},
        {"up from 2", false, kUp, 2, 7},
        {"up from 4", false, kUp, 4, 1},
        {"down from 8", false, kDown, 8, 0},
        {"down from 6", false, kDown, 6, 1},
        {"down from 1", false, kDown, 1, 4},
        {"left from 0", false, kLeft, 0, 8},
        {"left from 3", false, kLeft, 3, 2},
        {"left from 5", false, kLeft, 5, 4},
        {"right from 8", false, kRight, 8, 0},
        {"right from 2", false, kRight, 2, 3},
        {"right from 4", false, kRight, 4, 5},
        {"select stays", false, kSelect, 4, 4},
        {"soft key stays", false, 3, 4, 4},
        {"none selected", false, kRight, -1, 1},
        {"only 4: up from 0", true, kUp, 0, 4},
        {"only 4: down from 8", true, kDown, 8, 4},
        {"only 4: left from 4", true, kLeft, 4, 4},
        {"only 4: right from 4", true, kRight, 4, 4},
        {"only 4: up from 4", true, kUp, 4, 4},
        {"only 4: down from 4", true, kDown, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        if (c.onlyCellFour) {
            // Cells 0, 2 and 8 are disabled and the rest but 4 are empty, so both kinds must be
            // skipped. Up from 0 passes 8, 5, 2 and 7 before it reaches 4. From 4 itself the
            // search must end where it began.
            f.fill({4}, {0, 2, 8});
        } else {
            f.fill({0, 1, 2, 3, 4, 5, 6, 7, 8}, {});
        }
        f.panel.setSelectedCell(c.from);
        // A press returns null even for select, because the command is handed out on release.
        EXPECT_EQ(f.panel.keyPressed(c.action), nullptr);
        EXPECT_EQ(f.panel.selectedCell(), c.to);
    }
}

TEST(PanelTest, TitleOfOneOrTwoLines) {
    const struct {
        int32_t textId;
        int32_t lines;
        int32_t titleHeight;  // font 5 is 12 high
    } cases[] = {{180, 1, 14}, {181, 2, 28}, {-1, 0, 14}};
    // Each line takes the font's 12 pixels plus 2. Text id -1 gives no lines, yet the height of
    // one line is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textId);
        PanelFixture f;
        f.fill({0, 4}, {});
        // fill() has already laid out the grid with text 180, so this second layout must replace
        // the first.
        f.panel.layoutGrid(c.textId);
        EXPECT_EQ(f.panel.titleLines(), c.lines);
        EXPECT_EQ(f.panel.titleHeight(), c.titleHeight);
        // The box: 3 x 20 cells, gaps (108 - 61) / 4 = 11 across and (108 - 61 - title) / 4
        // down, its bottom on the bar.
        const int32_t gy = (108 - 61 - c.titleHeight) / 4;
        EXPECT_EQ(f.panel.width(), 60 + 44 + 2);
        EXPECT_EQ(f.panel.bottom(), f.bar().top());
        // With one title line gy is (47 - 14) / 4 = 8 and the height 14 + 60 + 32 + 1 = 107; with
        // two lines gy is 4 and the height 105.
        EXPECT_EQ(f.panel.bottom() - f.panel.top(), c.titleHeight + 60 + 4 * gy + 1);
        EXPECT_EQ(f.panel.gridOffset(), f.panel.top() + c.titleHeight);
        EXPECT_EQ(f.panel.cell(4)->left(), 11 + 31);
        // Cell tops count from the grid offset, not from the top of the surface.
        EXPECT_EQ(f.panel.cell(4)->top(), gy + 20 + gy);
    }
}

TEST(PanelTest, DisabledCellIsNeverChosen) {
    PanelFixture f;
    f.fill({4}, {0});
    // Showing opens the panel as the canvas' menu, on cell 0, whatever it holds.
    f.panel.show();
    EXPECT_TRUE(f.panel.isOpen());
    EXPECT_EQ(f.canvas.menuInUse(), &f.panel);
    EXPECT_EQ(f.panel.selectedCell(), 0);
    EXPECT_EQ(f.panel.selectedContent(), nullptr);
    EXPECT_EQ(f.panel.keyReleased(kSelect), nullptr);
    EXPECT_EQ(f.panel.selectedCommand(), nullptr);

    // The pen skips the disabled cell and takes the enabled one.
    const TextElement& disabled = *f.panel.cell(0);
    // The offset turns the cell's own top into the row the pen would hit; the 5 moves the point
    // inside the 20-pixel cell.
    const int32_t y0 = f.panel.gridOffset() + disabled.top() + 5;
    (void)f.panel.pointerPressed(disabled.left() + 5, y0);
    EXPECT_EQ(f.panel.pointerReleased(disabled.left() + 5, y0), nullptr);
    const TextElement& enabled = *f.panel.cell(4);
    const int32_t y4 = f.panel.gridOffset() + enabled.top() + 5;
    (void)f.panel.pointerPressed(enabled.left() + 5, y4);
    EXPECT_EQ(f.panel.selectedCell(), 4);
    EXPECT_EQ(f.panel.pointerReleased(enabled.left() + 5, y4), f.list.at(4));
    // The pen press moved the selection to cell 4, so the select key now returns its command too.
    EXPECT_EQ(f.panel.keyReleased(kSelect), f.list.at(4));
    // A release off the cell chooses nothing.
    EXPECT_EQ(f.panel.pointerReleased(enabled.right() + 5, y4), nullptr);

    f.canvas.closeMenu(1, false);
    EXPECT_FALSE(f.panel.isShown());
}

}  // namespace
}  // namespace kelvor
