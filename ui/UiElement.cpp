/*
 * Keeps a widget's rectangle consistent while it is placed and resized, and draws its frame and
 * caption from it. Edges are inclusive pixels, so a move or resize recomputes the opposite edge as
 * start + size - 1. The hit test, frame and caption read those stored edges, so they follow the
 * latest placement.
 */
#include "ui/UiElement.h"

#include "core/api/NavigatorCore.h"
#include "foundation/String.h"
#include "platform/Graphics.h"
#include "ui/DrawingHelpers.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

UiElement::UiElement(NavigatorCore& owner, int32_t id) : owner_(owner), id_(id) {}

UiElement::UiElement(NavigatorCore& owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t id)
    : owner_(owner),
      id_(id),
      left_(left),
      top_(top),
      right_(right),
      bottom_(bottom),
      width_(right - left + 1),
      height_(bottom - top + 1) {}

// Moves along one axis and keeps the size. With width 10, kHorizontalCentre at 50 gives left 45
// and right 54; kRightEdge at 99 gives left 90.
void UiElement::setPosition(int32_t value, int32_t code) {
    switch (code) {
        case kLeftEdge:
            left_ = value;
            right_ = left_ + width_ - 1;
            break;
        case kHorizontalCentre:
            left_ = value - width_ / 2;
            right_ = left_ + width_ - 1;
            break;
        case kRightEdge:
            right_ = value;
            left_ = right_ - width_ + 1;
            break;
        case kTopEdge:
            top_ = value;
            bottom_ = top_ + height_ - 1;
            break;
        case kVerticalCentre:
            top_ = value - height_ / 2;
            bottom_ = top_ + height_ - 1;
            break;
        case kBottomEdge:
            bottom_ = value;
            top_ = bottom_ - height_ + 1;
            break;
        default:
            break;
    }
}

void UiElement::setFlag(int32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }

bool UiElement::contains(int32_t x, int32_t y) const {
    return left_ <= x && x <= right_ && top_ <= y && y <= bottom_;
}

void UiElement::paint(Graphics& graphics, bool highlighted) {
    // kNoFrame makes this base version draw nothing, whatever highlighted says.
    if (hasFlag(kNoFrame)) {
        return;
    }
    paintBox(graphics, owner_.uiConfig(), left_, top_, right_, bottom_, kFrameStyle,
             highlighted ? 1 : 0, UiConfig::kNoColour, UiConfig::kNoColour);
}

void UiElement::drawCaption(Graphics& graphics, const String& text, int32_t alignment) {
    graphics.setFont(owner_.uiConfig().font(kCaptionFont));
    graphics.setColor(kCaptionColour);
    const int32_t baseline = top_ - 2;
    if (alignment == kAlignEnd) {
        graphics.drawString(text, right_, baseline, Graphics::kBaseline | Graphics::kRight);
    } else if (alignment == kAlignCentre) {
        graphics.drawString(text, (left_ + right_) / 2, baseline,
                            Graphics::kBaseline | Graphics::kHCenter);
    } else {
        // A positive alignment of 12 starts the text 12 pixels right of the left edge; zero and
        // unlisted negative codes start it at the edge.
        const int32_t x = alignment > 0 ? left_ + alignment : left_;
        graphics.drawString(text, x, baseline, Graphics::kBaseline | Graphics::kLeft);
    }
}

// The left edge stays fixed, so an element placed by its right edge or centre must be positioned
// again after resizing.
void UiElement::setWidth(int32_t width) {
    width_ = width;
    right_ = left_ + width_ - 1;
}

void UiElement::setHeight(int32_t height) {
    height_ = height;
    bottom_ = top_ + height_ - 1;
}

}  // namespace kelvor
