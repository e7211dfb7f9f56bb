#pragma once
// The base of the guidance screen's trip-value widgets: the remaining distance and time, the
// traffic delay of the route event ahead, the heading as a compass point and the GPS
// reception. The screen lays a widget out, refreshes it from the display record's change bits
// (update) and paints it last.

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/TimerListener.h"
#include "navigation/screens/GuidanceScreenContext.h"
#include "platform/Image.h"
#include "ui/UiElement.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Font;
class Graphics;
class TrafficDelaySource;

class InstrumentWidget : public UiElement, public TimerListener {
public:
    static constexpr int32_t kWidgetId = 0;
    static constexpr int32_t kTextTimeSuffix = 327;
    static constexpr int32_t kTextTrafficMinutes = 345;
    static constexpr int32_t kScreenPanel = 400;
    static constexpr int32_t kScreenArrows = 401;
    // The navigation session's guidance states in which there is no heading to show.
    static constexpr int32_t kStatusIdle = 0;
    static constexpr int32_t kStatusArrived = 6;

    InstrumentWidget(const GuidanceScreenContext& context, Font* font);
    ~InstrumentWidget() override;

    int32_t onTimer(int32_t timerId) override;
    virtual void setDayColours(bool day);
    virtual int32_t preferredWidth() const { return 0; }
    virtual int32_t preferredHeight() const { return 0; }
    virtual void setBounds(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    using UiElement::paint;
    virtual void paint(Graphics& graphics) = 0;
    virtual void layoutTexts() = 0;
    virtual void openPanel() {}
    virtual void closePanel() {}
    virtual void openPanelLater() {}
    virtual bool isSliding() const { return false; }
    // The screen's widget painting draws the widget itself.
    void paint(Graphics& graphics, bool highlighted) override;

    // The refresh from the display record's change bits (0xffff after a change of guidance
    // state).
    void update(uint32_t bits);

    // The catalogue image of the GPS reception for a satellite count (a count of -1, none
    // known, counts as below 1).
    static int32_t signalImageId(int32_t satellites, bool day);

    const SharedString& distanceText() const { return distanceText_; }
    const SharedString& timeText() const { return timeText_; }
    const SharedString& clockText() const { return clockText_; }
    const SharedString& minutesText() const { return minutesText_; }
    const SharedString& directionText() const { return directionText_; }
    const SharedRef<Image>& signalImage() const { return signalImage_; }
    int32_t backgroundColour() const { return backgroundColour_; }
    int32_t textColour() const { return textColour_; }
    int32_t lineColour() const { return lineColour_; }

protected:
    // The current guidance screen while the traffic feature is on and the core's current
    // screen is 400 or 401 with a route event ahead; else null.
    const TrafficDelaySource* trafficScreen() const;
    // A traffic delay counts as shown: the screen above and a delay that is not 0.
    bool trafficDelayShown() const;
    // The display scale's margin (4S + 50) / 100.
    int32_t margin4() const;
    // Lays text out in font, at most maxLines lines of width pixels.
    void wrap(WrappedText& lines, const SharedString& text, const Font* font, int32_t maxLines,
              int32_t width);
    Font* configFont(int32_t index) const;
    void repaintCanvas();

    GuidanceScreenContext context_;
    Font* font_;
    int32_t backgroundColour_ = 0;
    int32_t textColour_ = 0;
    int32_t lineColour_ = 0;
    SharedString distanceText_;
    SharedString timeText_;
    // The time left without its suffix, for a strip too narrow for the whole text.
    SharedString clockText_;
    SharedString minutesText_;
    SharedString directionText_;
    bool compact_ = false;
    SharedRef<Image> signalImage_;
    WrappedText distanceLines_;
    WrappedText timeLines_;
    WrappedText minutesLines_;
};

}  // namespace kelvor
