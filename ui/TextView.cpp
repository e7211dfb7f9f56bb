/*
 * Runs a pop-up menu of commands that slides out beside the canvas' bar. init has to come first;
 * openCommands then fills the rows, and open() places the box with openWith, measures it in
 * layout() and starts the slide in show(). The timer drives the slide through selectHeld and moves
 * the selection through keyRepeated while a key is held. Key and pointer handlers share selected_
 * and firstVisible_, which followSelection keeps consistent. Presses only move the selection or
 * scroll; the chosen command is returned by keyReleased or pointerReleased, and neither returns
 * one during the slide.
 */
#include "ui/TextView.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/CanvasBar.h"
#include "ui/Command.h"
#include "ui/DrawingHelpers.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"
#include "ui/UiElement.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kActionLeftSoft = 2;
constexpr int32_t kActionUp = 4;
constexpr int32_t kActionDown = 5;
constexpr int32_t kActionSelect = 8;
// Handed to the timer as the key to repeat and compared again in keyRepeated; being negative, they
// stay apart from the action codes above.
constexpr int32_t kRepeatUp = -1;
constexpr int32_t kRepeatDown = -2;

int32_t fontHeight(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

}  // namespace

TextView::TextView() = default;

// The timer belongs to the canvas, which may be gone already.
TextView::~TextView() = default;

void TextView::init(NavigatorCore& core, SysCanvas& canvas) { initWith(core, &canvas); }

void TextView::initWith(NavigatorCore& owner, SysCanvas* argument) {
    owner_ = &owner;
    canvas_ = argument;
    font_ = owner.uiConfig().font(kMenuFont);
    // With a font 12 high and a display scale of 100 the spacing is 2 on each side, so a row is 16
    // high.
    rowHeight_ = (font_ != nullptr ? font_->getHeight() : 0) + 2 * rowSpacing();
    // A device record with a tiny scale would give a step of 0, and the slide would never
    // arrive; keys and pen releases wait for it.
    const int32_t step = std::max((owner.uiConfig().displayScale() + 2) * 25 / 100, 1);
    slideStep_ = {step, step};
    innerColour_ = blendColor(60, kFrameColour, kWhite);
    upMark_ = std::make_unique<UiElement>(owner, 0);
    downMark_ = std::make_unique<UiElement>(owner, 1);
}

// Adding 50 before dividing by 100 rounds to the nearest pixel: scale 100 gives 3, scale 50 gives
// 200 / 100 = 2. Before init the result is 0.
int32_t TextView::margin() const {
    return owner_ != nullptr ? (3 * owner_->uiConfig().displayScale() + 50) / 100 : 0;
}

int32_t TextView::rowSpacing() const {
    return owner_ != nullptr ? (2 * (owner_->uiConfig().displayScale() + 25)) / 100 : 0;
}

int32_t TextView::stripHeight() const {
    return owner_ != nullptr ? (12 * owner_->uiConfig().displayScale() + 50) / 100 : 0;
}

int32_t TextView::screenWidth() const { return canvas_ != nullptr ? canvas_->width() : 0; }

int32_t TextView::screenHeight() const { return canvas_ != nullptr ? canvas_->height() : 0; }

// Registers this menu as the timer's listener at once; show() does so again, since another
// listener may have taken the timer in between.
void TextView::setKeyRepeatTimer(KeyRepeatTimer* timer) {
    timer_ = timer;
    if (timer_ != nullptr) {
        timer_->setListener(this);
    }
}

// An index out of range gives null, so selected_ can be looked up even when it is -1 for an empty
// menu.
Command* TextView::row(int32_t index) const {
    return index >= 0 && index < rowCount_ ? rows_[static_cast<size_t>(index)] : nullptr;
}

int32_t TextView::layout(int32_t count, const PtrArray<Command>& commands) {
    openCommands(count, commands);
    return rowCount_;
}

