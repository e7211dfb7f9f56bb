#pragma once
// Matches each position fix to the route: it judges the fix, follows a set of competing
// candidate legs through the road graph, decides whether the vehicle left the route, carries the
// position on along the route while fixes are missing, and writes its verdict into a
// TrackerStatus. It is the store of its own candidate legs.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/GpsFix.h"
#include "guidance/RouteLegStore.h"
#include "guidance/RouteWalk.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "guidance/TileQuadtree.h"
#include "guidance/TrackerStatus.h"

namespace kelvor {

class MapAreaQuery;
class ProjectionHelper;
class RouteData;
class RouteLegEntry;

class RouteTracker : public RouteLegStore {
public:
    static constexpr int32_t kPoolCapacity = 150;
    static constexpr int32_t kActiveCapacity = 20;
    static constexpr int32_t kWaitingCapacity = 100;
    static constexpr int32_t kNoCourse = static_cast<int32_t>(0x80000000);
    static constexpr int32_t kNoElapsed = 0x7fffffff;
    // A position within this of a leg's polyline (squared metres) is held by the leg.
    static constexpr int64_t kAcceptSqM = 4900;
    static constexpr int32_t kSeedHalfBoxM = 70;
    static constexpr int32_t kSeedSegments = 5;
    static constexpr int32_t kMaxNoFixRun = 20;
    static constexpr int32_t kMaxCarrySteps = 10;
    static constexpr int32_t kMaxJunctionWaits = 3;
    static constexpr int32_t kSmoothingLimitM = 105;
    static constexpr int32_t kNearRouteHoldRadiusM = 100;
    // A standing receiver's fixes within this of where it stopped are taken as that place.
    static constexpr int32_t kStandingHoldRadiusM = 15;
    static constexpr int32_t kRouteSearchSegmentsPastNearest = 50;

    // The projection is the main loop's; it must outlive the tracker.
    explicit RouteTracker(ProjectionHelper& projection);
    ~RouteTracker() override;
    RouteTracker(const RouteTracker&) = delete;
    RouteTracker& operator=(const RouteTracker&) = delete;

    virtual void setGraph(const RouteData* graph);
    virtual void start(int32_t startLatitude, int32_t startLongitude, int32_t nearRouteRadius,
                       int32_t startRadius, int32_t endRadius, bool noStartPoint);
    virtual void reset();
    // The verdict on fix, written into status; its status code is returned.
    virtual TrackerStatus::Kind onPosition(const GpsFix& fix, TrackerStatus& status);
    virtual void resetFix();
    virtual void setSmoothing(bool on);
    virtual void updateSmoothing(const TrackerStatus& status);
    virtual void resetSmoothing();
    // Subtracts the smoothing offset from point (x, y) while smoothing is on.
    virtual void applySmoothing(std::array<int32_t, 2>& point) const;

    // What callers and tests read of the tracker's state.
    const TrackerStatus& lastResult() const { return last_; }
    const GpsFix& currentFix() const { return current_; }
    int32_t searchRadiusSquared() const { return distanceLimit; }
    int32_t confidence() const { return confidence_; }
    bool isStanding() const { return standing_; }
    bool isTracking() const { return tracking_; }
    bool isRouteSet() const { return routeSet_; }
    int32_t noFixRun() const { return noFixRun_; }
    int32_t interval() const { return interval_; }
    int32_t updateCounter() const { return updateCounter_; }
    // Legs made and not yet released.
    int32_t liveLegCount() const { return legCount() - (freeTop() + 1); }
    int32_t waitingLegCount() const { return static_cast<int32_t>(waiting_.size()); }
    std::array<int32_t, 2> smoothingOffset() const { return {smoothX_, smoothY_}; }

protected:
    // Carries the position on along the route without a fix; false when it cannot.
    virtual bool carryOn(bool mayJump, TrackerStatus& out);
    virtual bool seedCandidates();
    virtual void pruneCandidates();
    virtual void expandCandidates(RouteLegEntry* leg, bool accepting, int32_t distance);
    virtual void scoreCandidates();
    virtual bool addCandidate(RouteLegEntry* leg);
    virtual void removeCandidate(int32_t activeIndex);
    virtual void clearMarks();
    virtual void markForward(RouteLegEntry* from);
    virtual bool nearSegmentPoint(const RouteLegEntry& leg) const;
    virtual bool nearLegEnd(const RouteLegEntry& leg) const;
    virtual bool isOffRoute();
    virtual bool isRouteEnd(const RouteLegEntry& leg) const;
    virtual void updateSearchRadius(int32_t satellites);
    virtual void updateNearStart();
    virtual void checkBestAgainstCourse();
    virtual void updateConfidence();
    virtual void preferPrevious();
    virtual void fillResult(TrackerStatus& out);
    virtual bool checkNearRoute();
    virtual bool locateNearestRouteSegment(int32_t cx, int32_t cy, int32_t radius);
    // Whether a segment of the route lies within the radius of the fix: found through the
    // route's tile quadtree, so that its cost does not grow with the route.
    virtual bool routeWithinRadius(int32_t radius);
    // The same by a walk along the route from its first segment, which gives up once it has
    // come no nearer for kRouteSearchSegmentsPastNearest segments: for a search square that
    // meets more tiles than the tree's walk collects.
    bool walkFindsRoute(int64_t radiusSquared);

private:
    struct NearestRoute {
        bool found = false;
        int32_t segmentId = 0;  // negative when the route runs against the stored order
        int32_t along = 0;      // metres along the segment in the route's direction
        int32_t x = 0;
        int32_t y = 0;
    };

