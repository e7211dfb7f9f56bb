/*
 * Shows text scrolled inside a framed viewport, with up to three buttons below it. The focus is
 * shared between the two: while focused_ is -1 the up and down keys scroll the text, otherwise it
 * is the slot of the button they move from. A paint runs in a fixed order: beginTextPaint clips
 * and shifts the origin, the rows are drawn with paintTextRow or paintText, and paintFrame undoes
 * the shift and takes the text's end. That end decides how far the next key, repeat or pointer
 * press may scroll down, so nothing scrolls down before a first paint. Pointer presses near the
 * viewport's edges are turned into the same up and down calls as the keys.
 */
#include "ui/ScrollTextScreen.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"
#include "ui/UiElement.h"
#include "ui/text/UiConfig.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

namespace {

// Phase 0 is a press; the handlers below take every other phase as a release.
constexpr int32_t kPress = 0;
// Space between the buttons' top and the viewport's bottom, beyond the side margin.
constexpr int32_t kButtonGap = 9;

}  // namespace

// A panel colour equal to the background means no panel: beginTextPaint then fills nothing and
// paintFrame draws single lines. The text direction is read once here, so a later change in the
// configuration does not reach this screen.
ScrollTextScreen::ScrollTextScreen(NavigatorCore& owner, int32_t screenId, const String& title)
    : UiComponent(owner, screenId),
      panelColour(backgroundColour),
      leftToRight_(owner.uiConfig().uiLeftToRight()) {
    setTitle(title, kAlignCentre);
    layoutViewport();
}

ScrollTextScreen::~ScrollTextScreen() = default;

// Five percent of the display scale, rounded to nearest: the 10 added before multiplying by 5 is
// the 50 that the sizes below add. Scale 100 gives 550 / 100 = 5, scale 150 gives 8.
int32_t ScrollTextScreen::sideMargin() const {
    return ((owner_.uiConfig().displayScale() + 10) * 5) / 100;
}

int32_t ScrollTextScreen::gap() const { return (owner_.uiConfig().displayScale() * 6 + 50) / 100; }

int32_t ScrollTextScreen::arrowSize() const {
    return (owner_.uiConfig().displayScale() * 9 + 50) / 100;
}

int32_t ScrollTextScreen::pointerZone() const {
    return (owner_.uiConfig().displayScale() * 8 + 50) / 100;
}

// Slot -1 gives null, so callers may pass focused_ without checking whether the text has the
// focus.
UiElement* ScrollTextScreen::button(int32_t slot) const {
    return slot >= 0 && slot < kButtonSlots ? buttons_[static_cast<size_t>(slot)] : nullptr;
}

// Pixels of text still hidden below the viewport, whose bottom row counts as part of it. With the
// text's end at 300, offset 0 and a viewport from 20 to 119, 200 remain. Text shorter than the
// viewport gives a negative value, so callers test for more than 0.
int32_t ScrollTextScreen::remainingBelow() const {
    return textEnd_ - scrollOffset_ - viewportBottom_ + viewportTop_ - 1;
}

// Starts over: focus on the text, offset at the top, and no known text end until the next
// paintFrame. The bottom is set as if there were no buttons, so layoutButtons has to run after
// this, also after a change of font or size.
void ScrollTextScreen::layoutViewport() {
    const int32_t a = sideMargin();
    const int32_t b = gap();
    focused_ = -1;
    viewportTop_ = contentTop_ + a + b;
    viewportBottom_ = contentHeight_ - a - b;
    lineStep_ = (font_ != nullptr ? font_->getHeight() : 0) - 1;
    scrollOffset_ = 0;
    textEnd_ = 0;
    translateX_ = 0;
    translateY_ = 0;
}

void ScrollTextScreen::setScreenFont(Font* font) {
    UiComponent::setScreenFont(font);
    layoutViewport();
}

void ScrollTextScreen::setSize(int32_t width, int32_t height) {
    UiComponent::setSize(width, height);
    layoutViewport();
}