// Keeps pointers to the shown commands without owning them, so they have to outlive their use as
// rows. Null and hidden commands are skipped and the list ends at kMaxRows, so the row count can
// be lower than count and a row's index can differ from its command's.
void TextView::openCommands(int32_t count, const PtrArray<Command>& commands) {
    rowCount_ = 0;
    rows_.fill(nullptr);
    const int32_t fitWidth = (maxWidth_ > 0 ? maxWidth_ : screenWidth()) - 2 * margin();
    for (int32_t i = 0; i < count && rowCount_ < kMaxRows; ++i) {
        Command* command = commands.get(i);
        if (command == nullptr || !command->isShown()) {
            continue;
        }
        if (command->fittedLabel().isNull() && owner_ != nullptr) {
            command->setFittedLabel(owner_->textFormatter().fitLine(
                command->label().toSharedString(), font_, fitWidth));
        }
        rows_[static_cast<size_t>(rowCount_++)] = command;
    }
    // A selection that still exists is kept by index. One past the new end goes back to the first
    // row, or to -1 when there are no rows.
    if (selected_ >= rowCount_) {
        selected_ = rowCount_ > 0 ? 0 : -1;
    }
    firstVisible_ = std::min(firstVisible_, std::max(rowCount_ - 1, 0));
    needsLayout_ = true;
    // An open menu is measured again at once. This changes its width, labels and marks, while
    // top_, bottom_ and visibleRows_ stay as openWith set them.
    if (open_) {
        layout();
        repaintBox();
    }
}

void TextView::placeHorizontally(int32_t margin) {
    (void)margin;
    // menuWidth_ is 0 until layout() has measured the labels, and the widest allowed box stands in
    // until then. On a screen 240 wide, a menu of 100 at the right spans 140 to 239.
    const int32_t width = menuWidth_ > 0 ? menuWidth_ : maxWidth_;
    // Edges are inclusive: the box is width pixels wide.
    if (bar_ != nullptr && bar_->opensMenuAtRight()) {
        right_ = screenWidth() - 1;
        left_ = std::max(right_ - width + 1, 0);
    } else {
        left_ = 0;
        right_ = std::min(left_ + width - 1, screenWidth() - 1);
    }
}

void TextView::open() {
    openWith(canvas_, canvas_ != nullptr ? canvas_->barInUse() : nullptr);
    open_ = true;
    show();
}

void TextView::openWith(SysCanvas* argument, CanvasBar* bar) {
    canvas_ = argument;
    bar_ = bar;
    const int32_t h = font_ != nullptr ? font_->getHeight() : 0;
    rowHeight_ = h + 2 * rowSpacing();
    const int32_t t = stripHeight();
    selected_ = rowCount_ > 0 ? 0 : -1;
    firstVisible_ = 0;
    const int32_t w = screenWidth();
    const int32_t screenH = screenHeight();
    // A landscape screen leaves a fifth of its width uncovered: 320 by 240 gives 256. In portrait
    // the menu may take the full width.
    maxWidth_ = w > screenH ? (w * 80) / 100 : w;
    menuWidth_ = 0;
    placeHorizontally(margin());
    const bool barAtTop = bar_ != nullptr && bar_->isPlacedAtTop();
    const int32_t barTop = bar_ != nullptr ? bar_->top() : screenH;
    const int32_t barBottom = bar_ != nullptr ? bar_->top() + bar_->height() : 0;
    const int32_t freeHeight = barAtTop ? screenH - barBottom : barTop;
    // The box (rows, both strips and its frame line) stays within the free height: a top
    // above the screen's edge would also read as the slide's unset start and paint nothing.
    visibleRows_ = rowHeight_ > 0 ? (freeHeight - 2 * t - 2) / rowHeight_ : 0;
    // At least one row, and no more than there are commands. With a free height of 200, strips of
    // 12 and rows of 16, (200 - 24 - 2) / 16 = 10 rows fit, but three commands give 3. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp requires.
    visibleRows_ = std::clamp(visibleRows_, 1, std::max(rowCount_, 1));
    // Rows start at top + t + 1 and are drawn while their top lies above bottom - t - 1.
    const int32_t boxHeight = visibleRows_ * rowHeight_ + 2 * t + 1;
    // Three rows of 16 with strips of 12 give a boxHeight of 73. Above a bar whose top is 200, the
    // box then runs from 126 to 199, both edges included.
    if (barAtTop) {
        top_ = barBottom;
        bottom_ = top_ + boxHeight;
    } else {
        bottom_ = barTop - 1;
        top_ = bottom_ - boxHeight;
    }
    needsLayout_ = true;
}

