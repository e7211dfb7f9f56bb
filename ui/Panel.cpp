/*
 * Keeps nine image cells with the command behind each, fits a box around them, moves a selection
 * over them and paints the result. The order of calls matters: clearCells sets the cell size from
 * which setGeometry estimates the box, setCell fills the cells, and layoutGrid refits the box and
 * places the cells. After show, a press moves the selection and a release can hand back a command.
 * Cell tops count from gridOffset_, so painting and pen tests shift y by it, while x stays in
 * screen coordinates.
 */
#include "ui/Panel.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/SharedRef.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "ui/Command.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"
#include "ui/TextElement.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kActionUp = 4;
constexpr int32_t kActionDown = 5;
constexpr int32_t kActionLeft = 6;
constexpr int32_t kActionRight = 7;
constexpr int32_t kActionSelect = 8;
constexpr int32_t kRows = 3;
// Slide steps of small cells, and the second step of large ones.
constexpr int32_t kSmallStep = 25;
constexpr int32_t kLargeSecondStep = 35;

}  // namespace

// Constructor and destructor are defined here because the header only declares TextElement, and
// the unique_ptrs in cells_ need the complete type to delete their elements.
Panel::Panel() = default;

Panel::~Panel() = default;

const TextElement* Panel::cell(int32_t index) const {
    return index >= 0 && index < kCellCount ? cells_[static_cast<size_t>(index)].get() : nullptr;
}

Command* Panel::content(int32_t index) const {
    return index >= 0 && index < kCellCount ? contents_[static_cast<size_t>(index)] : nullptr;
}

bool Panel::canChoose(int32_t index) const {
    const Command* c = content(index);
    return c != nullptr && c->isEnabled();
}

// Elements made earlier are kept and only switched off, so refilling the panel reuses them. They
// still have their old size here; layoutGrid gives them the new one.
void Panel::clearCells(int32_t cellWidth, int32_t cellHeight) {
    for (auto& element : cells_) {
        if (element != nullptr) {
            element->setFlag(UiElement::kNoFocus | UiElement::kNoFrame, true);
            element->setDisabled(true);
        }
    }
    contents_.fill(nullptr);
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
}

// A first estimate from the cell size, so clearCells has to come before it. Cells 40 wide want 3 x
// (40 + 16) = 168, or maxWidth if that is less. edgeY is the edge that stays fixed: the top when
// opening downwards, the bottom otherwise.
void Panel::setGeometry(bool downwards, int32_t maxWidth, int32_t maxHeight, int32_t edgeY) {
    const int32_t width = std::min(kColumns * (cellWidth_ + kCellGap), maxWidth);
    const int32_t height = std::min(kRows * (cellHeight_ + kCellGap), maxHeight);
    downwards_ = downwards;
    left_ = 0;
    right_ = left_ + width;
    if (downwards) {
        top_ = edgeY;
        bottom_ = edgeY + height;
    } else {
        bottom_ = edgeY;
        top_ = edgeY - height;
    }
}

void Panel::setCell(Command* content, int32_t index) {
    if (index < 0 || index >= kCellCount || owner_ == nullptr) {
        return;
    }
    // Elements are made on first use, so a cell for which setCell was never called stays null and
    // the loops over cells_ have to skip it.
    auto& element = cells_[static_cast<size_t>(index)];
    if (element == nullptr) {
        element = std::make_unique<TextElement>(*owner_, index, 0, 1);
        element->setSize(cellWidth_, cellHeight_);
    }
    contents_[static_cast<size_t>(index)] = content;
    if (content != nullptr) {
        element->setDisabled(false);
        element->setFlag(UiElement::kNoFocus | UiElement::kNoFrame, false);
        SharedRef<Image> image;
        owner_->getImageDefault(image, content->priority());
        element->setImageFitted(image, false);
    } else {
        element->setFlag(UiElement::kNoFocus | UiElement::kNoFrame, true);
        element->setDisabled(true);
    }
}