// Slots hold the buttons in screen order, so in a right-to-left interface left and right are
// swapped first and slot 0 is still the leftmost. The mode is not swapped: kAfterLeft puts the
// middle button beside whichever one ended up on the left.
void ScrollTextScreen::layoutButtons(UiElement* left, UiElement* right, UiElement* middle,
                                     int32_t mode) {
    if (!leftToRight_) {
        std::swap(left, right);
    }
    buttons_ = {left, middle, right};
    int32_t tallest = 0;
    for (UiElement* b : buttons_) {
        if (b != nullptr) {
            tallest = std::max(tallest, b->height());
        }
    }
    const int32_t a = sideMargin();
    const int32_t bottom = contentHeight_ - a;
    for (UiElement* b : buttons_) {
        if (b != nullptr) {
            b->setHeight(tallest);
            b->setPosition(bottom, UiElement::kBottomEdge);
        }
    }
    if (left != nullptr) {
        left->setPosition(a, UiElement::kLeftEdge);
    }
    if (right != nullptr) {
        right->setPosition(width_ - a - 1, UiElement::kRightEdge);
    }
    // Placed last, because its limits are the inner edges of its neighbours; a missing neighbour
    // is replaced by the side margin.
    if (middle != nullptr) {
        const int32_t start = left != nullptr ? left->right() + 1 : a;
        const int32_t end = right != nullptr ? right->left() - 1 : width_ - a - 1;
        switch (mode) {
            case kAfterLeft:
                middle->setPosition(start, UiElement::kLeftEdge);
                break;
            case kBeforeRight:
                middle->setPosition(end, UiElement::kRightEdge);
                break;
            default:
                middle->setPosition((start + end) / 2, UiElement::kHorizontalCentre);
                break;
        }
    }
    // Any one button will do, since all were given the same height and bottom edge. Without
    // buttons the viewport keeps its bottom.
    for (UiElement* b : buttons_) {
        if (b != nullptr) {
            viewportBottom_ = b->top() - a - kButtonGap;
            break;
        }
    }
}

void ScrollTextScreen::repaint() {
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        (void)canvas->repaintAll();
    }
}

// Covers everything under the viewport: with a content height of 300 and a viewport bottom of 260,
// rows 261 to 299.
void ScrollTextScreen::repaintButtonRow() {
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        (void)canvas->repaintRect(0, viewportBottom_ + 1, width_,
                                  contentHeight_ - viewportBottom_ - 1);
    }
}

// Skips empty slots. Called with -1 it finds the first button; its own -1 means there is none
// further.
int32_t ScrollTextScreen::nextButton(int32_t from) const {
    for (int32_t i = from + 1; i < kButtonSlots; ++i) {
        if (buttons_[static_cast<size_t>(i)] != nullptr) {
            return i;
        }
    }
    return -1;
}

// Its -1 can be stored in focused_ directly, where it means the text.
int32_t ScrollTextScreen::previousButton(int32_t from) const {
    for (int32_t i = from - 1; i >= 0; --i) {
        if (buttons_[static_cast<size_t>(i)] != nullptr) {
            return i;
        }
    }
    return -1;
}

void ScrollTextScreen::startRepeat(int32_t key) {
    if (keyRepeatTimer_ != nullptr) {
        keyRepeatTimer_->start(key, kRepeatFirstMs, kRepeatNextMs);
    }
}

void ScrollTextScreen::stopRepeat() {
    // A timer that is repeating for another listener is left running.
    if (keyRepeatTimer_ != nullptr && keyRepeatTimer_->listener() == this) {
        keyRepeatTimer_->stop();
    }
}

// Text comes first: only when nothing remains below does the focus move to the first button, and
// from there to the next, staying on the last. True only when the text moved, so that onDown
// starts no repeat for a change of focus.
bool ScrollTextScreen::scrollDown(int32_t step) {
    if (focused_ < 0) {
        const int32_t remaining = remainingBelow();
        if (remaining > 0) {
            scrollOffset_ += std::min(remaining, step);
            repaint();
            return true;
        }
        focused_ = nextButton(-1);
    } else {
        const int32_t next = nextButton(focused_);
        if (next >= 0) {
            focused_ = next;
        }
    }
    repaintButtonRow();
    return false;
}

bool ScrollTextScreen::scrollUp(int32_t step) {
    if (focused_ >= 0) {
        // Past the first button the focus goes back to the text.
        focused_ = previousButton(focused_);
        // The whole screen, because the frame's colour depends on whether the text has the focus.
        repaint();
        return false;
    }
    if (scrollOffset_ <= 0) {
        return false;
    }
    scrollOffset_ = std::max(scrollOffset_ - step, 0);
    repaint();
    return true;
}

void ScrollTextScreen::onDown(int32_t phase, int32_t key) {
    (void)key;
    if (phase != kPress) {
        stopRepeat();
        return;
    }
    if (scrollDown(lineStep_)) {
        startRepeat(kRepeatDown);
    }
}

void ScrollTextScreen::onUp(int32_t phase, int32_t key) {
    (void)key;
    if (phase != kPress) {
        stopRepeat();
        return;
    }
    (void)scrollUp(lineStep_);
    // Started even when the press only moved the focus: if that went from the first button back to
    // the text, holding the key goes on to scroll the text.
    startRepeat(kRepeatUp);
}