void TextView::show() {
    if (needsLayout_) {
        layout();
    }
    sliding_ = true;
    // -1 marks the slide's start as unset. Whichever runs first, slideStep() or paint(), replaces
    // it with a position one step above the bottom edge.
    slideTop_ = -1;
    slideLeft_ = left_;
    pressedInside_ = false;
    pressedOnMark_ = false;
    if (timer_ != nullptr) {
        timer_->setListener(this);
        // The first delay equals the repeat delay, so the slide advances at an even pace.
        timer_->start(KeyRepeatTimer::kSelectKey, kSlideDelayMs, kSlideDelayMs);
    }
    repaintBox();
}

Font* TextView::commonFont(int32_t fitWidth) const {
    // The rows read as one list in one font: where the menu's font would cut a label, every
    // row takes the smaller font of its style that holds the longest one whole. A label cut in
    // every size does not pull the others down.
    TextFormatter& formatter = owner_->textFormatter();
    Font* common = font_;
    for (int32_t i = 0; i < rowCount_; ++i) {
        Font* fitting = formatter.fittingFont(
            rows_[static_cast<size_t>(i)]->label().toSharedString(), font_, 1, fitWidth);
        if (fontHeight(fitting) < fontHeight(common)) {
            common = fitting;
        }
    }
    return common;
}

// Measures the labels and settles the menu's width. With maxWidth_ 240 and a margin of 3, fitWidth
// is 228: a widest label of 80 is raised to 114 and gives a menu of 126, one of 150 gives 162, and
// one of 228 takes the full 240.
void TextView::layout() {
    const int32_t m = margin();
    const int32_t fitWidth = maxWidth_ - 4 * m;
    widest_ = 0;
    labelFont_ = owner_ != nullptr ? commonFont(fitWidth) : font_;
    for (int32_t i = 0; i < rowCount_; ++i) {
        Command* command = rows_[static_cast<size_t>(i)];
        SharedString label = command->fittedLabel();
        if (owner_ != nullptr) {
            // Fitted from the whole label each time: a label cut for a narrower menu before
            // would stay cut.
            label = owner_->textFormatter().fitLine(command->label().toSharedString(),
                                                    labelFont_, fitWidth);
            command->setFittedLabel(label);
        }
        widest_ = std::max(widest_, textWidth(labelFont_, label));
    }
    if (widest_ < fitWidth) {
        widest_ = std::max(widest_, fitWidth / 2);
        menuWidth_ = widest_ + 4 * m;
    } else {
        menuWidth_ = maxWidth_;
    }
    // Placed again now that menuWidth_ is known. The marks below are centred between left_ and
    // right_, so this has to come before them.
    placeHorizontally(m);
    const int32_t t = stripHeight();
    const int32_t middle = (left_ + right_) / 2;
    for (UiElement* mark : {upMark_.get(), downMark_.get()}) {
        if (mark == nullptr) {
            continue;
        }
        // These bounds serve twice: pointerPressed tests them for a touch, and paint() draws the
        // triangles into them.
        mark->setWidth(t + 1);
        mark->setHeight(std::max(t - 1, 1));
        mark->setPosition(middle, UiElement::kHorizontalCentre);
    }
    if (upMark_ != nullptr) {
        upMark_->setPosition(top_ + 1, UiElement::kTopEdge);
    }
    if (downMark_ != nullptr) {
        downMark_->setPosition(bottom_ - 1, UiElement::kBottomEdge);
    }
    needsLayout_ = false;
}

void TextView::close() {
    open_ = false;
    sliding_ = false;
    pressedInside_ = false;
    pressedOnMark_ = false;
    // The timer is shared, so it is stopped only while this menu is its listener; otherwise
    // closing would cut off another listener's repeat.
    if (timer_ != nullptr && timer_->listener() == this) {
        timer_->stop();
    }
}

