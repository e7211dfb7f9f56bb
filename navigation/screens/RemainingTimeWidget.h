#pragma once
// The instrument widget of the strip layouts: the remaining distance and time side by side,
// and the traffic delay under them when one is shown.

#include <cstdint>

#include "navigation/screens/InstrumentWidget.h"

namespace kelvor {

class RemainingTimeWidget final : public InstrumentWidget {
public:
    RemainingTimeWidget(const GuidanceScreenContext& context, Font* font);

    int32_t preferredHeight() const override;
    void setBounds(int32_t x, int32_t y, int32_t w, int32_t h) override;
    using InstrumentWidget::paint;
    void paint(Graphics& graphics) override;
    void layoutTexts() override;

    int32_t dividerX() const { return dividerX_; }
    int32_t leftColumnWidth() const { return leftColumnWidth_; }
    // The widest distance and time that stay whole inside their halves of the strip.
    int32_t distanceWidth() const;
    int32_t timeWidth() const;

    // The font the two values are laid out in: the widget's, or a smaller one.
    Font* stripFont() const { return stripFont_; }
    // The font of the traffic delay's line: the widget's, or the small plain one where the
    // strip is too low for two lines of it.
    Font* minutesFont() const { return minutesFont_; }

private:
    // Lays both values out in the widget's font or the small bold one, the largest that is at
    // most maxHeight high and fits their halves of the strip.
    void layoutValues(int32_t maxHeight);

    Font* stripFont_ = nullptr;
    Font* minutesFont_ = nullptr;
    // Whether the texts were laid out for a strip that shows a traffic delay.
    bool delayLaidOut_ = false;
    int32_t dividerX_ = 0;
    int32_t leftColumnWidth_ = 0;
};

}  // namespace kelvor
