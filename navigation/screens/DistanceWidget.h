#pragma once
// The instrument widget of the distance layouts: a tab at the bottom edge of the screen from
// which a panel slides up (10 px every 30 ms) with the remaining distance and time, the traffic
// delay when one is shown, the GPS reception and the heading. It closes by itself after 4000 ms,
// or 2000 ms when it opened by itself.

#include <cstdint>

#include "foundation/Timer.h"
#include "navigation/screens/InstrumentWidget.h"

namespace kelvor {

class DistanceWidget final : public InstrumentWidget {
public:
    static constexpr int32_t kClosed = 0;
    static constexpr int32_t kSliding = 1;
    static constexpr int32_t kOpen = 2;
    static constexpr int32_t kTabHeight = 9;
    static constexpr int32_t kSlideStep = 10;
    static constexpr int32_t kSlidePeriodMs = 30;
    static constexpr int32_t kOpenMs = 4000;
    static constexpr int32_t kAutoOpenMs = 2000;
    static constexpr int32_t kOpenLaterMs = 500;
    static constexpr int32_t kTextLabel = 250;
    static constexpr int32_t kHighlightWeight = 80;

    DistanceWidget(const GuidanceScreenContext& context, Font* font, Font* panelFont);
    ~DistanceWidget() override;

    int32_t onTimer(int32_t timerId) override;
    void setDayColours(bool day) override;
    // x, the width w and the panel's bottom edge h; the panel closes.
    void setBounds(int32_t x, int32_t y, int32_t w, int32_t h) override;
    using InstrumentWidget::paint;
    void paint(Graphics& graphics) override;
    void layoutTexts() override;
    void openPanel() override;
    void closePanel() override;
    void openPanelLater() override;
    bool isSliding() const override { return slideState_ == kSliding; }

    int32_t slideState() const { return slideState_; }
    int32_t visibleHeight() const { return visibleHeight_; }
    int32_t fullHeight() const { return fullHeight_; }
    int32_t rows() const { return rows_; }
    bool autoOpen() const { return autoOpen_; }
    const Timer& timer() const { return timer_; }

private:
    void startTimer(int32_t periodMs);
    // A cancel and a start: starting an armed timer would keep its old due time.
    void restartTimer(int32_t periodMs);

    Font* panelFont_;
    SharedString labelText_;
    int32_t rows_ = 3;
    int32_t slideState_ = kClosed;
    bool autoOpen_ = false;
    int32_t visibleHeight_ = kTabHeight;
    int32_t fullHeight_ = 0;
    int32_t rowHeight_ = 0;
    int32_t bottomEdge_ = 0;
    int32_t panelFill_ = 0;
    int32_t panelOutline_ = 0;
    Timer timer_;
};

}  // namespace kelvor
