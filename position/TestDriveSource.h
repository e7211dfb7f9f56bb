#pragma once
// The simulated position source: drives along the current route at the route's own segment
// speeds (scaled by a speed factor in percent and limited in acceleration) and produces fixes
// as a receiver following the route would. It has no thread; it moves when it is polled, at
// most one step per 100 ms.
//
// The route's end: the drive stops at either of the route's two end ids. Route data gives the
// route's last segment in endIds[0] and 0 ("no second end") in endIds[1]; a route whose first
// segment is itself an end id ends the drive after that segment. The walk along the route's
// next-segment links is bounded (RouteWalk), so zero-length or cyclic route data cannot hang it.

#include <array>
#include <cstdint>

#include "foundation/GpsFix.h"
#include "foundation/PositionSource.h"
#include "guidance/RouteWalk.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"

namespace kelvor {

class ProjectionHelper;
class RouteData;
class TimeServices;

class TestDriveSource final : public PositionSource {
public:
    static constexpr uint32_t kStepIntervalMs = 100;
    static constexpr int32_t kDefaultSpeedFactor = 100;
    static constexpr int32_t kSatellites = 9;
    // The speed while moving stays within these.
    static constexpr int32_t kMinSpeed = 3;
    static constexpr int32_t kMaxSpeed = 300;
    // Speed units the speed may change by per second.
    static constexpr int32_t kAccelerationPerSecond = 5;
    // Fix statuses of the simulation.
    static constexpr int32_t kStatusNoRoute = 4;
    static constexpr int32_t kStatusMissedStep = 5;

    // The route, the clock and the projection must outlive the source.
    TestDriveSource(const RouteData& route, TimeServices& clock, ProjectionHelper& projection);

    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return true; }
    uint32_t getFix(GpsFix& out) override { return readFix(&out); }
    uint32_t fixCount() override { return readFix(nullptr); }
    int32_t sourceKind() const override { return kKindTestDrive; }

    // Starts the drive at the route's start; answers whether it is active (the route has ids and
    // a start).
    bool restart();
    // Halts: the source stands still at its last position.
    void clearFixFlags();
    int32_t speedFactor() const { return speedFactor_; }
    void setSpeedFactor(int32_t percent) { speedFactor_ = percent; }

    // The speed the drive moves at now (route distance units per second).
    int32_t currentSpeed() const { return speed_; }
    int32_t currentSegment() const { return currentSegment_; }
    bool endReached() const { return endReached_; }

private:
    // Steps when due, copies the fix into out (when given), answers the fix count.
    uint32_t readFix(GpsFix* out);
    void update(uint32_t now);
    void startAtFirstSegment(uint32_t now);
    void enterSegment(int32_t speed, int32_t segment, int32_t offset, uint32_t now, bool atEnd);
    void stepAlongRoute(uint32_t now);
    int32_t nextSpeed(int32_t target, uint32_t elapsed) const;
    void standStill(uint32_t now);
    void missedStep(uint32_t now);
    // Time of day moves on by the time since the last step.
    void advanceTime(uint32_t now);
    bool isEnd(int32_t segment) const { return segment == endIds_[0] || segment == endIds_[1]; }

    const RouteData& route_;
    TimeServices& clock_;
    ProjectionHelper& projection_;
    bool hasRoute_ = false;
    bool active_ = false;
    bool onRoute_ = false;
    uint32_t fixCount_ = 0;
    uint32_t lastStep_ = UINT32_MAX;
    int32_t currentSegment_ = 0;
    int32_t remaining_ = -1;
    int32_t speed_ = -1;
    bool endReached_ = false;
    GpsFix fix_;
    SegmentRecord current_;
    SegmentRecord next_;
    SegmentShape shape_;
    std::array<int32_t, 2> endIds_{-1, -1};
    int32_t speedFactor_ = kDefaultSpeedFactor;
    RouteWalk walk_;
};

}  // namespace kelvor
