#pragma once
// The instrument widget of the side-column layout: the remaining distance in the top third,
// the remaining time below it and the traffic delay under the time when one is shown.

#include <cstdint>

#include "navigation/screens/InstrumentWidget.h"

namespace kelvor {

class ClockWidget final : public InstrumentWidget {
public:
    ClockWidget(const GuidanceScreenContext& context, Font* font);

    // Twice the width of "88:88".
    int32_t preferredWidth() const override;
    void setBounds(int32_t x, int32_t y, int32_t w, int32_t h) override;
    using InstrumentWidget::paint;
    void paint(Graphics& graphics) override;
    void layoutTexts() override;

    int32_t sectionHeight() const { return sectionHeight_; }

private:
    static int32_t drawLines(Graphics& graphics, WrappedText& lines, int32_t x, int32_t y,
                             int32_t step);

    int32_t sectionHeight_ = 0;
};

}  // namespace kelvor
