#include "navigation/screens/RemainingTimeWidget.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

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
    dividerX_ = w - 2 * m4 - 1;
    leftColumnWidth_ = 2 * m4 + 1;
    setDayColours(context_.dayColours());
}

namespace {

int32_t heightOf(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

}  // namespace

void RemainingTimeWidget::layoutTexts() {
    delayLaidOut_ = trafficDelayShown();
    minutesFont_ = font_;
    layoutValues(height_);
    // The delay stands under the values, so both lines must fit the strip's height (a bar
    // about two small lines high on the phone): the delay takes the small plain font where
    // the widget's is too high, and the values the small bold one where that is still so.
    if (delayLaidOut_ && heightOf(stripFont_) + heightOf(minutesFont_) > height_) {
        if (Font* small = context_.core.uiConfig().font(GuidanceScreenContext::kPlainSmall);
            small != nullptr && heightOf(small) < heightOf(font_)) {
            minutesFont_ = small;
        }
        if (heightOf(stripFont_) + heightOf(minutesFont_) > height_) {
            layoutValues(height_ - heightOf(minutesFont_));
        }
    }
    wrap(minutesLines_, minutesText_, minutesFont_, 1, dividerX_ - 2);
}

void RemainingTimeWidget::layoutValues(int32_t maxHeight) {
    // Each value is centred in its own half of the strip, so each must fit that half whole: in
    // the strip's font, else without the time's suffix, else both again in the small bold font
    // (the platform's fonts are large for a 240-wide strip). Where nothing fits, the smallest
    // choice is cut.
    Font* const fonts[] = {font_, context_.core.uiConfig().font(GuidanceScreenContext::kBoldSmall)};
    const SharedString* const times[] = {&timeText_, &clockText_};
    const SharedString* time = &clockText_;
    stripFont_ = nullptr;
    for (Font* font : fonts) {
        if (font == nullptr ||
            (font != font_ && font_ != nullptr && font->getHeight() >= font_->getHeight())) {
            continue;
        }
        stripFont_ = font;
        if (font->getHeight() > maxHeight) {
            continue;
        }
        for (const SharedString* candidate : times) {
            time = candidate;
            if (textWidth(font, distanceText_) <= distanceWidth() &&
                textWidth(font, *candidate) <= timeWidth()) {
                wrap(distanceLines_, distanceText_, font, 1, distanceWidth());
                wrap(timeLines_, *candidate, font, 1, timeWidth());
                return;
            }
        }
    }
    wrap(distanceLines_, distanceText_, stripFont_, 1, distanceWidth());
    wrap(timeLines_, *time, stripFont_, 1, timeWidth());
}

int32_t RemainingTimeWidget::distanceWidth() const {
    // Centred on about half / 2, the text stays right of the left column's line and left of
    // the divider up to this width.
    const int32_t half = dividerX_ / 2;
    return std::min(half - 2 * leftColumnWidth_ + 2, half - 6);
}

int32_t RemainingTimeWidget::timeWidth() const { return dividerX_ - dividerX_ / 2 - 4; }

void RemainingTimeWidget::paint(Graphics& graphics) {
    const bool delay = trafficDelayShown();
    if (delay != delayLaidOut_) {
        layoutTexts();
    }
    const int32_t h = height_;
    graphics.translate(left_, top_);
    const int32_t half = dividerX_ / 2;
    graphics.setColor(lineColour_);
    graphics.drawLine(half, 0, half, delay ? h / 2 : h);

    graphics.setColor(textColour_);
    Font* const valueFont = stripFont_ != nullptr ? stripFont_ : font_;
    graphics.setFont(valueFont);
    const int32_t fontHeight = heightOf(valueFont);
    int32_t y = delay ? 2 : (h - fontHeight) / 2;
    int32_t minutesBottom = h - margin4();
    if (delay && y + fontHeight > minutesBottom - heightOf(minutesFont_)) {
        // A strip too low for these margins shares its spare rows out above, between and
        // below the two lines.
        const int32_t spare = std::max(0, h - fontHeight - heightOf(minutesFont_));
        y = spare / 3;
        minutesBottom = h - spare / 3;
    }
    const SharedString distance = distanceLines_.getText(true);
    const SharedString time = timeLines_.getText(true);
    const int32_t distanceWidth = textWidth(valueFont, distance);
    const int32_t timeWidth = textWidth(valueFont, time);
    const int32_t anchor = Graphics::kLeft | Graphics::kTop;
    graphics.drawString(distance, ((half - distanceWidth) - 2) / 2 + 3, y, anchor);
    graphics.drawString(time, (dividerX_ - 4 - timeWidth - half) / 2 + half + 2, y, anchor);

    if (delay) {
        if (valueFont != minutesFont_) {
            graphics.setFont(minutesFont_);
        }
        const SharedString minutes = minutesLines_.getText(true);
        const int32_t x =
            std::max((dividerX_ - textWidth(minutesFont_, minutes)) / 2, leftColumnWidth_ + 1) + 1;
        graphics.drawString(minutes, x, minutesBottom, Graphics::kLeft | Graphics::kBottom);
    }

    graphics.setColor(lineColour_);
    graphics.drawLine(leftColumnWidth_, 0, leftColumnWidth_, h);
    graphics.translate(-left_, -top_);
}

}  // namespace kelvor
