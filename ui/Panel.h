// A pop-up grid of up to nine image buttons (three rows of three) under a title of up to two
// lines, opening from the top or bottom edge of the screen; the user picks one cell with the
// keys or the pen. The guidance screen with a side panel builds it and fills the cells with
// commands: a command's enabled flag says whether its cell can be chosen and its priority is
// the id of the image the cell shows. Choosing a cell hands back its command.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/TextView.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class TextElement;

class Panel : public TextView {
public:
    static constexpr int32_t kCellCount = 9;
    static constexpr int32_t kColumns = 3;
    static constexpr int32_t kCellGap = 16;
    static constexpr int32_t kTitleFont = 5;
    static constexpr int32_t kMaxTitleLines = 2;

    Panel();
    ~Panel() override;

    // Marks every cell empty, forgets the contents and keeps the new cell size.
    void clearCells(int32_t cellWidth, int32_t cellHeight);
    void setGeometry(bool downwards, int32_t maxWidth, int32_t maxHeight, int32_t edgeY);
    // index 0..8 only; null content empties the cell.
    void setCell(Command* content, int32_t index);
    // The title (text titleTextId, none when negative), the gaps, the box and the cells.
    void layoutGrid(int32_t titleTextId);
    // Selection -1; keeps the argument and the bar.
    void reset(SysCanvas* argument, CanvasBar* bar);
    // The content of the selected cell when it can be chosen (present and enabled); else null.
    Command* selectedContent() const;

    // The panel opens through the canvas, as its menu in use (SysCanvas::openMenuOf): the
    // canvas then gives it the keys, the pen and the key repeat timer, and closes it.
    void show() override;

    // CanvasMenu.
    // The canvas' soft-key layout: the panel's rows are its cells, so it answers their count.
    int32_t layout(int32_t count, const PtrArray<Command>& commands) override;
    // Opened by show through the canvas: only marks it open, the place is set already.
    void open() override;
    void close() override;
    Command* keyPressed(int32_t code) override;
    Command* keyReleased(int32_t code) override;
    Command* pointerPressed(int32_t x, int32_t y) override;
    Command* pointerReleased(int32_t x, int32_t y) override;
    Command* selectedCommand() const override { return selectedContent(); }
    void paint(Graphics& graphics) override;

    int32_t selectedCell() const { return selectedCell_; }
    void setSelectedCell(int32_t cell) { selectedCell_ = cell; }
    const TextElement* cell(int32_t index) const;
    Command* content(int32_t index) const;
    int32_t titleHeight() const { return titleHeight_; }
    int32_t titleLines() const { return title_ != nullptr ? title_->lineCount() : 0; }
    int32_t gridOffset() const { return gridOffset_; }
    bool isShown() const { return shown_; }
    // The grid move of a key action from a cell, without skipping.
    static int32_t moveCell(int32_t index, int32_t action);

private:
    // Present and enabled content.
    bool canChoose(int32_t index) const;
    void repaintCells();

    std::array<std::unique_ptr<TextElement>, kCellCount> cells_;
    std::array<Command*, kCellCount> contents_{};
    Font* titleFont_ = nullptr;
    std::unique_ptr<WrappedText> title_;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    int32_t titleHeight_ = 0;
    int32_t gridOffset_ = 0;
    bool downwards_ = false;
    int32_t selectedCell_ = -1;
    bool shown_ = false;
};

}  // namespace kelvor
