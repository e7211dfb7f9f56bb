/*
 * Stacks the remaining distance and time, with any traffic delay, in a column split at a third of
 * its height. setBounds has to come first: layoutTexts wraps to the width it stores, and paint
 * centres on the section height it derives. paint then draws the wrapped lines, moving the origin
 * to the widget's corner and back again.
 */
#include "navigation/screens/ClockWidget.h"

#include "foundation/String.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

ClockWidget::ClockWidget(const GuidanceScreenContext& context, Font* font)
    : InstrumentWidget(context, font) {}

int32_t ClockWidget::preferredWidth() const {
    return font_ != nullptr ? 2 * font_->stringWidth(String("88:88")) : 0;
}

void ClockWidget::setBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
    left_ = x;
    top_ = y;
    width_ = w;
    height_ = h;
    right_ = x + w - 1;
    bottom_ = y + h - 1;
    // Whole-number division: a height of 100 gives a top section of 33 and leaves 67 for the time
    // and the delay.
    sectionHeight_ = h / 3;
    setDayColours(context_.dayColours());
}

void ClockWidget::layoutTexts() {
    wrap(distanceLines_, distanceText_, font_, 2, width_ - 2);
    wrap(timeLines_, timeText_, font_, 2, width_ - 2);
    wrap(minutesLines_, minutesText_, configFont(GuidanceScreenContext::kPlainSmall), 10,
         width_ - 2);
}

int32_t ClockWidget::drawLines(Graphics& graphics, WrappedText& lines, int32_t x, int32_t y,
                               int32_t step) {
    (void)lines.rewind();
    for (int32_t i = 0; i < lines.lineCount(); ++i) {
        (void)lines.drawNextLine(graphics, x, y, Graphics::kHCenter | Graphics::kTop);
        y += step;
    }
    // The y just below the last line; with no lines it is the y passed in.
    return y;
}

void ClockWidget::paint(Graphics& graphics) {
    const int32_t w = width_;
    const int32_t h = height_;
    graphics.translate(left_, top_);
    graphics.setColor(textColour_);
    graphics.setFont(font_);
    const int32_t fontHeight = font_ != nullptr ? font_->getHeight() : 0;
    const int32_t x = w / 2 + 1;
    drawLines(graphics, distanceLines_, x, (sectionHeight_ - fontHeight) / 2, fontHeight);

    const bool delay = trafficDelayShown();
    Font* small = configFont(GuidanceScreenContext::kPlainSmall);
    const int32_t smallHeight = small != nullptr ? small->getHeight() : 0;
    // Below the section line, two lines of time and the delay lines are centred as one block, or a
    // single line of time when there is no delay. With h 180, section 60, fonts of 20 and 12 and
    // one delay line, y is 60 + (180 - 40 - 12 - 60) / 2 = 94.
    const int32_t y =
        delay ? sectionHeight_ + (h - 2 * fontHeight - minutesLines_.lineCount() * smallHeight -
                                  sectionHeight_) /
                                     2
              : sectionHeight_ + (h - sectionHeight_ - fontHeight) / 2;
    drawLines(graphics, timeLines_, x, y, fontHeight);
    if (delay) {
        graphics.setFont(small);
        drawLines(graphics, minutesLines_, x, y + 2 * fontHeight, smallHeight);
    }

    graphics.setColor(lineColour_);
    graphics.drawLine(w, 0, w, h);
    graphics.drawLine(0, sectionHeight_, w, sectionHeight_);
    graphics.translate(-left_, -top_);
}

}  // namespace kelvor
