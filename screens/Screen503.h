// Screen 503, the summary of the planned route before the drive: where it starts and ends,
// its total distance and its total time. It reads the planning handler's chosen (or
// previewed) alternative and the two places of the last route request.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "ui/ScrollTextScreen.h"

namespace kelvor {

class Graphics;
class RoutePlanHandler;
class WrappedText;

class Screen503 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 503;
    static constexpr int32_t kMenuStyle = 15;
    static constexpr int32_t kTextFirstTitle = 171;
    static constexpr int32_t kTextTitle = 178;
    static constexpr int32_t kTextDistance = 298;
    static constexpr int32_t kTextTime = 299;
    static constexpr int32_t kTextOrigin = 234;
    static constexpr int32_t kTextDestination = 245;
    static constexpr int32_t kTextHere = 265;
    static constexpr int32_t kTextMinutesUnit = 327;
    // A place of this kind is the current position.
    static constexpr int32_t kKindCurrentPosition = 12;
    static constexpr int32_t kPlaceLines = 4;

    // handler must outlive the screen.
    Screen503(NavigatorCore& core, RoutePlanHandler& handler);
    ~Screen503() override;

    void init() override;
    // The two places, then the values.
    void onShow() override;
    void paintBody(Graphics& graphics) override;

    // Brings the distance and time texts up to date when either changed; whether they did.
    bool updateValues();
    const SharedString& distanceText() const { return distanceValue_; }
    const SharedString& timeText() const { return timeValue_; }
    const String& originText() const { return origin_; }
    const String& destinationText() const { return destination_; }
    // The group gap 2(f + 25) / 100.
    int32_t margin() const;

private:
    int32_t paintLabelled(Graphics& graphics, const SharedString& label, const String& text,
                          int32_t lines, int32_t y);

    SharedString distanceLabel_;
    SharedString timeLabel_;
    SharedString originLabel_;
    SharedString destinationLabel_;
    SharedString distanceValue_;
    SharedString timeValue_;
    String origin_;
    String destination_;
    int32_t lastDistance_ = 0;
    int32_t lastTime_ = 0;
    bool valuesSet_ = false;
    RoutePlanHandler& handler_;
};

}  // namespace kelvor
