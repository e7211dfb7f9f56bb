/*
 * Runs a small state machine (closed, sliding, open) on a single timer and paints the panel at
 * whatever height it has reached. The same timer serves the delayed opening, the slide steps and
 * the automatic closing, so onTimer reads slideState_ to tell what a tick means. The autoOpen_
 * flag travels with the state from openPanelLater to the end of the slide, where it picks the
 * shorter open time. setBounds puts the widget back to the closed tab and must run before the
 * panel can slide, as the slide is measured from bottomEdge_.
 */
#include "navigation/screens/DistanceWidget.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/DrawingHelpers.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// A missing font or image counts as size 0, so the layout sums work without a null check of their
// own.
int32_t fontHeight(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

int32_t imageWidth(const SharedRef<Image>& image) { return image ? image->getWidth() : 0; }

int32_t imageHeight(const SharedRef<Image>& image) { return image ? image->getHeight() : 0; }

}  // namespace

DistanceWidget::DistanceWidget(const GuidanceScreenContext& context, Font* font, Font* panelFont)
    : InstrumentWidget(context, font), panelFont_(panelFont), timer_(0, this, 0) {
    TextFormatter& formatter = context.core.textFormatter();
    labelText_ = formatter.toDisplayOrder(formatter.textById(kTextLabel));
    rowHeight_ = fontHeight(font_) + 6;
    setDayColours(true);
}

// The scheduler is given a reference to timer_, so a pending tick has to be withdrawn before the
// member goes away.
DistanceWidget::~DistanceWidget() { context_.core.scheduler().cancelTimer(&timer_); }

void DistanceWidget::setDayColours(bool day) {
    InstrumentWidget::setDayColours(day);
    panelFill_ = day ? 0xe6f0f8 : 0x05284e;
    panelOutline_ = day ? 0x000000 : 0xffffff;
}

void DistanceWidget::setBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
    (void)y;
    // A tick of the old slide must not run against the new geometry, so the timer goes before the
    // state and the sizes are reset.
    context_.core.scheduler().cancelTimer(&timer_);
    slideState_ = kClosed;
    autoOpen_ = false;
    visibleHeight_ = kTabHeight;
    const int32_t height = fontHeight(font_);
    fullHeight_ = (height + 10) * rows_ + 14;
    rowHeight_ = height + 6;
    bottomEdge_ = h;
    left_ = x;
    width_ = w;
    right_ = x + w - 1;
    top_ = h - kTabHeight;
    height_ = kTabHeight;
    bottom_ = h - 1;
}

void DistanceWidget::layoutTexts() {
    const int32_t half = (width_ - 8) / 2;
    wrap(distanceLines_, distanceText_, panelFont_, 1, half);
    wrap(timeLines_, timeText_, panelFont_, 1, half);
    wrap(minutesLines_, minutesText_, configFont(GuidanceScreenContext::kPlainSmall), 1,
         width_ - 8);
}

void DistanceWidget::startTimer(int32_t periodMs) {
    context_.core.scheduler().startTimer(timer_, *this, periodMs);
}

void DistanceWidget::restartTimer(int32_t periodMs) {
    context_.core.scheduler().cancelTimer(&timer_);
    startTimer(periodMs);
}

// Called on a closed panel it starts the slide; on a sliding one it drops autoOpen_, so the panel
// then stays for the full kOpenMs; on an open one it also starts that time afresh.
void DistanceWidget::openPanel() {
    rows_ = trafficDelayShown() ? 3 : 2;
    // The same sum as in setBounds, since rowHeight_ is the font height plus 6. A font of 20 gives
    // rows of 26, so three rows need 30 * 3 + 14 = 104 and two rows need 74.
    fullHeight_ = (rowHeight_ + 4) * rows_ + 14;
    // The state before this call decides: a panel that only starts sliding now keeps autoOpen,
    // so that one opened by openPanelLater closes after the shorter time.
    const int32_t before = slideState_;
    if (before == kClosed) {
        slideState_ = kSliding;
        startTimer(kSlidePeriodMs);
    } else {
        autoOpen_ = false;
    }
    if (before == kOpen) {
        restartTimer(kOpenMs);
    }
}

int32_t DistanceWidget::onTimer(int32_t timerId) {
    (void)timerId;
    switch (slideState_) {
        case kClosed:
            if (autoOpen_) {
                openPanel();
            }
            return 0;
        case kSliding:
            // The last step is cut to the full height. From the tab's 9 to a height of 104 the
            // panel passes 19, 29 and so on to 99, then stops at 104 after ten ticks, about 300
            // ms.
            visibleHeight_ = std::min(visibleHeight_ + kSlideStep, fullHeight_);
            top_ = bottomEdge_ - visibleHeight_;
            height_ = visibleHeight_;
            repaintCanvas();
            if (visibleHeight_ < fullHeight_) {
                // A result of 1 asks for another tick of the same period, which keeps the slide
                // going.
                return 1;
            }
            slideState_ = kOpen;
            if (autoOpen_) {
                autoOpen_ = false;
                restartTimer(kAutoOpenMs);
            } else {
                restartTimer(kOpenMs);
            }
            return 0;
        default:
            closePanel();
            return 0;
    }
}

void DistanceWidget::closePanel() {
    autoOpen_ = false;
    // On a closed panel, clearing autoOpen_ is enough to call off a delayed opening: the pending
    // tick still comes, finds the flag down and does nothing.
    if (slideState_ == kClosed) {
        return;
    }
    context_.core.scheduler().cancelTimer(&timer_);
    slideState_ = kClosed;
    visibleHeight_ = kTabHeight;
    top_ = bottomEdge_ - visibleHeight_;
    height_ = visibleHeight_;
    repaintCanvas();
}