void Panel::layoutGrid(int32_t titleTextId) {
    if (owner_ == nullptr) {
        return;
    }
    titleFont_ = owner_->uiConfig().font(kTitleFont);
    const int32_t titleWidth = right_ - left_ - 8;
    if (titleTextId >= 0) {
        title_ = owner_->textFormatter().wrapTextById(titleTextId, titleFont_, kMaxTitleLines,
                                                      titleWidth);
    } else {
        title_ = std::make_unique<WrappedText>();
    }
    titleHeight_ = (titleFont_ != nullptr ? titleFont_->getHeight() : 0) + 2;
    if (title_ != nullptr && title_->lineCount() > 1) {
        titleHeight_ *= 2;
    }
    // The space left over is split into four equal gaps and the remainder is given up. Cells 40
    // wide in a box of 168 give (168 - 120 - 1) / 4 = 11: the columns start at 11, 62 and 113, and
    // the box becomes 120 + 44 + 1 = 165 wide.
    const int32_t gx = (right_ - kColumns * cellWidth_ - left_ - 1) / 4;
    const int32_t gy = (bottom_ - top_ - kRows * cellHeight_ - titleHeight_ - 1) / 4;
    right_ = left_ + kColumns * cellWidth_ + 4 * gx + 1;
    const int32_t height = titleHeight_ + kRows * cellHeight_ + 4 * gy + 1;
    if (downwards_) {
        bottom_ = top_ + height;
    } else {
        top_ = bottom_ - height;
    }
    gridOffset_ = top_ + titleHeight_;
    for (int32_t i = 0; i < kCellCount; ++i) {
        TextElement* element = cells_[static_cast<size_t>(i)].get();
        if (element == nullptr) {
            continue;
        }
        // Size first, then the image: setCell may have fitted the image while a reused element
        // still had the size of an earlier grid.
        element->setSize(cellWidth_, cellHeight_);
        if (const Command* c = contents_[static_cast<size_t>(i)]; c != nullptr) {
            SharedRef<Image> image;
            owner_->getImageDefault(image, c->priority());
            element->setImageFitted(image, false);
        }
        const int32_t row = i / kColumns;
        const int32_t column = i % kColumns;
        element->setPosition(left_ + gx + column * (cellWidth_ + gx), UiElement::kLeftEdge);
        element->setPosition(gy + row * (cellHeight_ + gy), UiElement::kTopEdge);
    }
    if (cellHeight_ > kSmallStep) {
        slideStep_ = {cellHeight_, kLargeSecondStep};
    } else {
        slideStep_ = {kSmallStep, kSmallStep};
    }
}

void Panel::reset(SysCanvas* argument, CanvasBar* bar) {
    selectedCell_ = -1;
    canvas_ = argument;
    bar_ = bar;
}

Command* Panel::selectedContent() const {
    // A cell without enabled content is never chosen, whichever way it was selected.
    return canChoose(selectedCell_) ? content(selectedCell_) : nullptr;
}

void Panel::show() {
    if (shown_) {
        return;
    }
    slideTop_ = top_;
    slideLeft_ = left_;
    shown_ = true;
    // Cell 0 is the starting point even when it is empty or disabled; selectedContent then gives
    // null until a key or the pen reaches a cell that can be chosen.
    selectedCell_ = 0;
    sliding_ = false;
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : (owner_ ? owner_->getCanvas() : nullptr);
    if (canvas != nullptr) {
        (void)canvas->openMenuOf(*this);
    }
}

int32_t Panel::layout(int32_t count, const PtrArray<Command>& commands) {
    (void)count;
    (void)commands;
    return static_cast<int32_t>(
        std::count_if(contents_.begin(), contents_.end(), [](Command* c) { return c != nullptr; }));
}

void Panel::open() {
    open_ = true;
    repaintBox();
}

void Panel::close() {
    TextView::close();
    shown_ = false;
}

// Leaving the grid on one side enters it on the opposite side, one row or column along: right from
// 2 gives 3, up from 1 gives 6, up from 0 gives 8. An unknown action returns the index unchanged,
// which ends the walk in keyPressed at once.
int32_t Panel::moveCell(int32_t index, int32_t action) {
    int32_t row = index / kColumns;
    int32_t column = index % kColumns;
    switch (action) {
        case kActionUp:
            if (row == 0) {
                row = kRows - 1;
                column = column == 0 ? kColumns - 1 : column - 1;
            } else {
                --row;
            }
            break;
        case kActionDown:
            if (row == kRows - 1) {
                row = 0;
                column = column == kColumns - 1 ? 0 : column + 1;
            } else {
                ++row;
            }
            break;
        case kActionLeft:
            if (column == 0) {
                column = kColumns - 1;
                row = row == 0 ? kRows - 1 : row - 1;
            } else {
                --column;
            }
            break;
        case kActionRight:
            if (column == kColumns - 1) {
                column = 0;
                row = row == kRows - 1 ? 0 : row + 1;
            } else {
                ++column;
            }
            break;
        default:
            break;
    }
    return row * kColumns + column;
}

