// Screen 404, the route summary during a drive: the destination, the distance and time left,
// the arrival time, the heading, and the delay the next traffic event on the route causes. On
// foot (navigation mode 6, no route record) it shows the walking distance and the local clock.
//
// How it meets the route and the helper:
// - the position update is onForwardedEvent; refresh (the back stack runs it on every push)
//   does the same; the mode is NavHelper::mode();
// - the route's first segment is RouteData::value13 and the route starts total4 into it (the
//   distance already travelled on it); a segment (SegmentRecord) gives the remaining distance
//   d and time t at its start, and its linked segment is nextSegment; a segment's own length
//   is SegmentLength's (the drop in remaining distance to the next, else its polyline);
// - the progress p into the current segment is the tracker status' distanceIn; the current
//   "leg" of the walking distance is that tracker status (kinds 1 and 4: on the route, carried
//   on), its target the status' segment and its distance distanceIn;
// - the traffic delay is the RouteEventRecord that NavHelper::routeEntryAfter finds ahead of
//   the vehicle's remaining distance.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "guidance/RouteEventRecord.h"
#include "guidance/SegmentRecord.h"
#include "ui/ScrollTextScreen.h"

namespace kelvor {

class Graphics;
class NavHelper;
class NavSession;
class WrappedText;

class Screen404 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 404;
    static constexpr int32_t kMenuStyle = 15;
    static constexpr int32_t kBackground = 0xFFFFFF;
    static constexpr int32_t kFrameColour = 0x8F9697;
    static constexpr int32_t kTextDestination = 245;
    static constexpr int32_t kTextTime = 331;
    static constexpr int32_t kTextHeading = 294;
    static constexpr int32_t kTextDistance = 330;
    static constexpr int32_t kTextArrival = 297;
    static constexpr int32_t kTextMapPoint = 249;
    static constexpr int32_t kTextHere = 496;
    static constexpr int32_t kTextMinutesLeft = 327;
    static constexpr int32_t kTextDelay = 345;
    static constexpr int32_t kModeNoRoute = 6;
    static constexpr int32_t kKindMapPoint = 11;
    static constexpr int32_t kKindCurrentPosition = 12;
    static constexpr int32_t kDestinationLines = 4;
    static constexpr int32_t kFixAgeSeconds = 15;
    static constexpr int32_t kBoxes = 5;

    struct Box {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };

    // helper must outlive the screen.
    Screen404(NavigatorCore& core, NavHelper& helper);
    ~Screen404() override;
    Screen404(const Screen404&) = delete;
    Screen404& operator=(const Screen404&) = delete;

    void init() override;
    // The position moved: the values again and a repaint (not on foot).
    void onForwardedEvent(int32_t a, int32_t b) override;
    void refresh() override;
    void onShow() override;
    void paintBody(Graphics& graphics) override;

    // The five boxes; the bottom of the last one + 2.
    int32_t paintContent(Graphics& graphics);
    // The values of the boxes from the route, the tracker and the traffic events.
    void recompute();
    // On foot: the distance along the route's segments; -1 when none could be measured.
    int32_t walkingDistance() const;
    // The boxes as paintContent lays them out for the current values and size.
    std::array<Box, kBoxes> layoutBoxes(int32_t& labelMargin, int32_t& valueGap) const;

    const SharedString& distanceText() const { return distance_; }
    const SharedString& timeText() const { return time_; }
    const SharedString& arrivalText() const { return arrival_; }
    const SharedString& clockText() const { return clock_; }
    const SharedString& headingText() const { return heading_; }
    const SharedString& trafficText() const { return traffic_; }
    int32_t trafficDelay() const { return delayMinutes_; }
    const String& destinationName() const { return destination_; }
    const WrappedText& destinationLines() const { return *destinationWrap_; }

    int32_t frameColour = kFrameColour;

private:
    NavSession* session() const;
    bool onFoot() const;
    void setHeading();
    // The destination wrapped into its box, at most four lines; the line count.
    int32_t wrapDestination(int32_t width) const;

    SharedString distance_;
    SharedString time_;
    SharedString walking_;
    SharedString arrival_;
    SharedString clock_;
    SharedString heading_;
    SharedString traffic_;
    int32_t delayMinutes_ = 0;
    std::array<SharedString, kBoxes> labels_;
    SharedString walkingTimeLabel_;
    String destination_;
    std::unique_ptr<WrappedText> scratch_;
    std::unique_ptr<WrappedText> destinationWrap_;
    SegmentRecord record_;
    RouteEventRecord entry_;
    NavHelper& helper_;
};

}  // namespace kelvor