void DistanceWidget::openPanelLater() {
    if (slideState_ != kClosed) {
        return;
    }
    startTimer(kOpenLaterMs);
    autoOpen_ = true;
}

void DistanceWidget::paint(Graphics& graphics) {
    const int32_t w = width_;
    const int32_t full = fullHeight_;
    const int32_t dx = left_;
    // The drawing is laid out for the full height and moved up as a whole, so while sliding its
    // lower part lies below bottomEdge_.
    const int32_t dy = bottomEdge_ - visibleHeight_;
    graphics.translate(dx, dy);

    graphics.setColor(backgroundColour_);
    graphics.fillTriangle(0, 9, 9, 9, 9, 0);
    graphics.fillTriangle(w, 9, w - 9, 9, w - 9, 0);
    graphics.fillRect(9, 0, w - 18, 9);
    graphics.fillRect(0, 9, w, full - 9);

    graphics.setColor(blendColor(kHighlightWeight, panelOutline_, backgroundColour_));
    graphics.drawLine(1, 9, 10, 0);
    graphics.drawLine(9, 1, w - 9, 1);
    graphics.drawLine(w - 10, 0, w - 1, 9);
    graphics.drawLine(1, 9, 1, full);
    graphics.drawLine(w - 2, 9, w - 2, full - 1);

    graphics.setColor(panelOutline_);
    graphics.drawLine(0, 9, 9, 0);
    graphics.drawLine(9, 0, w - 9, 0);
    graphics.drawLine(w - 9, 0, w, 9);
    graphics.drawLine(0, 9, 0, full - 1);
    graphics.drawLine(w - 1, 9, w - 1, full - 1);
    graphics.drawLine(0, full - 1, w - 1, full - 1);

    // The arrow shares the outline's colour.
    const int32_t c = w / 2;
    // The arrow points down on an open panel and up while it is closed or sliding.
    if (slideState_ == kOpen) {
        graphics.fillTriangle(c - 7, 3, c + 7, 3, c, 10);
    } else {
        graphics.fillTriangle(c - 7, 9, c + 7, 9, c, 2);
    }

    if (slideState_ != kClosed) {
        const int32_t iw = w - 8;
        // The upper box takes the delay as a second row. With rows of 26 it is 52 high, the lower
        // box starts at 70 and ends at 96, inside the full height of 104.
        const int32_t h1 = rows_ == 3 ? 2 * rowHeight_ : rowHeight_;
        const int32_t labelWidth = textWidth(panelFont_, labelText_);
        // The divider moves right of the middle when the label and the signal image need the room:
        // at w 240 it stands at 122, but a label of 90 with an image of 20 pushes it to 134.
        const int32_t split = std::max(iw / 2 + 6, labelWidth + imageWidth(signalImage_) + 24);

        graphics.setColor(panelFill_);
        graphics.fillRect(4, 14, iw, h1);
        graphics.setColor(lineColour_);
        graphics.drawRect(4, 14, iw, h1);
        graphics.drawLine(w / 2, 14, w / 2, rowHeight_ + 13);

        const int32_t y2 = h1 + 18;
        graphics.setColor(panelFill_);
        graphics.fillRect(4, y2, iw, rowHeight_);
        graphics.setColor(lineColour_);
        graphics.drawRect(4, y2, iw, rowHeight_);
        graphics.drawLine(split, y2, split, y2 + rowHeight_);

        graphics.setColor(textColour_);
        graphics.setFont(panelFont_);
        const bool leftToRight = context_.core.uiConfig().uiLeftToRight();
        const int32_t anchor =
            leftToRight ? Graphics::kLeft | Graphics::kTop : Graphics::kRight | Graphics::kTop;
        // Each text is centred in its half. At w 240 a distance 40 wide starts at 40; from right
        // to left it ends at 200 with a right anchor, which is the mirrored place.
        const int32_t distanceX = (w / 2 - textWidth(panelFont_, distanceText_)) / 2;
        const int32_t timeX = w / 2 + (w / 2 - textWidth(panelFont_, timeText_)) / 2;
        graphics.drawString(distanceText_, leftToRight ? distanceX : w - distanceX, 17, anchor);
        graphics.drawString(timeText_, leftToRight ? timeX : w - timeX, 17, anchor);

        if (rows_ == 3) {
            // The minutes row is centred under both halves.
            graphics.setFont(configFont(GuidanceScreenContext::kPlainSmall));
            graphics.drawString(minutesText_, iw / 2 + 4, rowHeight_ + 17,
                                Graphics::kHCenter | Graphics::kTop);
        }

        const int32_t t = y2;
        graphics.setFont(panelFont_);
        graphics.drawString(labelText_, 8, t + 4, Graphics::kLeft | Graphics::kTop);
        if (signalImage_) {
            graphics.drawImage(signalImage_.get(), (labelWidth + split + 16) / 2,
                               t + (rowHeight_ - imageHeight(signalImage_) + 4) / 2,
                               Graphics::kHCenter | Graphics::kTop);
        }
        graphics.drawString(directionText_, split + (w - split) / 2, t + 4,
                            Graphics::kHCenter | Graphics::kTop);
    }
    graphics.translate(-dx, -dy);
}

}  // namespace kelvor