bool TextView::canScroll(bool up) const {
    return up ? firstVisible_ > 0 : firstVisible_ + visibleRows_ < rowCount_;
}

void TextView::repaintBox() {
    if (canvas_ != nullptr) {
        (void)canvas_->repaintRect(left_, top_, right_ - left_ + 1, bottom_ - top_ + 1);
    }
}

// Scrolls by the least that brings the selection into view. With 4 visible rows from row 0,
// selecting row 5 makes row 2 the first visible one.
void TextView::followSelection() {
    if (selected_ < 0) {
        return;
    }
    if (selected_ < firstVisible_) {
        firstVisible_ = selected_;
    } else if (selected_ >= firstVisible_ + visibleRows_) {
        firstVisible_ = selected_ - visibleRows_ + 1;
    }
}

// Moves the top edge up one step and returns whether the slide goes on. With top_ 126, bottom_ 199
// and a step of 25, the first call goes from 174 to 149; the second reaches 124, past the goal, so
// the edge snaps to 126 and the slide ends.
bool TextView::slideStep() {
    if (!sliding_) {
        return false;
    }
    if (slideTop_ < 0) {
        slideTop_ = bottom_ - slideStep_[0];
    }
    slideTop_ -= slideStep_[0];
    if (slideLeft_ > left_) {
        slideLeft_ -= slideStep_[1];
    }
    if (slideTop_ <= top_ && slideLeft_ <= left_) {
        slideTop_ = top_;
        slideLeft_ = left_;
        sliding_ = false;
    }
    if (canvas_ != nullptr) {
        if (sliding_) {
            // Starts one pixel above slideTop_, where paint() puts the box's edge during the
            // slide, but not above the final top.
            const int32_t y = std::max(slideTop_ - 1, top_);
            (void)canvas_->repaintRect(left_, y, right_ - left_ + 1, bottom_ - y + 1);
        } else {
            repaintBox();
        }
    }
    return sliding_;
}

// A held key stops at either end of the list, unlike a fresh press, which wraps round in
// keyPressed. Returns 1 if the selection moved, else 0.
int32_t TextView::keyRepeated(int32_t key, int32_t kind) {
    (void)kind;
    bool moved = false;
    if (key == kRepeatDown && selected_ < rowCount_ - 1) {
        ++selected_;
        moved = true;
    } else if (key == kRepeatUp && selected_ > 0) {
        --selected_;
        moved = true;
    }
    if (moved) {
        followSelection();
        repaintBox();
    }
    return moved ? 1 : 0;
}

void TextView::digitHeld(int32_t digit, int32_t pressCount, int32_t secondDigit) {
    (void)digit;
    (void)pressCount;
    (void)secondDigit;
}

int32_t TextView::selectHeld(int32_t value, int32_t kind) {
    (void)value;
    (void)kind;
    return slideStep() ? 1 : 0;
}

void TextView::timerTick(int32_t value, int32_t kind) {
    (void)value;
    (void)kind;
}

// A disabled command is shown but cannot be chosen.
Command* TextView::selectedCommand() const {
    Command* command = row(selected_);
    return command != nullptr && command->isEnabled() ? command : nullptr;
}

Font* TextView::labelFont() const { return labelFont_ != nullptr ? labelFont_ : font_; }

Command* TextView::keyPressed(int32_t code) {
    if (sliding_ || rowCount_ == 0) {
        return nullptr;
    }
    if (code == kActionUp || code == kActionDown) {
        const bool up = code == kActionUp;
        if (up) {
            if (selected_ <= 0) {
                selected_ = rowCount_ - 1;
                // Wrapping to the last row shows the last full page: 10 rows with 4 visible start
                // at row 6. Fewer rows than fit start at 0.
                firstVisible_ = std::max(rowCount_ - visibleRows_, 0);
            } else {
                --selected_;
            }
        } else {
            if (selected_ >= rowCount_ - 1) {
                selected_ = 0;
                firstVisible_ = 0;
            } else {
                ++selected_;
            }
        }
        followSelection();
        if (timer_ != nullptr) {
            timer_->start(up ? kRepeatUp : kRepeatDown, kRepeatFirstMs, kRepeatNextMs);
        }
    }
    repaintBox();
    return nullptr;
}