void ScrollTextScreen::onSelect(int32_t phase, int32_t key) {
    (void)key;
    // Buttons act on release, while scrolling acts on press.
    if (phase != kPress && button(focused_) != nullptr) {
        onButton(*button(focused_));
    }
}

// Repeats scroll the text but never move the focus, so a held key stops at the text's end and a
// new press is needed to reach the buttons. The result tells whether there was anything to scroll
// before this step: with 30 pixels remaining and a step of 20, the calls return 1, 1 and 0.
int32_t ScrollTextScreen::keyRepeated(int32_t key, int32_t kind) {
    (void)kind;
    if (focused_ >= 0) {
        return 0;
    }
    if (key == kRepeatUp) {
        const bool wasPositive = scrollOffset_ > 0;
        scrollOffset_ = std::max(scrollOffset_ - lineStep_, 0);
        repaint();
        return wasPositive ? 1 : 0;
    }
    if (key == kRepeatDown) {
        const int32_t remaining = remainingBelow();
        if (remaining > 0) {
            scrollOffset_ += std::min(remaining, lineStep_);
            repaint();
        }
        return remaining > 0 ? 1 : 0;
    }
    return 0;
}

// An unknown id leaves the focus on the text. No repaint is requested here.
void ScrollTextScreen::focusButtonById(int32_t id) {
    focused_ = -1;
    for (int32_t i = 0; i < kButtonSlots; ++i) {
        const UiElement* b = buttons_[static_cast<size_t>(i)];
        if (b != nullptr && b->id() == id) {
            focused_ = i;
            break;
        }
    }
}

void ScrollTextScreen::pointerPressed(int32_t x, int32_t y) {
    pointerY_ = y;
    const int32_t z = pointerZone();
    // Only the half that holds the arrows reacts, the one away from the text's start.
    const bool awayFromStart = leftToRight_ ? x >= width_ / 2 : x < width_ / 2;
    if (y >= viewportTop_ - z && y <= viewportBottom_ + z && awayFromStart) {
        // With a viewport from 20 to 119 and a zone of 8, y from 12 to 28 scrolls up, 111 to 127
        // scrolls down, and anything between stops a running repeat.
        if (y <= viewportTop_ + z) {
            onUp(kPress, kRepeatUp);
        } else if (y >= viewportBottom_ - z) {
            onDown(kPress, kRepeatDown);
        } else {
            stopRepeat();
        }
        return;
    }
    for (int32_t i = 0; i < kButtonSlots; ++i) {
        const UiElement* b = buttons_[static_cast<size_t>(i)];
        // A press only focuses the button; pointerReleased runs it, and only if the point is still
        // inside.
        if (b != nullptr && b->contains(x, y)) {
            focused_ = i;
            repaintButtonRow();
            return;
        }
    }
}

void ScrollTextScreen::pointerReleased(int32_t x, int32_t y) {
    stopRepeat();
    UiElement* b = button(focused_);
    if (b != nullptr && b->contains(x, y)) {
        onButton(*b);
    }
}

bool ScrollTextScreen::pointerDragged(int32_t x, int32_t y) {
    if (x >= 0 && x <= width_ && y >= contentTop_) {
        // Each drag counts as a new press, so sliding between the zones changes the direction or
        // stops the repeat.
        pointerPressed(x, y);
    } else {
        pointerCancelled();
    }
    return true;
}

void ScrollTextScreen::pointerCancelled() { stopRepeat(); }

// False when none of the viewport lies in the clip, as when just the button row is repainted.
// paintFrame must follow in either case, to restore the origin and clip and to receive the text's
// end.
bool ScrollTextScreen::beginTextPaint(Graphics& graphics) {
    paintBackground(graphics);
    graphics_ = &graphics;
    const int32_t a = sideMargin();
    const int32_t b = gap();
    if (panelColour != backgroundColour) {
        graphics.setColor(panelColour);
        graphics.fillRect(a + 1, viewportTop_ - b / 2 + 3, width_ - 2 * a - 1, viewportHeight());
    }
    // Saved before the origin moves, so paintFrame has to undo the translation before it sets
    // these values again.
    savedClip_[0] = graphics.getClipX();
    savedClip_[1] = graphics.getClipY();
    savedClip_[2] = graphics.getClipWidth();
    savedClip_[3] = graphics.getClipHeight();
    graphics.clipRect(a, viewportTop_, width_ - 2 * a, viewportHeight() + 1);
    const bool visible = graphics.getClipWidth() > 0 && graphics.getClipHeight() > 0;
    translateX_ = a;
    // Puts text coordinate scrollOffset_ at the viewport's top: with top 20 and offset 50 the
    // origin is at -30, and text row 50 lands on 20.
    translateY_ = viewportTop_ - scrollOffset_;
    graphics.translate(translateX_, translateY_);
    return visible;
}

