/*
 * Draws a vertical zoom scale with a "+" area above its rows, a "-" area below them and captions
 * beside some levels, and turns pen positions and key moves into a selected level. The model
 * supplies the current level, while the selection is kept here and is not written back to the
 * model. layout has to run before rowAt and paint, which both work from the sizes and captions it
 * stores.
 */
#include "ui/PopupListPainter.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/ZoomLevelModel.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kLastLevel = PopupListPainter::kLevelCount - 1;
// Room above the "+" and below the "-" area that still counts as a hit.
constexpr int32_t kHitSlack = 5;

}  // namespace

PopupListPainter::PopupListPainter(NavigatorCore& owner, const ZoomLevelModel& model)
    : owner_(owner), model_(model) {}

void PopupListPainter::syncSelection() {
    open_ = true;
    selected_ = std::clamp(model_.zoomLevelForTarget(), 0, kLastLevel);
    first_ = selected_;
}

void PopupListPainter::close() {
    open_ = false;
    selected_ = -1;
    first_ = -1;
}

// Level 0 is the top row, so up counts down. At either end the selection stays and the result is
// false: up from 0 computes -1 and is clamped back to 0.
bool PopupListPainter::moveSelection(bool up) {
    const int32_t next = selected_ + (up ? -1 : 1);
    if (next < 0 || next > kLastLevel) {
        selected_ = std::clamp(next, 0, kLastLevel);
        return false;
    }
    selected_ = next;
    return true;
}

void PopupListPainter::layout(int32_t x, int32_t y, int32_t height) {
    x_ = x;
    height_ = height;
    const int32_t scale = owner_.uiConfig().displayScale();
    // Adding 50 rounds to the nearest pixel: a scale of 90 gives 1400 / 100 = 14.
    barWidth_ = (15 * scale + 50) / 100;
    scaleHeight_ = height - 20;
    // A short area or a tiny display scale would give rows of no height: every hit test would
    // divide by zero and the tick lines would never end.
    rowHeight_ = std::max(std::min(scaleHeight_ / (kLevelCount + 2), barWidth_), 1);
    // The "+" and "-" areas are at least 16 high, so the total is worked out again: rows of 15
    // give 15 x kLevelCount + 32, which can exceed the height assumed above.
    scrollArea_ = std::max(rowHeight_, 16);
    scaleHeight_ = kLevelCount * rowHeight_ + 2 * scrollArea_;
    const Font* font = owner_.uiConfig().font(kCaptionFont);
    int32_t widest = 0;
    for (size_t i = 0; i < captions_.size(); ++i) {
        captions_[i] = owner_.textFormatter().textById(kCaptionTexts[i]);
        widest = std::max(widest, textWidth(font, captions_[i]));
    }
    captionWidth_ = widest + 2;
    captionLine_ = (font != nullptr ? font->getHeight() : 0) + 2;
    totalWidth_ = captionWidth_ + barWidth_ + 20;
    // A scale taller than the area sticks out equally above and below.
    listTop_ = y + (height - scaleHeight_) / 2;
}

int32_t PopupListPainter::captionTop(int32_t level) const {
    return rowHeight_ * level + rowHeight_ / 2 + scrollArea_ - captionLine_ / 2;
}

bool PopupListPainter::rowAt(int32_t x, int32_t y) {
    const int32_t t = listTop_;
    const int32_t w = barWidth_;
    const int32_t a = scrollArea_;
    const int32_t r = rowHeight_;
    int32_t level = -1;
    if (x >= 0 && x <= w + 10) {
        if (y >= t + a && y < t + scaleHeight_ - a) {
            // With listTop_ 30, scrollArea_ 16 and rows of 15, y = 80 gives (80 - 30 - 16) / 15 =
            // 2.
            level = (y - t - a) / r;
        } else if (y >= t - kHitSlack && y < t + a) {
            level = selected_ - 1;
        } else if (y >= t + scaleHeight_ - a && y < t + scaleHeight_ + kHitSlack) {
            level = selected_ + 1;
        } else {
            return false;
        }
    } else {
        bool hit = false;
        for (int32_t captionLevel : kCaptionLevels) {
            // The same centre as in captionTop, shifted by listTop_; the two have to change
            // together, or the pen would no longer hit the captions where they are painted.
            const int32_t centre = t + r * captionLevel + r / 2 + a;
            if (x >= w + 10 && x <= captionWidth_ + w + 10 && y >= centre - captionLine_ / 2 &&
                y <= centre + captionLine_ / 2) {
                level = captionLevel;
                hit = true;
                break;
            }
        }
        if (!hit) {
            return false;
        }
    }
    // The "+" and "-" areas step from the present selection, so at an end they give -1 or
    // kLevelCount. Clamping holds the selection there, and the tap still counts as a hit.
    selected_ = std::clamp(level, 0, kLastLevel);
    return true;
}