    // The smallest squared distance from the fix to the polyline in shape_.
    int64_t nearestSquaredToShape() const;
    // The matching of a valid fix, writing out.
    void matchFix(TrackerStatus& out);
    void projectFix();
    // True when the current fix lies within kStandingHoldRadiusM of held (or cannot be measured).
    bool isHeld(const GpsFix& held);
    // A leg for the signed id: a live one, else one made anew (null when none can be made).
    RouteLegEntry* legFor(int32_t segmentId);
    RouteLegEntry* findLive(int32_t segmentId) const;
    bool poolExhausted() const;
    void hold(RouteLegEntry* leg);
    void unhold(RouteLegEntry* leg);
    // Lowers a reference; a leg no longer referenced drops its children and goes back to the
    // free list.
    void dropReference(RouteLegEntry* leg);
    void dropChild(RouteLegEntry* parent, size_t slot);
    void setBest(RouteLegEntry*& slot, RouteLegEntry* leg);
    void addWaiting(RouteLegEntry* leg);
    void removeWaiting(const RouteLegEntry* leg);
    // Links the leg's children along every enterable connection.
    bool makeChildren(RouteLegEntry* leg);
    void passMarks(const RouteLegEntry& parent, RouteLegEntry& child) const;
    // A walk over the children starts: no leg counts as reached by it yet.
    void beginWalk();
    // True when the walk reaches the leg for the first time (and marks it reached).
    bool reach(RouteLegEntry& leg);
    bool reached(const RouteLegEntry& leg) const;
    // Appends the leg's children to the scratch list: the expansion goes through them as they
    // were, while its own steps drop or link children; the first index is returned.
    size_t snapshotChildren(const RouteLegEntry& leg);
    void emptyStore();
    // Releases waiting legs that no active or held leg reaches (rings of children).
    void collectUnreachable();
    // A leg holds the position while it lies within 70 m of the leg's polyline: the same test
    // that keeps a leg among the active ones.
    bool acceptsPosition(const RouteLegEntry& leg) const { return nearSegmentPoint(leg); }
    int32_t scoreOf(const RouteLegEntry* leg) const;
    // The leg's point at a distance along its direction of travel, and the heading there.
    void pointAlong(const RouteLegEntry& leg, int32_t along, int32_t& x, int32_t& y,
                    int32_t& heading) const;
    void legEnd(const RouteLegEntry& leg, int32_t& x, int32_t& y, int32_t& heading) const;
    bool realJunction(const RouteLegEntry& leg) const;
    bool routeStartPoint(int32_t& x, int32_t& y);
    bool routeEndPoint(int32_t& x, int32_t& y);
    static int32_t elapsedBetween(const GpsFix& newer, const GpsFix& older);

    ProjectionHelper& projection_;
    const RouteData* graph_ = nullptr;
    std::unique_ptr<MapAreaQuery> query_;
    TileQuadtree tiles_;
    std::vector<RouteLegEntry*> waiting_;

    GpsFix current_;
    GpsFix previous_;
    int32_t startX_ = 0, startY_ = 0;
    int32_t nearRouteRadius_ = 0, startRadius_ = 0, endRadius_ = 0;
    int32_t routeStartState_ = 0;  // 0 not computed, 1 known, -1 none
    int32_t routeStartX_ = 0, routeStartY_ = 0;
    int32_t routeEndState_ = 0;
    int32_t routeEndX_ = 0, routeEndY_ = 0;
    int32_t fixX_ = 0, fixY_ = 0;
    int32_t confidence_ = 5;
    int32_t speedMetres_ = 0;
    bool standing_ = false;
    bool heldInPlace_ = false;  // standing, and the fix was taken as the place it stopped
    bool courseTrusted_ = false;
    bool nearStart_ = false;
    bool offRoute_ = false;
    bool nearRoute_ = false;
    int32_t lastSpeed_ = -1;
    int32_t interval_ = -1;
    // Carrying on without a fix.
    int32_t carrySteps_ = 0;
    int32_t carryElapsed_ = 0;
    bool carryStopped_ = false;
    bool singleLegOnly_ = false;
    int32_t carryJumps_ = 0;
    int32_t junctionWaits_ = 0;
    int32_t noFixRun_ = 0;

    SegmentShape shape_;
    SegmentRecord record_;
    TrackerStatus last_;
    RouteLegEntry* best_ = nullptr;
    RouteLegEntry* marginBest_ = nullptr;
    RouteLegEntry* previousBest_ = nullptr;
    int32_t updateCounter_ = 0;
    bool tracking_ = false;
    bool routeSet_ = false;
    int32_t progressId_ = 0;  // segment of the last best candidate
    NearestRoute nearest_;
    RouteWalk walk_;
    uint64_t reachWalk_ = 0;  // the walk over the children under way; legs keep the last one
    std::vector<RouteLegEntry*> stack_;
    // Snapshots of children for the nested expansions, kept so a fix allocates nothing.
    std::vector<RouteLegEntry*> childScratch_;

    int32_t smoothX_ = 0, smoothY_ = 0;
    int32_t rawX_ = 0, rawY_ = 0;
    bool smoothing_ = false;
};

}  // namespace kelvor