Command* TextView::keyReleased(int32_t code) {
    if (sliding_) {
        return nullptr;
    }
    if (code == kActionLeftSoft || code == kActionSelect) {
        return selectedCommand();
    }
    if (timer_ != nullptr && timer_->listener() == this) {
        timer_->stop();
    }
    return nullptr;
}

// After a press inside, every position counts as inside until the release or close(), so a drag
// that leaves the box still belongs to the menu.
bool TextView::contains(int32_t x, int32_t y) const {
    if (pressedInside_) {
        return true;
    }
    return x >= left_ && x <= right_ && y >= top_ && y <= bottom_;
}

Command* TextView::pointerPressed(int32_t x, int32_t y) {
    if (x < left_ || x > right_ || y <= top_ || y > bottom_) {
        return nullptr;
    }
    pressedInside_ = true;
    released_ = false;
    pressedOnMark_ = false;
    // The marks lie in the strips above and below the rows, so they are tested before the row
    // arithmetic, which would take such a press for the nearest row. A press on a mark scrolls by
    // one row and leaves the selection alone, even if that puts it out of view.
    if (rowCount_ > visibleRows_) {
        if (upMark_ != nullptr && upMark_->contains(x, y)) {
            pressedOnMark_ = true;
            if (canScroll(true)) {
                --firstVisible_;
                repaintBox();
            }
            return nullptr;
        }
        if (downMark_ != nullptr && downMark_->contains(x, y)) {
            pressedOnMark_ = true;
            if (canScroll(false)) {
                ++firstVisible_;
                repaintBox();
            }
            return nullptr;
        }
    }
    if (rowCount_ == 0 || rowHeight_ <= 0) {
        return nullptr;
    }
    // Above the first row counts as the first; below the last visible row the nearest row
    // below is taken, but never past the list.
    const int32_t rowsTop = top_ + stripHeight() + 1;
    // With top_ 126 and a strip of 12 the rows start at 139, so a press at y 160 gives 21 / 16 =
    // 1, the second visible row.
    const int32_t offset = std::max(y - rowsTop, 0) / rowHeight_;
    selected_ = std::min(firstVisible_ + offset, rowCount_ - 1);
    followSelection();
    repaintBox();
    return nullptr;
}

Command* TextView::pointerReleased(int32_t x, int32_t y) {
    (void)x;
    (void)y;
    // Both flags are read before they are cleared, so the next press starts afresh. The release
    // position is ignored: the row selected by the press, or moved to since, is the one chosen.
    const bool pressed = pressedInside_;
    const bool onMark = pressedOnMark_;
    pressedInside_ = false;
    pressedOnMark_ = false;
    released_ = true;
    if (!pressed || sliding_ || onMark) {
        return nullptr;
    }
    return selectedCommand();
}

Command* TextView::pointerDragged(int32_t x, int32_t y) {
    (void)x;
    (void)y;
    return nullptr;
}