Command* Panel::keyPressed(int32_t code) {
    if (sliding_) {
        return nullptr;
    }
    const int32_t start = selectedCell_ >= 0 && selectedCell_ < kCellCount ? selectedCell_ : 0;
    int32_t at = start;
    // Every move walks all nine cells in one cycle, so nine steps always come back.
    for (int32_t steps = 0; steps < kCellCount; ++steps) {
        // Cells that cannot be chosen are stepped over. With only cells 0 and 4 enabled, right
        // from 0 passes 1, 2 and 3 and stops at 4. Back at the start means that no other cell
        // qualifies, and the selection stays as it was.
        at = moveCell(at, code);
        if (at == start) {
            break;
        }
        if (canChoose(at)) {
            selectedCell_ = at;
            break;
        }
    }
    repaintBox();
    return nullptr;
}

Command* Panel::keyReleased(int32_t code) {
    if (sliding_) {
        return nullptr;
    }
    if (code == kActionSelect) {
        return selectedContent();
    }
    // The timer is stopped only while it reports to this panel, so a repeat that runs for another
    // listener is left alone.
    if (timer_ != nullptr && timer_->listener() == this) {
        timer_->stop();
    }
    return nullptr;
}

Command* Panel::pointerPressed(int32_t x, int32_t y) {
    if (sliding_) {
        return nullptr;
    }
    pressedInside_ = x >= left_ && x <= right_ && y >= top_ && y <= bottom_;
    for (int32_t i = 0; i < kCellCount; ++i) {
        const TextElement* element = cells_[static_cast<size_t>(i)].get();
        // A press on an empty or disabled cell leaves the selection where it was.
        if (element != nullptr && canChoose(i) && element->contains(x, y - gridOffset_)) {
            if (i != selectedCell_) {
                selectedCell_ = i;
                repaintCells();
            }
            break;
        }
    }
    return nullptr;
}

Command* Panel::pointerReleased(int32_t x, int32_t y) {
    pressedInside_ = false;
    if (sliding_) {
        return nullptr;
    }
    const TextElement* element = cell(selectedCell_);
    // The release has to fall on the selected cell: pressing an enabled cell 2 and lifting the pen
    // over cell 5 chooses nothing.
    if (element == nullptr || !element->contains(x, y - gridOffset_)) {
        return nullptr;
    }
    return selectedContent();
}

void Panel::repaintCells() { repaintBox(); }

void Panel::paint(Graphics& graphics) {
    // With a negative slideTop_ this call draws nothing: it drops the selection and puts the slide
    // kSmallStep above the bottom edge, where the next paint finds it.
    if (slideTop_ < 0) {
        selectedCell_ = -1;
        slideTop_ = bottom_ - kSmallStep;
        return;
    }
    const int32_t from = sliding_ ? slideTop_ - 1 : top_;
    graphics.setColor(kWhite);
    graphics.fillRect(left_, from, right_ - left_, bottom_ - from);
    graphics.translate(0, gridOffset_);
    for (int32_t i = 0; i < kCellCount; ++i) {
        TextElement* element = cells_[static_cast<size_t>(i)].get();
        if (element == nullptr) {
            continue;
        }
        if (sliding_) {
            if (gridOffset_ + element->top() >= slideTop_) {
                element->paint(graphics, false);
            }
        } else {
            element->paint(graphics, i == selectedCell_);
        }
    }
    graphics.translate(0, -gridOffset_);
    // The title is left out while sliding. Drawing moves on through its lines, so each paint has
    // to rewind first.
    if (!sliding_ && title_ != nullptr && title_->rewind()) {
        graphics.setColor(kFrameColour);
        graphics.setFont(titleFont_);
        const int32_t line = (titleFont_ != nullptr ? titleFont_->getHeight() : 0) + 2;
        int32_t y = top_ + 1;
        while (title_->drawNextLine(graphics, (left_ + right_) / 2, y,
                                    Graphics::kHCenter | Graphics::kTop) != -1) {
            y += line;
        }
    }
    graphics.setColor(kFrameColour);
    graphics.drawRect(left_, top_, right_ - left_, bottom_ - top_);
}

}  // namespace kelvor
