#include "guidance/RouteTracker.h"

#include "foundation/MapAreaQuery.h"
#include "foundation/PlaneGeometry.h"
#include "guidance/Polyline.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/RouteLegEntry.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kelvor {

namespace {

constexpr int32_t kMinIntervalMs = 1000;
constexpr int32_t kStandBelowDmPerS = 9;  // a moving vehicle stands below this
constexpr int32_t kMoveFromDmPerS = 24;   // a standing vehicle moves again from this
constexpr int32_t kTrustedCourseFromDmPerS = 23;
constexpr int32_t kMaxTurnRateDegPerS = 31;
constexpr int32_t kMaxSpeedChangeDmPerS2 = 56;  // dm/s gained or lost per second
constexpr int32_t kScoreFloor = 1000;
constexpr int32_t kNoTag = -1;

bool isSet(int32_t coordinate) { return coordinate != GpsFix::kNoCoordinate; }

int32_t clampToInt(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

RouteTracker::RouteTracker(ProjectionHelper& projection)
    : RouteLegStore(kPoolCapacity, kActiveCapacity),
      projection_(projection),
      walk_(RouteWalk::kDefaultStepCap) {
    waiting_.reserve(kWaitingCapacity);
    stack_.reserve(kPoolCapacity);
    childScratch_.reserve(kPoolCapacity * 4);
    last_.clear();
    course = -1;
}

RouteTracker::~RouteTracker() = default;

void RouteTracker::setGraph(const RouteData* routeGraph) {
    emptyStore();
    graph_ = routeGraph;
    graph = routeGraph;
    query_ = routeGraph != nullptr ? routeGraph->createAreaQuery() : nullptr;
    projection_.setRoute(routeGraph);
}

void RouteTracker::start(int32_t startLatitude, int32_t startLongitude, int32_t nearRouteRadius,
                         int32_t startRadius, int32_t endRadius, bool noStartPoint) {
    nearRouteRadius_ = nearRouteRadius;
    startRadius_ = startRadius;
    endRadius_ = endRadius;
    if (graph_ != nullptr) {
        projection_.setOrigin(graph_->total2(), graph_->total1(), graph_->total3());
    }
    std::array<int32_t, 2> metres{};
    nearStart_ = isSet(startLatitude) && isSet(startLongitude) && !noStartPoint &&
                 projection_.toMetres(startLatitude, startLongitude, metres);
    if (nearStart_) {
        startX_ = metres[0];
        startY_ = metres[1];
    }
    routeStartState_ = 0;
    routeEndState_ = 0;
    // A new route is judged afresh: being off the last route (the usual reason for this one)
    // says nothing about this route, and that verdict held over would have the new route asked
    // for again before the driver could turn onto it.
    offRoute_ = false;
    resetSmoothing();
    routeSet_ = true;
}

void RouteTracker::reset() {
    emptyStore();
    progressId_ = 0;
    routeSet_ = false;
    last_.segmentId = 0;
}

void RouteTracker::resetFix() { previous_.init(); }

void RouteTracker::setSmoothing(bool on) {
    smoothing_ = on;
    resetSmoothing();
}

void RouteTracker::resetSmoothing() {
    smoothX_ = smoothY_ = 0;
    rawX_ = rawY_ = 0;
}

void RouteTracker::applySmoothing(std::array<int32_t, 2>& point) const {
    if (smoothing_) {
        point[0] -= smoothX_;
        point[1] -= smoothY_;
    }
}

void RouteTracker::updateSmoothing(const TrackerStatus& status) {
    if (!smoothing_ || !isSet(current_.latitude) || !isSet(current_.longitude)) {
        return;
    }
    std::array<int32_t, 2> metres{};
    if (!projection_.toMetres(current_.latitude, current_.longitude, metres)) {
        return;
    }
    rawX_ = metres[0] - status.x;
    rawY_ = metres[1] - status.y;
    smoothX_ = clampToInt((7 * int64_t{smoothX_} + rawX_) / 8);
    smoothY_ = clampToInt((7 * int64_t{smoothY_} + rawY_) / 8);
    if (smoothX_ < -kSmoothingLimitM || smoothX_ > kSmoothingLimitM ||
        smoothY_ < -kSmoothingLimitM || smoothY_ > kSmoothingLimitM) {
        resetSmoothing();
    }
}

int32_t RouteTracker::elapsedBetween(const GpsFix& newer, const GpsFix& older) {
    // Receiver times when both fixes carry one, else the times they were received.
    int64_t ms = 0;
    if (newer.timeOfDay >= 0 && older.timeOfDay >= 0) {
        ms = int64_t{newer.timeOfDay} - older.timeOfDay;
        if (ms < -12LL * 3600 * 1000) {
            ms += 24LL * 3600 * 1000;  // across midnight
        }
    } else {
        ms = static_cast<int32_t>(static_cast<uint32_t>(newer.stamp) -
                                  static_cast<uint32_t>(older.stamp));
    }
    return static_cast<int32_t>(std::max<int64_t>(ms, kMinIntervalMs));
}

TrackerStatus::Kind RouteTracker::onPosition(const GpsFix& fix, TrackerStatus& status) {
    if (fix.status != GpsFix::kStatusNone && fix.timeOfDay >= 0 && current_.timeOfDay >= 0) {
        interval_ = elapsedBetween(fix, current_);
    } else if (current_.stamp == GpsFix::kNoValue && current_.timeOfDay == GpsFix::kNoValue) {
        interval_ = kMinIntervalMs;  // the first fix: nothing to measure from
    } else {
        interval_ = std::max(static_cast<int32_t>(static_cast<uint32_t>(fix.stamp) -
                                                  static_cast<uint32_t>(current_.stamp)),
                             kMinIntervalMs);
    }
    current_.copy(fix);
    if (current_.timeOfDay >= 0 && previous_.timeOfDay >= 0) {
        int64_t ms = int64_t{current_.timeOfDay} - previous_.timeOfDay;
        if (ms < -12LL * 3600 * 1000) {
            ms += 24LL * 3600 * 1000;  // across midnight
        }
        if (ms < 0) {
            // The receiver's time went back: it started over (or a log joins two drives), so
            // the last fix says nothing about how plausible this one is.
            previous_.init();
        }
    }
    if (GpsFix::countsAsDegraded(current_.status)) {
        current_.status = GpsFix::kStatusDegraded;
    }
    if (current_.status == GpsFix::kStatusValid && previous_.status == GpsFix::kStatusValid) {
        // Below the speed at which a course is trusted, a receiver's course is noise: a missing
        // one or one that swings is no sign of a bad fix there (walking, creeping, standing).
        const bool slow = current_.speed >= 0 && current_.speed < kTrustedCourseFromDmPerS;
        const bool wasSlow = previous_.speed < kTrustedCourseFromDmPerS;
        bool implausible = !slow && (current_.course == kNoCourse || current_.course < 0);
        if (!implausible && previous_.speed >= 0 && current_.speed >= 0) {
            // The rates are measured over the time since the fix they are compared with: after
            // degraded fixes that fix is older than the last interval, and a course reached in
            // a turn over several seconds must not read as a jump (which would degrade every
            // later fix until the course came back).
            const int32_t since = elapsedBetween(current_, previous_);
            const bool courses = !slow && !wasSlow && current_.course >= 0 && previous_.course >= 0;
            const int64_t turn =
                courses ? angleDelta(current_.course % 360, previous_.course % 360) : 0;
            const int64_t speedChange = std::abs(int64_t{current_.speed} - previous_.speed);
            implausible = turn * 1000 / since >= kMaxTurnRateDegPerS ||
                          speedChange * 1000 / since >= kMaxSpeedChangeDmPerS2;
        }
        if (implausible) {
            current_.status = GpsFix::kStatusDegraded;
        }
    }
    if (current_.status == GpsFix::kStatusNone || current_.status == GpsFix::kStatusInvalid) {
        noFixRun_ = std::min(noFixRun_ + 1, kMaxNoFixRun + 1);
    } else {
        noFixRun_ = 0;
    }
    if (current_.status == GpsFix::kStatusValid) {
        const int32_t speed = std::max(current_.speed, 0);
        standing_ = standing_ ? speed < kMoveFromDmPerS : speed < kStandBelowDmPerS;
        heldInPlace_ = false;
        if (standing_) {
            current_.speed = 0;
            lastSpeed_ = 0;
            // A standing receiver's position wanders: it is held where the vehicle stopped. A
            // receiver that moved farther than that while below the moving speed (walking
            // pace, a crawl in a queue) is where it says, or it would stay frozen for good.
            if (previous_.status == GpsFix::kStatusValid && isHeld(previous_)) {
                current_.latitude = previous_.latitude;
                current_.longitude = previous_.longitude;
                current_.course = previous_.course;
                heldInPlace_ = true;
            } else if (previous_.status != GpsFix::kStatusValid) {
                current_.course = kNoCourse;
            }
        }
        previous_.copy(current_);
        courseTrusted_ = current_.speed >= kTrustedCourseFromDmPerS;
        if (courseTrusted_ && current_.course >= 0) {
            course = current_.course % 360;
        }
        lastSpeed_ = current_.speed;
    }
    if (!routeSet_) {
        // No route: a fresh verdict that says so and nothing else.
        status.clear();
        status.status = TrackerStatus::kNoRoute;
        return status.status;
    }
    // A fix with a position starts a fresh judgement; one without keeps the judgement of the
    // last one, so that a tracker that had lost the route says so while fixes are missing.
    if (current_.status == GpsFix::kStatusValid) {
        tracking_ = true;
    }
    projectFix();

    TrackerStatus result;
    result.assign(last_);
    if (current_.status == GpsFix::kStatusValid) {
        // Waiting in place keeps only a verdict that the route was matched: a position carried
        // on without fixes, or one near the route, is matched afresh.
        if (heldInPlace_ && last_.segmentId != 0 && last_.status == TrackerStatus::kOnRoute) {
            result.speed = 0;
            status.assign(result);
            updateSmoothing(status);
            return status.status;
        }
        matchFix(result);
    } else {
        setBest(best_, nullptr);
        if (!carryOn(current_.status != GpsFix::kStatusDegraded, result)) {
            setBest(best_, nullptr);
            result.status = tracking_ ? TrackerStatus::kNoFix : TrackerStatus::kLost;
            result.speed = 0;
        }
    }
    fillResult(result);
    setBest(previousBest_, best_);
    if (best_ != nullptr) {
        progressId_ = best_->segment.resolvedId;
    }
    last_.assign(result);
    status.assign(result);
    updateSmoothing(status);
    return status.status;
}

bool RouteTracker::isHeld(const GpsFix& held) {
    std::array<int32_t, 2> here{};
    std::array<int32_t, 2> there{};
    if (!isSet(current_.latitude) || !isSet(current_.longitude) ||
        !projection_.toMetres(current_.latitude, current_.longitude, here) ||
        !projection_.toMetres(held.latitude, held.longitude, there)) {
        return true;
    }
    return squaredDistance(here[0], here[1], there[0], there[1]) <=
           int64_t{kStandingHoldRadiusM} * kStandingHoldRadiusM;
}

void RouteTracker::projectFix() {
    std::array<int32_t, 2> metres{};
    if (isSet(current_.latitude) && isSet(current_.longitude) &&
        projection_.toMetres(current_.latitude, current_.longitude, metres)) {
        fixX_ = metres[0];
        fixY_ = metres[1];
    }
    positionX = fixX_;
    positionY = fixY_;
}

void RouteTracker::matchFix(TrackerStatus& out) {
    updateSearchRadius(current_.satellites);
    updateNearStart();
    speedMetres_ = std::max(current_.speed, 0) / 10;
    setBest(best_, nullptr);
    marginBest_ = nullptr;
    if (previousBest_ == nullptr) {
        resetSmoothing();
        projectFix();
        tracking_ = seedCandidates();
    }
    if (tracking_) {
        clearMarks();
        ++updateCounter_;
        if (previousBest_ != nullptr) {
            previousBest_->routeFlag = 1;
            previousBest_->bonusFlag = 1;
            previousBest_->offset = -std::max(last_.distanceIn, 0);
        }
        pruneCandidates();
        if (tracking_) {
            markForward(previousBest_);
            collectUnreachable();
            scoreCandidates();
            checkBestAgainstCourse();
            preferPrevious();
            updateConfidence();
        }
    }
    offRoute_ = isOffRoute();
    // The fourth flag byte of the record (flag C) marks a segment where the match alone does
    // not settle the way back to the route: the near-route search runs as for no match.
    if (best_ != nullptr && best_->segment.flagC == 0 && !offRoute_) {
        nearRoute_ = false;
    } else {
        tracking_ = checkNearRoute();
    }
    if (!tracking_) {
        out.status = TrackerStatus::kLost;
    } else if (offRoute_) {
        out.status = TrackerStatus::kOffRoute;
    } else if (best_ != nullptr) {
        out.status = TrackerStatus::kOnRoute;
    } else {
        out.status = TrackerStatus::kNearRoute;
    }
    if (best_ == nullptr) {
        out.segmentId = 0;
        out.distanceIn = -1;
        out.heading = course;
        out.speed = lastSpeed_;
        out.x = fixX_;
        out.y = fixY_;
        return;
    }
    const int32_t lastDistanceIn = last_.distanceIn;
    const bool sameSegment = previousBest_ != nullptr &&
                             previousBest_->segment.travelId == best_->segment.travelId &&
                             last_.segmentId != 0 && last_.segmentId == best_->segment.travelId;
    out.segmentId = best_->segment.travelId;
    out.heading = best_->bestHeading >= 0 && best_->bestHeading < 360 ? best_->bestHeading : course;
    Polyline::Foot foot;
    if (Polyline::distanceAlong(fixX_, fixY_, &best_->shape, !best_->isReversed(), foot)) {
        out.x = foot.x;
        out.y = foot.y;
        out.distanceIn = foot.distance;
    } else {
        out.x = fixX_;
        out.y = fixY_;
        out.distanceIn = 0;
    }
    out.speed = lastSpeed_;
    if (sameSegment && lastDistanceIn >= 0 && lastDistanceIn < out.distanceIn) {
        out.speed = clampToInt(int64_t{out.distanceIn - lastDistanceIn} * 10000 / interval_);
    }
}

void RouteTracker::updateSearchRadius(int32_t satellites) {
    int32_t radius = 20;
    if (satellites < 4) {
        radius = 70;
    } else if (satellites < 8) {
        radius = 20 + 10 * (8 - satellites);
    }
    distanceLimit = radius * radius;
}

void RouteTracker::updateNearStart() {
    if (!nearStart_) {
        return;
    }
    nearStart_ = last_.status != TrackerStatus::kOnRoute &&
                 squaredDistance(fixX_, fixY_, startX_, startY_) <= 100 * 100 && lastSpeed_ < 150;
}

bool RouteTracker::poolExhausted() const {
    // The candidate pool holds at most kPoolCapacity legs at a time.
    return freeTop() < 0 && legCount() >= kPoolCapacity;
}

RouteLegEntry* RouteTracker::findLive(int32_t segmentId) const {
    for (int32_t i = 0; i <= activeTop(); ++i) {
        if (activeAt(i)->segment.travelId == segmentId) {
            return activeAt(i);
        }
    }
    for (RouteLegEntry* leg : waiting_) {
        if (leg->segment.travelId == segmentId) {
            return leg;
        }
    }
    return nullptr;
}

RouteLegEntry* RouteTracker::legFor(int32_t segmentId) {
    if (RouteLegEntry* live = findLive(segmentId)) {
        return live;
    }
    if (poolExhausted() || static_cast<int32_t>(waiting_.size()) >= kWaitingCapacity ||
        graph_ == nullptr) {
        return nullptr;
    }
    RouteLegEntry* leg = loadRouteLeg(*this, segmentId, kNoTag);
    if (leg == nullptr) {
        return nullptr;
    }
    // The tag keeps the update in which the leg was last expanded.
    leg->tag = kNoTag;
    leg->bestScore = -1;
    leg->bestPiece = -1;
    leg->routeFlag = 0;
    leg->bonusFlag = 0;
    leg->offset = RouteLegEntry::kNoOffset;
    leg->refCount = 0;
    addWaiting(leg);
    return leg;
}

void RouteTracker::addWaiting(RouteLegEntry* leg) {
    if (std::find(waiting_.begin(), waiting_.end(), leg) == waiting_.end()) {
        waiting_.push_back(leg);
    }
}

void RouteTracker::removeWaiting(const RouteLegEntry* leg) {
    const auto it = std::find(waiting_.begin(), waiting_.end(), leg);
    if (it != waiting_.end()) {
        *it = waiting_.back();
        waiting_.pop_back();
    }
}

void RouteTracker::hold(RouteLegEntry* leg) {
    if (leg != nullptr) {
        ++leg->refCount;
    }
}

void RouteTracker::unhold(RouteLegEntry* leg) {
    if (leg != nullptr) {
        dropReference(leg);
    }
}

void RouteTracker::setBest(RouteLegEntry*& slot, RouteLegEntry* leg) {
    if (slot == leg) {
        return;
    }
    hold(leg);
    RouteLegEntry* old = slot;
    slot = leg;
    unhold(old);
}

void RouteTracker::dropReference(RouteLegEntry* leg) {
    if (--leg->refCount > 0) {
        return;
    }
    leg->refCount = 0;
    (void)removeActive(leg);
    removeWaiting(leg);
    for (size_t i = 0; i < leg->children.size(); ++i) {
        dropChild(leg, i);
    }
    leg->release();
}

void RouteTracker::dropChild(RouteLegEntry* parent, size_t slot) {
    RouteLegEntry* child = parent->children[slot];
    if (child == nullptr) {
        return;
    }
    // The slot is emptied first, so that a ring of children ends the recursion.
    parent->children[slot] = nullptr;
    dropReference(child);
}

bool RouteTracker::addCandidate(RouteLegEntry* leg) {
    if (leg == nullptr) {
        return false;
    }
    for (int32_t i = 0; i <= activeTop(); ++i) {
        if (activeAt(i) == leg) {
            return true;
        }
    }
    if (activeFull()) {
        return false;
    }
    removeWaiting(leg);
    (void)pushActive(leg);
    ++leg->refCount;
    return true;
}

void RouteTracker::removeCandidate(int32_t activeIndex) {
    RouteLegEntry* leg = activeAt(activeIndex);
    if (leg == nullptr) {
        return;
    }
    (void)removeActiveAt(activeIndex);
    if (leg->refCount > 1) {
        --leg->refCount;
        addWaiting(leg);  // still a child of another leg, or held
        return;
    }
    dropReference(leg);
}

void RouteTracker::emptyStore() {
    setBest(best_, nullptr);
    setBest(previousBest_, nullptr);
    marginBest_ = nullptr;
    while (activeTop() >= 0) {
        RouteLegEntry* leg = activeAt(activeTop());
        (void)removeActiveAt(activeTop());
        leg->refCount = 0;
        std::fill(leg->children.begin(), leg->children.end(), nullptr);
        leg->release();
    }
    for (RouteLegEntry* leg : waiting_) {
        leg->refCount = 0;
        std::fill(leg->children.begin(), leg->children.end(), nullptr);
        leg->release();
    }
    waiting_.clear();
    nearest_ = NearestRoute();
}

bool RouteTracker::seedCandidates() {
    if (graph_ == nullptr || query_ == nullptr) {
        return false;
    }
    // progressId_ is the segment id of the last best candidate: ids rise along the route, so
    // it tells how far into the route's records the vehicle was.
    // While route data is still arriving, a fresh search waits until the data reaches well
    // past where the vehicle was last matched. Once every record is there the search always
    // runs: otherwise a route shorter than that margin, or the last stretch of any route,
    // could never be matched again.
    const bool dataComplete = graph_->lastPrimaryId() >= graph_->primaryCount() - 1;
    if (graph_->userFlag() == 0 && !dataComplete && graph_->lastPrimaryId() < progressId_ + 50) {
        return false;
    }
    emptyStore();
    query_->setRect(fixX_ - kSeedHalfBoxM, fixY_ - kSeedHalfBoxM, fixX_ + kSeedHalfBoxM,
                    fixY_ + kSeedHalfBoxM);
    query_->setKind(1, 0);
    const int32_t found = tiles_.querySegments(*graph_, *query_);
    // Nearest first: the query's flag word is the squared distance from the box's centre.
    std::array<std::pair<int32_t, int32_t>, kSeedSegments> nearest{};
    int32_t taken = 0;
    for (int32_t i = 0; i < found; ++i) {
        const std::pair<int32_t, int32_t> entry{query_->flagsAt(i), query_->idAt(i)};
        if (entry.first > kSeedHalfBoxM * kSeedHalfBoxM * 2 ||
            (taken == kSeedSegments && !(entry < nearest[kSeedSegments - 1]))) {
            continue;
        }
        // Insertion into the short list kept in order.
        int32_t at = taken < kSeedSegments ? taken++ : kSeedSegments - 1;
        while (at > 0 && entry < nearest[static_cast<size_t>(at - 1)]) {
            nearest[static_cast<size_t>(at)] = nearest[static_cast<size_t>(at - 1)];
            --at;
        }
        nearest[static_cast<size_t>(at)] = entry;
    }
    bool kept = false;
    for (int32_t i = 0; i < taken; ++i) {
        for (const int32_t id :
             {nearest[static_cast<size_t>(i)].second, -nearest[static_cast<size_t>(i)].second}) {
            RouteLegEntry* leg = legFor(id);
            if (leg == nullptr) {
                continue;
            }
            // Only directions that the route takes (those with a remaining distance).
            if (leg->segment.hasRemaining != 0 && addCandidate(leg)) {
                kept = true;
            } else if (leg->refCount == 0) {
                removeWaiting(leg);
                leg->release();
            }
        }
    }
    return kept;
}

void RouteTracker::clearMarks() {
    auto clear = [](RouteLegEntry* leg) {
        leg->routeFlag = 0;
        leg->bonusFlag = 0;
        leg->offset = RouteLegEntry::kNoOffset;
    };
    for (int32_t i = 0; i <= activeTop(); ++i) {
        clear(activeAt(i));
    }
    for (RouteLegEntry* leg : waiting_) {
        clear(leg);
    }
}

void RouteTracker::passMarks(const RouteLegEntry& parent, RouteLegEntry& child) const {
    if (parent.routeFlag != 0) {
        child.routeFlag = 1;
        const int64_t reach = int64_t{parent.offset} + parent.length;
        if (parent.offset != RouteLegEntry::kNoOffset && reach < child.offset) {
            child.offset = clampToInt(reach);
        }
    }
    if (parent.bonusFlag != 0 && parent.segment.nextSegment != 0 &&
        child.segment.travelId == parent.segment.nextSegment) {
        child.bonusFlag = 1;
    }
}

void RouteTracker::markForward(RouteLegEntry* from) {
    // Passes the on-route and route-next marks and the route distances down the children;
    // each leg is walked once, so rings of children end.
    if (from == nullptr) {
        return;
    }
    beginWalk();
    stack_.clear();
    stack_.push_back(from);
    (void)reach(*from);
    while (!stack_.empty()) {
        RouteLegEntry* leg = stack_.back();
        stack_.pop_back();
        for (RouteLegEntry* child : leg->children) {
            if (child == nullptr) {
                continue;
            }
            passMarks(*leg, *child);
            if (reach(*child)) {
                stack_.push_back(child);
            }
        }
    }
}

void RouteTracker::beginWalk() { ++reachWalk_; }

bool RouteTracker::reached(const RouteLegEntry& leg) const { return leg.walkMark == reachWalk_; }

bool RouteTracker::reach(RouteLegEntry& leg) {
    if (reached(leg)) {
        return false;
    }
    leg.walkMark = reachWalk_;
    return true;
}

void RouteTracker::collectUnreachable() {
    beginWalk();
    stack_.clear();
    auto follow = [this](RouteLegEntry* leg) {
        if (leg != nullptr && reach(*leg)) {
            stack_.push_back(leg);
        }
    };
    for (int32_t i = 0; i <= activeTop(); ++i) {
        follow(activeAt(i));
    }
    follow(previousBest_);
    follow(best_);
    while (!stack_.empty()) {
        RouteLegEntry* leg = stack_.back();
        stack_.pop_back();
        for (RouteLegEntry* child : leg->children) {
            follow(child);
        }
    }
    // A ring of children that nothing reaches any more: unlink its legs, then give them back.
    stack_.clear();
    for (size_t i = 0; i < waiting_.size();) {
        if (reached(*waiting_[i])) {
            ++i;
            continue;
        }
        stack_.push_back(waiting_[i]);
        waiting_[i] = waiting_.back();
        waiting_.pop_back();
    }
    for (RouteLegEntry* leg : stack_) {
        for (RouteLegEntry*& child : leg->children) {
            if (child != nullptr) {
                --child->refCount;
                child = nullptr;
            }
        }
    }
    for (RouteLegEntry* leg : stack_) {
        leg->refCount = 0;
        leg->release();
    }
    stack_.clear();
}

bool RouteTracker::makeChildren(RouteLegEntry* leg) {
    const SegmentRecord& record = leg->segment;
    const int32_t n = std::min(record.successorCount, record.successorCapacity());
    for (int32_t i = 0; i < n; ++i) {
        // Only connections that may be entered (their second flag) lead to a child.
        if (record.successorFlag2[static_cast<size_t>(i)] == 0) {
            continue;
        }
        const int32_t id = record.successors[static_cast<size_t>(i)];
        RouteLegEntry* child = leg->findChild(id);
        if (child == nullptr) {
            child = legFor(id);
            if (child == nullptr) {
                if (graph_ != nullptr && graph_->fillSegment(id, record_) != RouteData::kFound) {
                    continue;  // a connection whose data has not arrived: no leg there yet
                }
                tracking_ = false;  // the pool is exhausted
                return false;
            }
            if (leg->addChild(child, false) == 0) {
                if (child->refCount == 0 && !child->isOnFreeList()) {
                    removeWaiting(child);
                    child->release();
                }
                continue;
            }
        }
        passMarks(*leg, *child);
    }
    return true;
}

void RouteTracker::expandCandidates(RouteLegEntry* leg, bool accepting, int32_t distance) {
    if (leg == nullptr || !tracking_ || leg->tag == updateCounter_) {
        return;
    }
    leg->tag = updateCounter_;
    bool hasChildren = std::any_of(leg->children.begin(), leg->children.end(),
                                   [](auto* c) { return c != nullptr; });
    if (!accepting) {
        if (!hasChildren) {
            if (!makeChildren(leg)) {
                return;
            }
            const size_t first = snapshotChildren(*leg);
            const size_t end = childScratch_.size();
            for (size_t k = first; k < end; ++k) {
                RouteLegEntry* child = childScratch_[k];
                if (child == nullptr) {
                    continue;
                }
                if (acceptsPosition(*child)) {
                    (void)addCandidate(child);
                    expandCandidates(child, true, 0);
                } else if (distance < speedMetres_) {
                    expandCandidates(child, false, distance + child->length);
                }
            }
            childScratch_.resize(first);
            return;
        }
        for (size_t i = 0; i < leg->children.size() && tracking_; ++i) {
            RouteLegEntry* child = leg->children[i];
            if (child == nullptr) {
                continue;
            }
            if (acceptsPosition(*child)) {
                (void)addCandidate(child);
                expandCandidates(child, true, 0);
            } else {
                if (distance < speedMetres_) {
                    expandCandidates(child, false, distance + child->length);
                }
                dropChild(leg, i);
            }
        }
        return;
    }
    if (!nearLegEnd(*leg)) {
        for (size_t i = 0; i < leg->children.size() && tracking_; ++i) {
            RouteLegEntry* child = leg->children[i];
            if (child == nullptr) {
                continue;
            }
            if (acceptsPosition(*child)) {
                (void)addCandidate(child);
                expandCandidates(child, true, 0);
            } else {
                expandCandidates(child, false, distance + child->length);
                dropChild(leg, i);
            }
        }
        return;
    }
    if (!makeChildren(leg)) {
        return;
    }
    const size_t first = snapshotChildren(*leg);
    const size_t end = childScratch_.size();
    for (size_t k = first; k < end; ++k) {
        RouteLegEntry* child = childScratch_[k];
        if (child == nullptr || !tracking_) {
            continue;
        }
        if (acceptsPosition(*child)) {
            (void)addCandidate(child);
        }
        expandCandidates(child, true, 0);
    }
    childScratch_.resize(first);
}

size_t RouteTracker::snapshotChildren(const RouteLegEntry& leg) {
    // The nested expansions append above this one's entries and take them off again, so the
    // entries stay where they are; only their indexes are kept, as the list may grow.
    const size_t first = childScratch_.size();
    childScratch_.insert(childScratch_.end(), leg.children.begin(), leg.children.end());
    return first;
}

void RouteTracker::pruneCandidates() {
    for (int32_t i = 0; i <= activeTop() && tracking_;) {
        RouteLegEntry* leg = activeAt(i);
        if (nearSegmentPoint(*leg)) {
            expandCandidates(leg, true, 0);
            ++i;
            continue;
        }
        expandCandidates(leg, false, 0);
        // The last entry moves into this index, so the same index is looked at again.
        const int32_t at = activeAt(i) == leg ? i : -1;
        if (at >= 0) {
            removeCandidate(at);
        } else {
            ++i;
        }
    }
}

bool RouteTracker::nearSegmentPoint(const RouteLegEntry& leg) const {
    const SegmentShape& s = leg.shape;
    const int32_t n =
        std::min<int32_t>(s.pointCount, static_cast<int32_t>(std::min(s.xs.size(), s.ys.size())));
    if (n == 1) {
        return squaredDistance(positionX, positionY, s.xs[0], s.ys[0]) < kAcceptSqM;
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
        const auto a = static_cast<size_t>(i);
        if (squaredDistanceToSegment(positionX, positionY, s.xs[a], s.ys[a], s.xs[a + 1],
                                     s.ys[a + 1]) < kAcceptSqM) {
            return true;
        }
    }
    return false;
}

void RouteTracker::legEnd(const RouteLegEntry& leg, int32_t& x, int32_t& y,
                          int32_t& heading) const {
    const SegmentShape& s = leg.shape;
    const int32_t n =
        std::min<int32_t>(s.pointCount, static_cast<int32_t>(std::min(s.xs.size(), s.ys.size())));
    x = y = 0;
    heading = 0;
    if (n < 1) {
        return;
    }
    if (!leg.isReversed()) {
        const auto last = static_cast<size_t>(n - 1);
        x = s.xs[last];
        y = s.ys[last];
        if (n > 1) {
            heading = headingBetween(s.xs[last - 1], s.ys[last - 1], x, y);
        }
    } else {
        x = s.xs[0];
        y = s.ys[0];
        if (n > 1) {
            heading = headingBetween(s.xs[1], s.ys[1], x, y);
        }
    }
}

bool RouteTracker::nearLegEnd(const RouteLegEntry& leg) const {
    int32_t x = 0, y = 0, heading = 0;
    legEnd(leg, x, y, heading);
    return leg.shape.pointCount > 0 && squaredDistance(positionX, positionY, x, y) < kAcceptSqM;
}

void RouteTracker::scoreCandidates() {
    const int64_t allowance = int64_t{interval_} * std::max(lastSpeed_, 0) / 10000 + 10;
    lengthLimit = clampToInt(allowance);
    bonusValue = confidence_ * 150;
    int32_t bestScore = kScoreFloor;
    int32_t bestAdjusted = kScoreFloor;
    // A leg's score is the best of its pieces and of turning at its end into each child.
    auto score = [&](RouteLegEntry* leg) {
        leg->scorePosition();
        for (RouteLegEntry* child : leg->children) {
            if (child != nullptr) {
                (void)leg->scoreJunction(*child);
            }
        }
        if (leg->bestScore > bestScore) {
            bestScore = leg->bestScore;
            setBest(best_, leg);
        }
        const int32_t adjusted = leg->bestScore - (leg->bonusFlag != 0 ? bonusValue : 0);
        if (adjusted > bestAdjusted) {
            bestAdjusted = adjusted;
            marginBest_ = leg;
        }
    };
    for (int32_t i = 0; i <= activeTop(); ++i) {
        score(activeAt(i));
    }
    for (RouteLegEntry* leg : waiting_) {
        score(leg);
    }
}

void RouteTracker::checkBestAgainstCourse() {
    if (!nearStart_ || best_ == nullptr) {
        return;
    }
    const int32_t headingPart =
        course >= 0 && best_->bestHeading >= 0 && best_->bestHeading < 360
            ? RouteLegEntry::headingScore(angleDelta(course, best_->bestHeading))
            : 0;
    int64_t d2 = std::numeric_limits<int64_t>::max();
    const SegmentShape& s = best_->shape;
    const int32_t piece = best_->bestPiece;
    if (piece >= 0 && piece + 1 < s.pointCount) {
        const auto a = static_cast<size_t>(piece);
        d2 = squaredDistanceToSegment(positionX, positionY, s.xs[a], s.ys[a], s.xs[a + 1],
                                      s.ys[a + 1]);
    }
    const int32_t positionPart = best_->distanceScore(d2);
    if (headingPart > 9500 && positionPart > 6000) {
        return;
    }
    if (positionPart <= 8000) {
        setBest(best_, nullptr);
    }
}

int32_t RouteTracker::scoreOf(const RouteLegEntry* leg) const {
    return leg != nullptr ? leg->bestScore : -1;
}

void RouteTracker::preferPrevious() {
    RouteLegEntry* previous = previousBest_;
    if (previous == nullptr || previous == best_ || previous->segment.continues == 0 ||
        best_ == nullptr) {
        return;
    }
    const int32_t lastIn = last_.distanceIn;
    const bool nearItsEnd = lastIn > previous->length - 25;
    if (nearItsEnd && acceptsPosition(*previous) && scoreOf(previous) > scoreOf(best_)) {
        setBest(best_, previous);
        return;
    }
    RouteLegEntry* follower = previous->findChild(previous->segment.nextSegment);
    const bool bestIsChild = std::find(previous->children.begin(), previous->children.end(),
                                       best_) != previous->children.end();
    if (bestIsChild) {
        RouteLegEntry* better = scoreOf(follower) > scoreOf(previous) ? follower : previous;
        if (scoreOf(best_) < scoreOf(better) + 500 && scoreOf(better) > kScoreFloor) {
            setBest(best_, better);
        }
        return;
    }
    if (!nearItsEnd) {
        return;
    }
    // Forward along the route from the follower, through the legs already linked; the walk is
    // bounded and ends at a ring in the data.
    walk_.restart();
    const int32_t bestScore = scoreOf(best_);
    for (RouteLegEntry* leg = follower; leg != nullptr;) {
        if (walk_.visit(leg->segment.travelId) != RouteWalk::Step::kNew) {
            break;
        }
        const int32_t s = scoreOf(leg);
        if (s > kScoreFloor && (s >= bestScore - 500 || (acceptsPosition(*leg) && s > bestScore))) {
            setBest(best_, leg);
            return;
        }
        if (leg->segment.nextSegment == 0) {
            break;
        }
        leg = leg->findChild(leg->segment.nextSegment);
    }
}

void RouteTracker::updateConfidence() {
    if (best_ != nullptr && best_->bonusFlag != 0) {
        confidence_ =
            best_ == marginBest_ ? std::min(confidence_ + 1, 10) : std::max(confidence_ - 1, 0);
    } else {
        confidence_ = 5;
    }
    bonusValue = confidence_ * 150;
}

bool RouteTracker::isRouteEnd(const RouteLegEntry& leg) const {
    return graph_ != nullptr &&
           (graph_->isEndId(leg.segment.travelId) ||
            (leg.segment.travelId > 0 && graph_->isEndId(leg.segment.resolvedId)));
}

bool RouteTracker::routeStartPoint(int32_t& x, int32_t& y) {
    if (routeStartState_ == 0) {
        routeStartState_ = -1;
        if (graph_ != nullptr && graph_->value13() != 0 &&
            graph_->fillShape(graph_->value13(), shape_) == RouteData::kFound) {
            Polyline::Point p;
            if (Polyline::pointAtDistance(p, &shape_, graph_->value13() > 0,
                                          std::max(graph_->total4(), 0)) != nullptr) {
                routeStartX_ = p.x;
                routeStartY_ = p.y;
                routeStartState_ = 1;
            }
        }
    }
    x = routeStartX_;
    y = routeStartY_;
    return routeStartState_ == 1;
}

bool RouteTracker::routeEndPoint(int32_t& x, int32_t& y) {
    if (routeEndState_ == 0) {
        routeEndState_ = -1;
        const int32_t id = graph_ != nullptr ? graph_->endIds()[0] : 0;
        if (id != 0 && graph_->fillShape(id, shape_) == RouteData::kFound) {
            Polyline::Point p;
            if (Polyline::pointAtDistance(p, &shape_, id > 0,
                                          std::max(graph_->endOffsets()[0], 0)) != nullptr) {
                routeEndX_ = p.x;
                routeEndY_ = p.y;
                routeEndState_ = 1;
            }
        }
    }
    x = routeEndX_;
    y = routeEndY_;
    return routeEndState_ == 1;
}

bool RouteTracker::isOffRoute() {
    if (best_ != nullptr) {
        // The record's continues flag: the leg is on the route in the route's direction.
        return best_->segment.continues == 0 && !isRouteEnd(*best_);
    }
    if (offRoute_) {
        return true;
    }
    if (graph_ == nullptr) {
        return true;
    }
    if (routeWithinRadius(nearRouteRadius_)) {
        return false;
    }
    int32_t x = 0, y = 0;
    if (routeStartPoint(x, y) &&
        squaredDistance(fixX_, fixY_, x, y) <= int64_t{startRadius_} * startRadius_) {
        return false;
    }
    if (!routeEndPoint(x, y)) {
        return true;
    }
    return squaredDistance(fixX_, fixY_, x, y) > int64_t{endRadius_} * endRadius_;
}

bool RouteTracker::routeWithinRadius(int32_t radius) {
    // The segments whose boxes meet the square around the fix hold every route segment within
    // the radius. A square that meets more tiles or id sets than one walk of the tree collects
    // is searched along the route instead.
    const int64_t radiusSquared = int64_t{radius} * radius;
    const int64_t r = std::abs(int64_t{radius});
    query_->setRect(clampToInt(fixX_ - r), clampToInt(fixY_ - r), clampToInt(fixX_ + r),
                    clampToInt(fixY_ + r));
    query_->setKind(1, 0);
    const int32_t found = tiles_.querySegments(*graph_, *query_);
    if (tiles_.keyCount() >= TileQuadtree::kMaxKeys) {
        return walkFindsRoute(radiusSquared);
    }
    for (int32_t i = 0; i < found; ++i) {
        const int32_t id = query_->idAt(i);
        // A route segment: one of its directions carries the route's remaining distance.
        const bool onRoute =
            (graph_->fillSegment(id, record_) == RouteData::kFound && record_.hasRemaining != 0) ||
            (graph_->fillSegment(-id, record_) == RouteData::kFound && record_.hasRemaining != 0);
        if (onRoute && graph_->fillShape(id, shape_) == RouteData::kFound &&
            nearestSquaredToShape() <= radiusSquared) {
            return true;
        }
    }
    return false;
}

int64_t RouteTracker::nearestSquaredToShape() const {
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i + 1 < shape_.pointCount; ++i) {
        const auto a = static_cast<size_t>(i);
        nearest =
            std::min(nearest, squaredDistanceToSegment(fixX_, fixY_, shape_.xs[a], shape_.ys[a],
                                                       shape_.xs[a + 1], shape_.ys[a + 1]));
    }
    return nearest;
}

bool RouteTracker::walkFindsRoute(int64_t radiusSquared) {
    // Along the route from its first segment, through the bounded walk: corrupt data with a
    // ring of next segments ends the search instead of hanging it. The walk gives up once it
    // has come no nearer for kRouteSearchSegmentsPastNearest segments.
    int64_t nearestSquared = std::numeric_limits<int64_t>::max();
    int32_t sinceNearest = 0;
    bool found = false;
    walk_.restart();
    SegmentRecord record;
    (void)walk_.followNext(*graph_, graph_->value13(), record, [&](const SegmentRecord& r) {
        if (graph_->fillShape(r.travelId, shape_) != RouteData::kFound) {
            return false;
        }
        if (const int64_t d2 = nearestSquaredToShape(); d2 < nearestSquared) {
            nearestSquared = d2;
            sinceNearest = 0;
        }
        if (nearestSquared <= radiusSquared) {
            found = true;
            return false;
        }
        return ++sinceNearest <= kRouteSearchSegmentsPastNearest;
    });
    return found;
}

bool RouteTracker::locateNearestRouteSegment(int32_t cx, int32_t cy, int32_t radius) {
    if (graph_ == nullptr || query_ == nullptr) {
        return false;
    }
    query_->setRect(cx - radius, cy - radius, cx + radius, cy + radius);
    query_->setKind(1, 0);
    const int32_t found = tiles_.querySegments(*graph_, *query_);
    NearestRoute best;
    int64_t bestSquared = std::numeric_limits<int64_t>::max();
    auto consider = [&](int32_t id) {
        // A route segment: one of its directions carries the route's remaining distance.
        int32_t routeId = 0;
        if (graph_->fillSegment(id, record_) == RouteData::kFound && record_.hasRemaining != 0) {
            routeId = id;
        } else if (graph_->fillSegment(-id, record_) == RouteData::kFound &&
                   record_.hasRemaining != 0) {
            routeId = -id;
        }
        if (routeId == 0 || graph_->fillShape(id, shape_) != RouteData::kFound) {
            return;
        }
        Polyline::Foot foot;
        if (!Polyline::distanceAlong(fixX_, fixY_, &shape_, routeId > 0, foot)) {
            return;
        }
        const int64_t d2 = squaredDistance(fixX_, fixY_, foot.x, foot.y);
        if (d2 < bestSquared) {
            bestSquared = d2;
            best = {true, routeId, foot.distance, foot.x, foot.y};
        }
    };
    for (int32_t i = 0; i < found; ++i) {
        consider(query_->idAt(i));
    }
    if (!best.found && graph_->userFlag() != 0 && graph_->value13() != 0) {
        consider(std::abs(graph_->value13()));
    }
    if (!best.found) {
        return false;
    }
    nearest_ = best;
    return true;
}

bool RouteTracker::checkNearRoute() {
    bool found = false;
    if (nearRoute_ && nearest_.found) {
        found = locateNearestRouteSegment(nearest_.x, nearest_.y, kNearRouteHoldRadiusM);
    } else {
        const int32_t radius = std::max({nearRouteRadius_, startRadius_, endRadius_});
        found = locateNearestRouteSegment(fixX_, fixY_, radius);
    }
    nearRoute_ = found;
    return found;
}

void RouteTracker::pointAlong(const RouteLegEntry& leg, int32_t along, int32_t& x, int32_t& y,
                              int32_t& heading) const {
    const SegmentShape& s = leg.shape;
    const int32_t n =
        std::min<int32_t>(s.pointCount, static_cast<int32_t>(std::min(s.xs.size(), s.ys.size())));
    const bool forward = !leg.isReversed();
    legEnd(leg, x, y, heading);
    int64_t left = std::max(along, 0);
    for (int32_t k = 0; k + 1 < n; ++k) {
        const auto i = static_cast<size_t>(forward ? k : n - 1 - k);
        const auto j = forward ? i + 1 : i - 1;
        const int32_t len = distance(s.xs[i], s.ys[i], s.xs[j], s.ys[j]);
        if (left <= len && len > 0) {
            x = clampToInt(s.xs[i] + (int64_t{s.xs[j]} - s.xs[i]) * left / len);
            y = clampToInt(s.ys[i] + (int64_t{s.ys[j]} - s.ys[i]) * left / len);
            heading = headingBetween(s.xs[i], s.ys[i], s.xs[j], s.ys[j]);
            return;
        }
        left -= len;
    }
}

bool RouteTracker::realJunction(const RouteLegEntry& leg) const {
    // A junction is where the road offers more or fewer than one way on: the turn back onto
    // the same segment is not a way on.
    int32_t ways = 0;
    const SegmentRecord& r = leg.segment;
    for (int32_t i = 0; i < std::min(r.successorCount, r.successorCapacity()); ++i) {
        if (r.successorFlag2[static_cast<size_t>(i)] != 0 &&
            r.successors[static_cast<size_t>(i)] != -r.travelId) {
            ++ways;
        }
    }
    return ways != 1;
}

bool RouteTracker::carryOn(bool mayJump, TrackerStatus& out) {
    RouteLegEntry* leg = previousBest_;
    if (leg == nullptr || (leg->segment.continues == 0 && !isRouteEnd(*leg)) || lastSpeed_ < 0 ||
        noFixRun_ > kMaxNoFixRun) {
        return false;
    }
    if (last_.status != TrackerStatus::kCarriedOn && last_.status != TrackerStatus::kNoFix) {
        carrySteps_ = 0;
        carryElapsed_ = 0;
        carryStopped_ = false;
        carryJumps_ = 0;
        junctionWaits_ = 0;
        singleLegOnly_ = leg->shape.pointCount == 2;
    }
    if ((carrySteps_ >= kMaxCarrySteps || carryElapsed_ == kNoElapsed) && !singleLegOnly_) {
        return false;
    }
    if (carryStopped_) {
        // Carrying has stopped: the position stays at the end of the leg reached.
        out.assign(last_);
        out.status = TrackerStatus::kCarriedOn;
        out.speed = 0;
        setBest(best_, leg);
        return true;
    }
    carryElapsed_ =
        clampToInt(std::min<int64_t>(int64_t{carryElapsed_} + interval_, kNoElapsed - 1));
    const int64_t advance = int64_t{interval_} * lastSpeed_ / 10000;
    int64_t along = std::max(last_.distanceIn, 0) + advance;
    walk_.restart();
    while (along > leg->length) {
        if (mayJump && realJunction(*leg) && leg->segment.nextSegment != 0) {
            if (junctionWaits_ < kMaxJunctionWaits) {
                // The vehicle may be waiting at the junction: hold the position there and carry
                // the distance into the next fix by setting this fix's times back.
                ++junctionWaits_;
                out.assign(last_);
                out.status = TrackerStatus::kCarriedOn;
                out.speed = 0;
                if (current_.timeOfDay >= 0) {
                    current_.timeOfDay -= interval_;
                }
                current_.stamp = static_cast<int32_t>(static_cast<uint32_t>(current_.stamp) -
                                                      static_cast<uint32_t>(interval_));
                setBest(best_, leg);
                return true;
            }
            ++carrySteps_;
            junctionWaits_ = 0;
        }
        const int32_t nextId = leg->segment.nextSegment;
        if (nextId == 0 || walk_.visit(nextId) != RouteWalk::Step::kNew) {
            along = leg->length;  // the route ends here
            break;
        }
        RouteLegEntry* next = leg->findChild(nextId);
        if (next == nullptr) {
            next = legFor(nextId);
            if (next == nullptr) {
                if (!isRouteEnd(*leg)) {
                    tracking_ = false;
                    return false;
                }
                along = leg->length;
                break;
            }
            (void)leg->addChild(next, false);
        }
        // A step is a move onto the following leg (or the end of a wait at a junction).
        ++carrySteps_;
        ++carryJumps_;
        const bool stop = (carrySteps_ >= kMaxCarrySteps && !singleLegOnly_) ||
                          (singleLegOnly_ && next->shape.pointCount != 2);
        if (stop) {
            carryStopped_ = true;
            along = leg->length;
            break;
        }
        along -= leg->length;
        leg = next;
        (void)addCandidate(leg);
    }
    int32_t x = 0, y = 0, heading = 0;
    pointAlong(*leg, clampToInt(along), x, y, heading);
    out.status = TrackerStatus::kCarriedOn;
    out.segmentId = leg->segment.travelId;
    out.distanceIn = clampToInt(along);
    out.x = x;
    out.y = y;
    out.heading = heading;
    out.speed = carryStopped_ ? 0 : lastSpeed_;
    setBest(best_, leg);
    return true;
}

void RouteTracker::fillResult(TrackerStatus& out) {
    // The verdict starts as a copy of the last one; the way back to the route belongs only to
    // a fix beside it, or the screen would point the driver back to a road left long ago.
    out.bearingToRoute = 0;
    out.distanceToRoute = 0;
    out.routeOffset = 0;
    out.nearestSegmentId = 0;
    const bool alongRoute =
        out.status == TrackerStatus::kOnRoute || out.status == TrackerStatus::kCarriedOn;
    if (!alongRoute) {
        // Nor is the way left to the route's end: away from the route there is none, and the
        // one of the last fix on it would read as the vehicle still being there.
        out.remainingDistance = 0;
        out.remainingTime = 0;
    }
    if (alongRoute && best_ != nullptr && best_->segment.hasRemaining != 0 &&
        (best_->segment.continues != 0 || isRouteEnd(*best_))) {
        const SegmentRecord& r = best_->segment;
        const int32_t in = std::max(out.distanceIn, 0);
        out.remainingDistance = std::max(r.remainingDistance - in, 0);
        if (r.nextSegment != 0 &&
            graph_->fillSegment(r.nextSegment, record_) == RouteData::kFound &&
            record_.remainingTime >= 0 && best_->length > 0) {
            const int64_t own = std::max(r.remainingTime - record_.remainingTime, 0);
            out.remainingTime =
                clampToInt(r.remainingTime - own * std::min(in, best_->length) / best_->length);
        } else if (r.remainingDistance > 0) {
            // The last segment: the time left in proportion to the distance left.
            out.remainingTime =
                clampToInt(int64_t{r.remainingTime} * out.remainingDistance / r.remainingDistance);
        } else {
            out.remainingTime = 0;
        }
    }
    if ((out.status == TrackerStatus::kNearRoute || out.status == TrackerStatus::kOffRoute) &&
        nearest_.found && graph_ != nullptr &&
        graph_->fillShape(std::abs(nearest_.segmentId), shape_) == RouteData::kFound) {
        Polyline::Point ahead{nearest_.x, nearest_.y};
        (void)Polyline::pointAtDistance(ahead, &shape_, nearest_.segmentId > 0,
                                        nearest_.along + 50);
        const int32_t fromX = best_ != nullptr ? out.x : fixX_;
        const int32_t fromY = best_ != nullptr ? out.y : fixY_;
        out.bearingToRoute = headingBetween(fromX, fromY, ahead.x, ahead.y);
        out.distanceToRoute = distance(fixX_, fixY_, ahead.x, ahead.y);
        out.routeOffset = nearest_.along;
        out.nearestSegmentId = std::abs(nearest_.segmentId);
    }
}

}  // namespace kelvor