void TextView::paint(Graphics& graphics) {
    if (owner_ == nullptr) {
        return;
    }
    // The first paint after show() may come before a timer step. It only sets the start position
    // and draws nothing.
    if (slideTop_ < 0) {
        slideTop_ = bottom_ - slideStep_[0];
        return;
    }
    if (slideLeft_ >= screenWidth()) {
        slideLeft_ = right_ - slideStep_[1];
        return;
    }
    const UiConfig& config = owner_->uiConfig();
    const int32_t d = rowSpacing();
    const int32_t m = margin();
    const int32_t t = stripHeight();
    // Drops the lowest bit of a spacing below 16, so 3 gives 2 and 1 gives 0. It is the distance a
    // separator keeps from the highlighted row.
    const int32_t e = d & (2 | 4 | 8);
    const int32_t y0 = sliding_ ? slideTop_ - 1 : top_;
    const int32_t x0 = sliding_ ? slideLeft_ - 1 : left_;
    graphics.setColor(kWhite);
    graphics.fillRect(x0 + 1, y0, right_ - left_, bottom_ - y0);

    const bool leftToRight = config.uiLeftToRight();
    const int32_t textX = leftToRight ? x0 + 3 + m : right_ - 4 - m;
    const int32_t anchor =
        leftToRight ? (Graphics::kLeft | Graphics::kTop) : (Graphics::kRight | Graphics::kTop);
    graphics.setFont(font_);
    int32_t rowTop = top_ + t + 1;
    for (int32_t i = firstVisible_; i < rowCount_ && rowTop < bottom_ - t - 1;
         ++i, rowTop += rowHeight_) {
        // Rows stand at their final places during the slide and are skipped while they lie above
        // the moving edge, so the box uncovers them from the bottom up. The loop header still
        // advances rowTop for a skipped row.
        if (rowTop < y0) {
            continue;
        }
        const Command* command = rows_[static_cast<size_t>(i)];
        const bool selected = i == selected_ && !sliding_;
        // The mask has one bit per row for the first 32 rows; the range test comes first because
        // shifting a 32-bit value by 32 or more is undefined.
        if (i < 32 && (separatorMask_ & (1u << i)) != 0) {
            int32_t lineY = rowTop;
            // Lines next to the selected row move away from its highlight: the one above it goes
            // up and the one below it goes down.
            if (i == selected_) {
                lineY -= e;
            } else if (i == selected_ + 1) {
                lineY += e;
            }
            graphics.setColor(kSeparatorColour);
            graphics.drawLine(x0 + 3 + m, lineY, right_ - 4 - m, lineY);
        }
        int32_t textColour = config.colour(UiConfig::Colour::kMenuText);
        int32_t behind = kWhite;
        if (selected) {
            // The highlight takes the configuration's focus colours.
            behind = config.colour(UiConfig::Colour::kFocus);
            graphics.setColor(behind);
            graphics.fillRect(x0 + 4, rowTop + 1, right_ - x0 - 7, rowHeight_ - 1);
            paintBox(graphics, config, x0 + 3, rowTop, right_ - 4, rowTop + rowHeight_, 1, 1,
                     UiConfig::kNoColour, UiConfig::kNoColour);
            textColour = config.colour(UiConfig::Colour::kFocusText);
        }
        if (!command->isEnabled()) {
            // Greyed as a disabled row of a list: half way to what lies behind it.
            textColour = blendColor(kDisabledWeight, textColour, behind);
        }
        graphics.setColor(textColour);
        Font* font = labelFont();
        graphics.setFont(font);
        if (!command->fittedLabel().isNull()) {
            // A label in a smaller font stands in the middle of the row's height.
            const int32_t lower = (fontHeight(font_) - fontHeight(font)) / 2;
            graphics.drawString(command->fittedLabel(), textX, rowTop + d + lower, anchor);
        }
    }

    graphics.setColor(kFrameColour);
    graphics.drawRect(x0, top_, right_ - x0, bottom_ - top_);
    graphics.setColor(innerColour_);
    graphics.drawLine(x0 + 1, top_ + 1, right_ - 1, top_ + 1);
    graphics.drawLine(x0 + 1, bottom_ - 1, right_ - 1, bottom_ - 1);
    graphics.drawLine(right_ - 1, top_ + 1, right_ - 1, bottom_ - 1);
    graphics.drawLine(right_ - 2, top_ + 2, right_ - 2, top_ + 2);
    graphics.drawLine(right_ - 2, bottom_ - 2, right_ - 2, bottom_ - 2);

    if (rowCount_ > visibleRows_) {
        graphics.setColor(kArrowColour);
        // A triangle appears only where there is more to scroll to, though its area still takes
        // presses at the end of the list.
        if (canScroll(true) && upMark_ != nullptr) {
            const UiElement& mark = *upMark_;
            graphics.fillTriangle(mark.left(), mark.bottom(), mark.right(), mark.bottom(),
                                  (mark.left() + mark.right()) / 2, mark.top());
        }
        if (canScroll(false) && downMark_ != nullptr) {
            const UiElement& mark = *downMark_;
            graphics.fillTriangle(mark.left(), mark.top(), mark.right(), mark.top(),
                                  (mark.left() + mark.right()) / 2, mark.bottom());
        }
    }
}

}  // namespace kelvor