void PopupListPainter::paint(Graphics& graphics) {
    if (!open_) {
        return;
    }
    const int32_t w = barWidth_;
    const int32_t a = scrollArea_;
    const int32_t r = rowHeight_;
    const int32_t h = scaleHeight_;
    graphics.translate(kLeft, listTop_);

    graphics.setColor(kBlack);
    graphics.drawLine(0, 1, 0, h - 1);
    graphics.drawLine(w, 1, w, h - 1);

    const int32_t signLeft = (w - 6) / 2;
    const int32_t signRight = w - (w - 6) / 2;
    graphics.fillRect(1, 0, w - 1, a + 1);
    graphics.setColor(kWhite);
    graphics.drawLine(signLeft, a / 2, signRight, a / 2);
    graphics.drawLine(signLeft, a / 2 + 1, signRight, a / 2 + 1);
    graphics.drawLine(w / 2, (a - 6) / 2, w / 2, a - (a - 6) / 2);
    graphics.drawLine(w / 2 + 1, (a - 6) / 2, w / 2 + 1, a - (a - 6) / 2);

    graphics.setColor(kBlack);
    graphics.fillRect(1, h - a, w - 1, a + 1);
    graphics.setColor(kWhite);
    graphics.drawLine(signLeft, h - a / 2 - 1, signRight, h - a / 2 - 1);
    graphics.drawLine(signLeft, h - a / 2, signRight, h - a / 2);

    // The colour is still white from the minus sign, which gives the rows their background.
    graphics.fillRect(1, a + 1, w - 1, h - 2 * a - 1);
    graphics.setColor(kBlack);
    for (int32_t y = a + r; y < h - a - 1; y += r) {
        graphics.drawLine(1, y, w - 1, y);
    }

    // The solid block marks the model's level, the frame and arrow mark the selection; the two
    // part as soon as the user moves. A selection of -1, as close leaves it, starts from the
    // model's level.
    const int32_t current = std::clamp(model_.zoomLevelForTarget(), 0, kLastLevel);
    graphics.fillRect(3, a + current * r + 3, w - 5, r - 5);
    if (selected_ == -1) {
        selected_ = current;
    }
    const int32_t s = a + selected_ * r;
    graphics.drawRect(-1, s - 1, w + 2, r + 2);
    graphics.drawRect(1, s + 1, w - 2, r - 2);
    graphics.fillTriangle(w + 2, s, w + 2, s + r, w + 2 + r / 2, s + r / 2);
    graphics.setColor(kWhite);
    // White over the inner part of the black triangle leaves only an outline.
    graphics.fillTriangle(w + 2, s + 3, w + 2, s + r - 3, w + 2 + r / 2 - 3, s + r / 2);

    Font* font = owner_.uiConfig().font(kCaptionFont);
    graphics.setFont(font);
    const bool leftToRight = owner_.uiConfig().uiLeftToRight();
    for (size_t i = 0; i < captions_.size(); ++i) {
        const int32_t level = kCaptionLevels[i];
        const bool selected = level == selected_;
        const int32_t y = captionTop(level);
        graphics.setColor(selected ? kBlack : kWhite);
        graphics.fillRect(w + 11, y + 1, captionWidth_ - 1, captionLine_ - 1);
        graphics.setColor(kBlack);
        graphics.drawRect(w + 10, y, captionWidth_, captionLine_);
        graphics.setColor(selected ? kWhite : kBlack);
        // A caption without text still gets its box.
        if (captions_[i].isNull()) {
            continue;
        }
        if (leftToRight) {
            graphics.drawString(captions_[i], w + 11, y + 1, Graphics::kLeft | Graphics::kTop);
        } else {
            graphics.drawString(captions_[i], w + 10 + captionWidth_ - 1, y + 1,
                                Graphics::kRight | Graphics::kTop);
        }
    }
    graphics.translate(-kLeft, -listTop_);
}

}  // namespace kelvor
