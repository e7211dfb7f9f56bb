/*
 * Draws a distance and a time side by side with a vertical line between them and, while a traffic
 * delay is shown, a minutes text along the bottom. setBounds fixes the column positions,
 * layoutTexts wraps the texts to widths taken from them, and paint draws the wrapped lines, so
 * they have to run in that order.
 */
#include "navigation/RemainingTimeWidget.h"

#include <algorithm>

#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

RemainingTimeWidget::RemainingTimeWidget(const GuidanceScreenContext& context, Font* font)
    : InstrumentWidget(context, font) {}

int32_t RemainingTimeWidget::preferredHeight() const {
    return font_ != nullptr ? font_->getHeight() : 0;
}

void RemainingTimeWidget::setBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
    left_ = x;
    top_ = y;
    width_ = w;
    height_ = h;
    right_ = x + w - 1;
    bottom_ = y + h - 1;
    const int32_t m4 = margin4();
    // With w = 100 and a margin of 4 this gives 91, and the left column below becomes 9.
    dividerX_ = w - 2 * m4 - 1;
    leftColumnWidth_ = 2 * m4 + 1;
    setDayColours(context_.dayColours());
}

void RemainingTimeWidget::layoutTexts() {
    wrap(distanceLines_, distanceText_, font_, 1, dividerX_ - 2);
    wrap(timeLines_, timeText_, font_, 1, width_ - 2);
    wrap(minutesLines_, minutesText_, font_, 1, dividerX_ - 2);
}

void RemainingTimeWidget::paint(Graphics& graphics) {
    const int32_t h = height_;
    graphics.translate(left_, top_);
    const bool delay = trafficDelayShown();
    const int32_t half = dividerX_ / 2;
    graphics.setColor(lineColour_);
    // With a delay the line stops at half height, which keeps the lower part free for the minutes.
    graphics.drawLine(half, 0, half, delay ? h / 2 : h);

    graphics.setColor(textColour_);
    graphics.setFont(font_);
    const int32_t fontHeight = font_ != nullptr ? font_->getHeight() : 0;
    const int32_t y = delay ? 2 : (h - fontHeight) / 2;
    const SharedString distance = distanceLines_.getText(true);
    const SharedString time = timeLines_.getText(true);
    const int32_t distanceWidth = textWidth(font_, distance);
    const int32_t timeWidth = textWidth(font_, time);
    const int32_t anchor = Graphics::kLeft | Graphics::kTop;
    // Centres the text left of the line: half = 45 and a 20 wide text give 23 / 2 + 3 = 14.
    graphics.drawString(distance, ((half - distanceWidth) - 2) / 2 + 3, y, anchor);
    graphics.drawString(time, (dividerX_ - 4 - timeWidth - half) / 2 + half + 2, y, anchor);

    if (delay) {
        const SharedString minutes = minutesLines_.getText(true);
        // The lower limit keeps a wide text from starting on or left of the line at
        // leftColumnWidth_.
        const int32_t x =
            std::max((dividerX_ - textWidth(font_, minutes)) / 2, leftColumnWidth_ + 1) + 1;
        graphics.drawString(minutes, x, h - margin4(), Graphics::kLeft | Graphics::kBottom);
    }

    graphics.setColor(lineColour_);
    graphics.drawLine(leftColumnWidth_, 0, leftColumnWidth_, h);
    // Undoes the translation above, since the caller's Graphics keeps its origin between calls.
    graphics.translate(-left_, -top_);
}

}  // namespace kelvor