// x is the distance from the side where the text starts. Right to left, with width 240, margin 5
// and x 3, the row is right-aligned at 227, which is 232 on the screen.
void ScrollTextScreen::paintTextRow(const SharedString& row, int32_t x, int32_t y) {
    if (graphics_ == nullptr || row.isNull()) {
        return;
    }
    const int32_t a = sideMargin();
    if (leftToRight_) {
        graphics_->drawString(row, x, y, Graphics::kLeft | Graphics::kTop);
    } else {
        graphics_->drawString(row, width_ - 2 * a - x, y, Graphics::kRight | Graphics::kTop);
    }
}

// Returns the y below the last line. Lines outside the viewport are not drawn but still counted,
// because paintFrame needs the full extent of the text.
int32_t ScrollTextScreen::paintText(WrappedText& text, int32_t x, int32_t y, int32_t lineHeight,
                                    bool centred) {
    if (!text.rewind()) {
        return y;
    }
    const int32_t viewTop = scrollOffset_;
    const int32_t viewBottom = scrollOffset_ + viewportHeight();
    while (text.currentLine() < text.lineCount()) {
        const SharedString row = text.nextLineText();
        const bool empty = row.isNull() || row.length() == 0;
        const bool visible = y + lineHeight > viewTop && y < viewBottom;
        if (visible && !empty && graphics_ != nullptr) {
            if (centred) {
                // Taking the translation off centres the line on the screen's width.
                graphics_->drawString(row, width_ / 2 - translateX_, y,
                                      Graphics::kHCenter | Graphics::kTop);
            } else {
                paintTextRow(row, x, y);
            }
        }
        // An empty line takes half the height: three lines of 20 with the middle one empty end at
        // 50.
        y += empty ? lineHeight / 2 : lineHeight;
    }
    return y;
}

void ScrollTextScreen::paintFrame(Graphics& graphics, int32_t textEnd) {
    graphics.translate(-translateX_, -translateY_);
    translateX_ = 0;
    translateY_ = 0;
    graphics.setClip(savedClip_[0], savedClip_[1], savedClip_[2], savedClip_[3]);
    // Stored before the frame is drawn, since the lower arrow depends on remainingBelow.
    textEnd_ = textEnd;
    graphics_ = nullptr;
    if (frameOn) {
        const int32_t a = sideMargin();
        const int32_t b = gap();
        const int32_t n = arrowSize();
        const int32_t left = a;
        const int32_t right = width_ - a - 1;
        const int32_t top = viewportTop_ - b / 2;
        const int32_t bottom = viewportBottom_ + b / 2;
        const bool doubled = panelColour != backgroundColour;
        const int32_t colour = focused_ < 0 ? secondTextColour : thirdTextColour;
        graphics.setColor(colour);
        graphics.drawLine(left, top, left, bottom);
        graphics.drawLine(right, top, right, bottom);
        const bool above = scrollOffset_ > 0;
        const bool below = remainingBelow() > 0;
        // The arrows stand at the side away from the text's start.
        const int32_t gapStart = leftToRight_ ? right - 2 * n : left;
        const int32_t gapEnd = leftToRight_ ? right : left + 2 * n;
        auto line = [&](int32_t y, bool withGap, int32_t inward) {
            graphics.setColor(colour);
            if (withGap) {
                graphics.drawLine(left, y, gapStart, y);
                graphics.drawLine(gapEnd, y, right, y);
            } else {
                graphics.drawLine(left, y, right, y);
            }
            if (doubled) {
                graphics.setColor(panelColour);
                graphics.drawLine(left + 1, y + inward, right - 1, y + inward);
            }
        };
        line(top, above, 1);
        line(bottom, below, -1);
        // The last line may have left the panel colour set.
        graphics.setColor(colour);
        const int32_t arrowLeft = (gapStart + gapEnd - n) / 2;
        if (above) {
            graphics.fillTriangle(arrowLeft, top + n / 2, arrowLeft + n, top + n / 2,
                                  arrowLeft + n / 2, top - n / 2);
        }
        if (below) {
            graphics.fillTriangle(arrowLeft, bottom - n / 2, arrowLeft + n, bottom - n / 2,
                                  arrowLeft + n / 2, bottom + n / 2);
        }
    }
    for (int32_t i = 0; i < kButtonSlots; ++i) {
        UiElement* b = buttons_[static_cast<size_t>(i)];
        if (b != nullptr) {
            b->paint(graphics, i == focused_);
        }
    }
}

}  // namespace kelvor
