/*
 * Follows the route segment by segment until it meets the destination or a junction where the
 * driver must be told something, and works out the kind, side, angles and distances of that
 * maneuver. analyze runs the loop: stretches the plain table knows are taken whole, and at other
 * segments isDecisionPoint decides whether the junction is collected, classified, and then kept or
 * undone. The rules ask for records, shapes and angles through caches that live for one ReadScope.
 * Visited records belong either to the pool or to the plain table, and reset has to tell them
 * apart. A finished walk can be moved to a later start with advance or joined with the next one by
 * mergeFollowing.
 */
#include "guidance/ManeuverAnalyzer.h"

#include "foundation/PlaneGeometry.h"
#include "guidance/HighestSpeed.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/PlainSegmentTable.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"
#include "guidance/SegmentLength.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace kelvor {

namespace {

// The data-ends flag of a route segment: the data holds nothing beyond its end but the way back,
// where the road ends or the loaded route data stops. Only a segment with remaining values is a
// route segment that can carry it.
bool dataEndsAt(const SegmentRecord& segment) {
    // A segment without successors counts as an end of the data. The negative of a travel id is
    // the same segment driven the other way, so a successor equal to it is the way back and does
    // not count as a way on.
    if (segment.hasRemaining == 0) {
        return false;
    }
    const int32_t count = std::min(segment.successorCount, segment.successorCapacity());
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        if (segment.successorFlag1[at] != 0 && segment.successors[at] != -segment.travelId) {
            return false;
        }
    }
    return true;
}

// The segments that make up one junction (internal links, a roundabout's ring between entry and
// exit) are few; a chain longer than this is corrupt data, not a junction.
constexpr int32_t kJunctionStepCap = 64;

constexpr int32_t kRoadTypeJunctionLink = 6;
constexpr int32_t kRoadTypeRoundabout = 4;
constexpr int32_t kRoadTypeRamp = 5;
constexpr int32_t kRoadTypeOne = 1;
// Road class 6 marks a connection that is no road of its own.
constexpr int32_t kNoRoadClass = 6;

// What a failed angle gives: 180, coded as a far-sample result.
constexpr int32_t kFailedAngle = 180 - 1000;

// Turns an angle of 0..360, where 0 is straight on, into the deviation from straight on: 350
// becomes 10 and 90 stays 90.
int32_t fold(int32_t angle) { return angle > 180 ? 360 - angle : angle; }

// An angle within k degrees of straight on.
bool within(int32_t angle, int32_t k) { return angle <= k || angle >= 360 - k; }

// Both ends belong to the range.
bool between(int32_t angle, int32_t low, int32_t high) { return angle >= low && angle <= high; }

bool isMajor(int32_t roadClass) { return SegmentShape::isMajorRoad(roadClass); }

// With limit 2, classes 1 and 2 share a band, and so do 3 and 5, but 2 and 3 do not.
bool sameBand(int32_t a, int32_t b, int32_t limit) {
    return (a <= limit && b <= limit) || (a > limit && b > limit);
}

bool majorOverMinor(int32_t x, int32_t y) { return isMajor(x) && !isMajor(y); }

int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The stated point count is cut to what both coordinate lists hold, so that an index below the
// result is valid in either of them.
int32_t pointsOf(const SegmentShape& shape) {
    return std::clamp(
        shape.pointCount, 0,
        std::min(static_cast<int32_t>(shape.xs.size()), static_cast<int32_t>(shape.ys.size())));
}

// Counts the continuation searches in progress for as long as one runs.
class DepthGuard {
public:
    explicit DepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int32_t& depth_;
};

}  // namespace

// A pool record held for one step; it goes back to the pool unless released into a list. It is
// taken from the pool when first used.
class ManeuverAnalyzer::RecordLoan {
public:
    explicit RecordLoan(ObjectSlotPool& pool) : pool_(pool) {}
    ~RecordLoan() {
        if (record_ != nullptr) {
            pool_.giveRecord(record_);
        }
    }
    RecordLoan(const RecordLoan&) = delete;
    RecordLoan& operator=(const RecordLoan&) = delete;
    SegmentRecord& operator*() { return *get(); }
    SegmentRecord* operator->() { return get(); }
    SegmentRecord* get() {
        if (record_ == nullptr) {
            record_ = pool_.takeRecord();
        }
        return record_;
    }
    // From here the caller owns the record and must list it or give it back. An unused loan takes
    // a record from the pool first, so the result is the same whether or not it was read before.
    SegmentRecord* release() {
        SegmentRecord* record = get();
        record_ = nullptr;
        return record;
    }

private:
    ObjectSlotPool& pool_;
    SegmentRecord* record_ = nullptr;
};

// A pool shape held for one step like a RecordLoan, but with no way to release it: it goes back
// when the loan ends. readShape may return a pointer to the loan's shape, and that pointer must
// not outlive the loan.
class ManeuverAnalyzer::ShapeLoan {
public:
    explicit ShapeLoan(ObjectSlotPool& pool) : pool_(pool) {}
    ~ShapeLoan() {
        if (shape_ != nullptr) {
            pool_.giveShape(shape_);
        }
    }
    ShapeLoan(const ShapeLoan&) = delete;
    ShapeLoan& operator=(const ShapeLoan&) = delete;
    SegmentShape& operator*() { return *get(); }
    SegmentShape* operator->() { return get(); }
    SegmentShape* get() {
        if (shape_ == nullptr) {
            shape_ = pool_.takeShape();
        }
        return shape_;
    }

private:
    ObjectSlotPool& pool_;
    SegmentShape* shape_ = nullptr;
};

// A walk, or a question asked from outside one, reads the route data afresh; what is asked
// within it reads each segment once.
class ManeuverAnalyzer::ReadScope {
public:
    explicit ReadScope(ManeuverAnalyzer& analyzer) : analyzer_(analyzer), outer_(analyzer.reading_) {
        // Only the outermost scope empties the caches. An angle asked for inside analyze therefore
        // reuses what the walk has read, while the same question from outside starts with nothing
        // known.
        if (!outer_) {
            analyzer_.forgetReads();
            analyzer_.reading_ = true;
        }
    }
    ~ReadScope() { analyzer_.reading_ = outer_; }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    ManeuverAnalyzer& analyzer_;
    bool outer_;
};

ManeuverAnalyzer::ManeuverAnalyzer(ObjectSlotPool& pool, const RouteData& graph,
                                   int32_t contextValue, SegmentLength& segmentLength)
    : nameKinds_{1, 2, 0, 3},
      contextValue_(contextValue),
      segmentLength_(segmentLength),
      pool_(pool),
      graph_(&graph) {
    forkBranches_.reserve(10);
    // What a walk reads is kept in slots that keep their record and shape for the analyzer's
    // life; a slot gets them when a walk first needs it (see makeReadsAhead).
    reads_.resize(kMaxReads);
    knownAngles_.reserve(kMaxKnownAngles);
    reserveWalk(0);
    maneuverSegments_.reserve(kRoomAfterRun);
    plainRuns_.reserve(kRoomAfterRun);
    reset();
}

// Makes the record and shape of each slot at once, so that a later walk does not have to allocate
// them at first use.
void ManeuverAnalyzer::makeReadsAhead() {
    for (SegmentRead& each : reads_) {
        makeRoom(each);
    }
}

void ManeuverAnalyzer::makeRoom(SegmentRead& read) {
    if (!read.record) {
        read.record = std::make_unique<SegmentRecord>();
        read.shape = std::make_unique<SegmentShape>();
        read.shape->makeElements(SegmentShape::kUsualNames);
    }
}

void ManeuverAnalyzer::reserveWalk(size_t segments) {
    steps_.reserve(segments + kRoomAfterRun);
    visitedSegments_.reserve(segments + kRoomAfterRun);
}

ManeuverAnalyzer::~ManeuverAnalyzer() { releaseChain(); }

// The caches are emptied along with the walk, as their segments and angles were read from the
// route data being replaced.
void ManeuverAnalyzer::setGraph(const RouteData& graph) {
    reset();
    forgetReads();
    graph_ = &graph;
}

void ManeuverAnalyzer::setPlainTable(PlainSegmentTable* table) {
    if (table != plainTable_) {
        // The reset has to come before the pointer changes: it asks the old table which visited
        // records are its own, and lets go of the hold on it.
        reset();
        plainTable_ = table;
    }
}

void ManeuverAnalyzer::dropRuns() {
    plainRuns_.clear();
    // One hold covers the walk however many runs it has taken, so it is given up once, with the
    // last of the runs.
    if (holdsTable_ && plainTable_ != nullptr) {
        plainTable_->letGo();
    }
    holdsTable_ = false;
}

void ManeuverAnalyzer::reset() {
    // A pool record must go back exactly once, yet a junction's segments stand in both lists. The
    // visited list therefore gives back just the records that the maneuver list does not hold, and
    // the maneuver list then gives back its own.
    size_t run = 0;
    for (size_t i = 0; i < visitedSegments_.size(); ++i) {
        // The table's records go back to no pool.
        if (run < plainRuns_.size() && plainRuns_[run].visitedAt == i) {
            // Together with the loop's own increment this lands on the first segment after the
            // run.
            i += static_cast<size_t>(plainRuns_[run++].count) - 1;
            continue;
        }
        SegmentRecord* record = visitedSegments_[i];
        // Catches table records that no run describes, as can happen after a merge with a walk
        // whose runs were not taken over.
        if (plainTable_ != nullptr && plainTable_->owns(record)) {
            continue;
        }
        if (std::find(maneuverSegments_.begin(), maneuverSegments_.end(), record) ==
            maneuverSegments_.end()) {
            pool_.giveRecord(record);
        }
    }
    for (SegmentRecord* record : maneuverSegments_) {
        pool_.giveRecord(record);
    }
    // The runs are dropped after the loop above, which needs their positions to skip the table's
    // records.
    dropRuns();
    visitedSegments_.clear();
    maneuverSegments_.clear();
    // A kind below 0 is what advance reads as no finished walk.
    kind_ = -1;
    transition_ = -1;
    side_ = -1;
    startRemaining_ = -1;
    approachRemaining_ = -1;
    junctionRemaining_ = -1;
    exitRemaining_ = -1;
    sideRoadDistance_ = -1;
    announceLevel_ = -1;
    lowestRoadClass_ = 6;
    forkAngle_ = 180;
    roundaboutAngle_ = 180;
    highestSpeed_ = 0;
    depth_ = 0;
    valid_ = 0;
    steps_.clear();
    startableSteps_ = 0;
    startOffset_ = 0;
    merged_ = false;
}

// What reset leaves alone but a new walk must not inherit from an earlier one.
void ManeuverAnalyzer::clearResults() {
    // reset keeps these values, so they can still be read after a walk has failed; analyze and
    // passesThrough clear them before they begin.
    junctionAngle_ = 180;
    leavesNaturalRoad_ = 0;
    deadEndUTurn_ = 0;
    leftSideRoad_ = -1;
    rightSideRoad_ = -1;
    forkBranches_.clear();
    forkType_ = 0;
    naturalContinuation_ = 0;
    specialJunction_ = 0;
}

void ManeuverAnalyzer::releaseChain() {
    reset();
    std::unique_ptr<ManeuverAnalyzer> link = std::move(next_);
    // Unlinked one by one, so that a long chain does not recurse through the destructors.
    while (link) {
        std::unique_ptr<ManeuverAnalyzer> after = std::move(link->next_);
        link.reset();
        link = std::move(after);
    }
}

// Gives back what the walk holds and passes the result through. The side-road distances and the
// natural continuation of the segments looked at survive, which is why analyze also brings them up
// to date when it fails inside a run.
int32_t ManeuverAnalyzer::fail(int32_t result) {
    reset();
    return result;
}

void ManeuverAnalyzer::forgetReads() {
    // Only the marks are cleared, and the slots keep their record and shape objects. A mark of -1
    // means not asked yet, 0 asked and not found, 1 found. Slots from readCount_ on have not been
    // used since the last clearing and need nothing.
    for (int32_t i = 0; i < readCount_; ++i) {
        SegmentRead& read = reads_[static_cast<size_t>(i)];
        read.recordFound = -1;
        read.shapeFound = -1;
        read.namesRead = false;
        read.roadClass = -1;
        read.roadType = -1;
    }
    readCount_ = 0;
    knownAngles_.clear();
}

ManeuverAnalyzer::SegmentRead* ManeuverAnalyzer::readOf(int32_t id) {
    // A linear search over the few slots in use. Null means that all slots are taken; each caller
    // then reads the route data directly, without remembering the answer.
    for (int32_t i = 0; i < readCount_; ++i) {
        if (reads_[static_cast<size_t>(i)].id == id) {
            return &reads_[static_cast<size_t>(i)];
        }
    }
    if (readCount_ >= kMaxReads) {
        return nullptr;
    }
    SegmentRead& read = reads_[static_cast<size_t>(readCount_++)];
    makeRoom(read);
    read.id = id;
    return &read;
}

// The result refers to a cache slot or, when no slot is left, to the spare's record, which the
// next read with the same spare overwrites. A segment that was not found is remembered as well,
// and found must be checked before the record is used.
const SegmentRecord& ManeuverAnalyzer::readRecord(int32_t id, RecordLoan& spare, bool& found) {
    SegmentRead* read = readOf(id);
    if (read == nullptr) {
        found = graph_->fillSegment(id, *spare) == RouteData::kFound;
        return *spare;
    }
    if (read->recordFound < 0) {
        read->recordFound = graph_->fillSegment(id, *read->record) == RouteData::kFound ? 1 : 0;
    }
    found = read->recordFound != 0;
    return *read->record;
}

const SegmentShape* ManeuverAnalyzer::readShape(int32_t id, bool names, ShapeLoan& spare) {
    SegmentRead* read = readOf(id);
    if (read == nullptr) {
        const RouteData::LookupResult found =
            names ? graph_->fillShapeAndNames(id, *spare) : graph_->fillShape(id, *spare);
        return found == RouteData::kFound ? spare.get() : nullptr;
    }
    // The geometry is read once, and names are added to the same shape when a later question needs
    // them. A shape asked for without names may therefore carry them already.
    if (read->shapeFound < 0) {
        read->shapeFound = graph_->fillShape(id, *read->shape) == RouteData::kFound ? 1 : 0;
    }
    if (read->shapeFound == 0) {
        return nullptr;
    }
    if (names && !read->namesRead) {
        graph_->fillNameElements(*read->shape);
        read->namesRead = true;
    }
    return read->shape.get();
}

int32_t ManeuverAnalyzer::roadClassOf(int32_t id) {
    SegmentRead* read = readOf(id);
    if (read == nullptr) {
        return graph_->roadClass(id);
    }
    // A negative answer is not remembered and leads to a new lookup at the next question.
    if (read->roadClass < 0) {
        read->roadClass = graph_->roadClass(id);
    }
    return read->roadClass;
}

int32_t ManeuverAnalyzer::roadTypeOf(int32_t id) {
    SegmentRead* read = readOf(id);
    if (read == nullptr) {
        return graph_->roadType(id);
    }
    if (read->roadType < 0) {
        read->roadType = graph_->roadType(id);
    }
    return read->roadType;
}

void ManeuverAnalyzer::giveBack(SegmentRecord* record) {
    // Table records are shared with the table and must not enter the pool, where they could be
    // handed out and overwritten.
    if (plainTable_ == nullptr || !plainTable_->owns(record)) {
        pool_.giveRecord(record);
    }
}

void ManeuverAnalyzer::addVisited(SegmentRecord* record) {
    // Compared by pointer, not by segment id. reset gives back each listed record, so one that
    // stood here twice would go back to the pool twice.
    if (std::find(visitedSegments_.begin(), visitedSegments_.end(), record) ==
        visitedSegments_.end()) {
        visitedSegments_.push_back(record);
    }
}

void ManeuverAnalyzer::addManeuver(SegmentRecord* record) {
    if (std::find(maneuverSegments_.begin(), maneuverSegments_.end(), record) ==
        maneuverSegments_.end()) {
        maneuverSegments_.push_back(record);
    }
}

// ---- The walk ----

int32_t ManeuverAnalyzer::analyze(int32_t startId, int32_t startOffset, int32_t distanceLimit,
                                  int32_t& endValue) {
    // Returns kFound with the maneuver in the fields, kDataEnds where the route stops because the
    // data does, or kNoManeuver. endValue is written only when the walk ends at a destination;
    // after a junction maneuver or a failure it keeps the caller's value. Failures go through
    // fail, so that no record stays behind.
    const ReadScope scope(*this);
    reset();
    clearResults();
    valid_ = 1;
    RouteWalk walk;
    int32_t current = startId;
    int32_t covered = 0;
    bool atStart = true;
    // The ends of the runs of plain segments taken: a run entered again means a segment
    // visited again.
    std::optional<RouteWalk> runsTaken;
    for (;;) {
        const int32_t place = plainTable_ != nullptr ? plainTable_->placeOf(current) : -1;
        if (place >= 0) {
            // The run from here adds to the walk what looking at each of its segments would:
            // their lengths, the start's distances when it is the first, their road classes and
            // side roads. The walk could stop inside it only to fail, which it does here too.
            const PlainRunTail& tail = plainTable_->tail(place);
            if (!runsTaken) {
                runsTaken.emplace();
            }
            // The end identifies a run: entering it at another place still leads to the same end.
            const bool takenBefore = runsTaken->visit(tail.end) != RouteWalk::Step::kNew;
            const int32_t stop = runStop(place, covered, distanceLimit, walk, takenBefore);
            if (stop < tail.end) {
                // The walk fails inside the run; what the segments before leave stays behind
                // as it does when each is looked at.
                if (stop > place && atStart) {
                    const int32_t remaining = plainTable_->steps()[place].remaining;
                    leftSideRoad_ = remaining;
                    rightSideRoad_ = remaining;
                }
                passRunUntil(place, stop);
                return fail(kNoManeuver);
            }
            (void)walk.addSteps(tail.end - place);
            // Added in 64 bits and then cut, so that the sum stays at the largest value instead of
            // wrapping to a negative one below the limit.
            covered = static_cast<int32_t>(std::min<int64_t>(int64_t{covered} + tail.length,
                                                             std::numeric_limits<int32_t>::max()));
            if (atStart) {
                const int32_t remaining = plainTable_->steps()[place].remaining;
                startRemaining_ = remaining;
                leftSideRoad_ = remaining;
                rightSideRoad_ = remaining;
                startOffset_ = startOffset;
                atStart = false;
            }
            passRun(place);
            // The run ends where its segments stop being plain, so the walk looks at the segment
            // after it in the ordinary way unless the table knows that one too.
            current = plainTable_->records()[tail.end - 1]->nextSegment;
            continue;
        }
        // A route that comes back onto itself, or runs on past the cap, has no maneuver ahead.
        if (walk.visit(current) != RouteWalk::Step::kNew) {
            return fail(kNoManeuver);
        }
        RecordLoan held(pool_);
        SegmentRecord* segment = &*held;
        if (graph_->fillSegment(current, *segment) != RouteData::kFound) {
            return fail(kNoManeuver);
        }
        // An unknown length counts as none; the sum saturates instead of overflowing past the
        // largest limit a caller can give.
        const int32_t length = std::max(segmentLength_.measure(*graph_, *segment), 0);
        covered = covered > std::numeric_limits<int32_t>::max() - length
                      ? std::numeric_limits<int32_t>::max()
                      : covered + length;
        // The current segment counts with its full length before its junction is looked at. With
        // 300 covered, a segment of 250 and a limit of 500 the walk fails here, even if the
        // segment leads to a maneuver.
        if (covered > distanceLimit) {
            return fail(kNoManeuver);
        }
        int32_t offset = 0;
        if (atStart) {
            startRemaining_ = segment->remainingDistance;
            leftSideRoad_ = segment->remainingDistance;
            rightSideRoad_ = segment->remainingDistance;
            // The offset into a segment matters on the first one only; later segments are entered
            // at their beginning, with offset 0.
            offset = startOffset;
            startOffset_ = startOffset;
            atStart = false;
        }
        Step step;
        step.id = current;
        step.remaining = segment->remainingDistance;
        // The route does not go on from this segment: it is the destination, or the route stops
        // for another reason, which the return below tells apart.
        if (segment->continues == 0) {
            if (isDestination(*segment, offset)) {
                // One step goes with one visited record here and below, in the same order. advance
                // relies on that to find the record of a step by its position.
                steps_.push_back(step);
                // No junction was looked at on the way, so each step of the walk can serve as a
                // later start.
                if (startableSteps_ == 0) {
                    startableSteps_ = steps_.size();
                }
                buildDestination(held.release());
                endValue = graph_->mode31For(segment->travelId);
                return kFound;
            }
            return fail(dataEndsAt(*segment) ? kDataEnds : kNoManeuver);
        }
        addVisited(held.release());
        step.roadClass = graph_->roadClass(segment->travelId);
        lowestRoadClass_ = std::min(lowestRoadClass_, step.roadClass);
        steps_.push_back(step);
        if (isDestination(*segment, offset)) {
            if (startableSteps_ == 0) {
                startableSteps_ = steps_.size();
            }
            buildDestination(segment);
            endValue = graph_->mode31For(segment->travelId);
            return kFound;
        }
        ShapeLoan shape(pool_);
        if (graph_->fillShapeAndNames(current, *shape) != RouteData::kFound) {
            return fail(kNoManeuver);
        }
        int32_t report = 0;
        int32_t followId = 0;
        if (isDecisionPoint(*segment, *shape)) {
            // What a walk from a later segment finds no longer follows from this one once it
            // has looked at a junction and passed it.
            if (startableSteps_ == 0) {
                startableSteps_ = steps_.size();
            }
            // A junction that cannot be followed to its exit ends the whole walk, not just the
            // look at this junction.
            if (collectManeuver(segment, *shape, length) != kFound) {
                return fail(kNoManeuver);
            }
            // The answer 1 keeps the maneuver, 3 passes the junction by, and 2 passes it by and
            // sends the walk along the connection in followId instead of the route's next segment.
            report = classify(*shape, followId);
            if (report == 1) {
                // The side roads beyond the exit matter to no maneuver of this walk.
                return kFound;
            }
            // The collected records stay in the visited list, and the walk reads the segments
            // behind the junction again into new records. From here on, positions in
            // visitedSegments_ and steps_ no longer match, which is what startableSteps_ marks.
            undoManeuver();
        }
        updateSideRoads(*segment, *shape, length);
        current = report == 2 ? followId : segment->nextSegment;
    }
}

bool ManeuverAnalyzer::isDestination(const SegmentRecord& segment, int32_t offset) const {
    // Either route end counts, and only as long as the offset has not passed its own: with an end
    // at offset 50, a start at 40 is at its destination segment and a start at 80 is past it.
    const std::array<int32_t, 2> ends = graph_->endIds();
    const std::array<int32_t, 2> offsets = graph_->endOffsets();
    return (segment.travelId == ends[0] && offset <= offsets[0]) ||
           (segment.travelId == ends[1] && offset <= offsets[1]);
}

void ManeuverAnalyzer::buildDestination(SegmentRecord* segment) {
    addVisited(segment);
    addManeuver(segment);
    kind_ = kDestination;
    transition_ = graph_->roadClass(segment->travelId) > 2 ? kMinorToMinor : kMajorToMajor;
    side_ = kStraight;
    announceLevel_ = kAnnounced;
    // The start is unknown here when the record carries no remaining distance, or when the walk
    // has not set one.
    if (startRemaining_ < 0) {
        startRemaining_ = segment->remainingDistance;
    }
    sideRoadDistance_ = startRemaining_;
    const std::array<int32_t, 2> ends = graph_->endIds();
    const std::array<int32_t, 2> offsets = graph_->endOffsets();
    for (size_t end = 0; end < 2; ++end) {
        if (segment->travelId == ends[end]) {
            // The destination lies at the end's offset within the segment: with 120 remaining and
            // offset 50 the three distances become 70. They do not fall below 0, and if both ends
            // name this segment the second one's value stands.
            const int32_t atEnd = clampToInt32(
                std::max<int64_t>(0, int64_t{segment->remainingDistance} - offsets[end]));
            approachRemaining_ = atEnd;
            junctionRemaining_ = atEnd;
            exitRemaining_ = atEnd;
        }
    }
}

int32_t ManeuverAnalyzer::collectManeuver(SegmentRecord* approach,
                                          const SegmentShape& approachShape,
                                          int32_t approachLength) {
    // Gathers the junction in driving order: the approach first, then its internal links or ring,
    // and last the road it leads onto. The other methods rely on the front being the approach and
    // the back being the exit. It fails on a segment that cannot be read, on one met twice, beyond
    // the step cap, and where the route stops short of a destination.
    addManeuver(approach);
    approachRemaining_ = approach->remainingDistance;
    // The junction lies at the far end of the approach: 500 remaining at its start and a length of
    // 120 give 380.
    junctionRemaining_ =
        clampToInt32(std::max<int64_t>(0, int64_t{approach->remainingDistance} - approachLength));
    RouteWalk links(kJunctionStepCap);
    (void)links.visit(approach->travelId);
    SegmentRecord* last = approach;
    for (;;) {
        const int32_t id = last->nextSegment;
        if (links.visit(id) != RouteWalk::Step::kNew) {
            return kNoManeuver;
        }
        RecordLoan held(pool_);
        if (graph_->fillSegment(id, *held) != RouteData::kFound) {
            return kNoManeuver;
        }
        // Released and listed before it is tested, so that a failure further down still finds the
        // record in a list and returns it to the pool.
        SegmentRecord* segment = held.release();
        addVisited(segment);
        addManeuver(segment);
        last = segment;
        if (segment->continues == 0) {
            // A route that ends inside the junction is accepted only at a destination, and that
            // segment then serves as the exit.
            if (!isDestination(*segment, 0)) {
                return kNoManeuver;
            }
            break;
        }
        // Each link is measured against the approach, not against the link before it. The first
        // segment that is no link has already been listed and becomes the exit.
        if (!isJunctionLink(*approach, &approachShape, *segment, true)) {
            break;
        }
    }
    exitRemaining_ = last->remainingDistance;
    return kFound;
}

int32_t ManeuverAnalyzer::classify(const SegmentShape& approachShape, int32_t& followId) {
    // The order of the steps below counts. forkTest reads the continuation that isDecisionPoint
    // left, which computeSide later replaces; computeSide needs the kind and the fork branches;
    // and the announce level needs the side and leavesNaturalRoad_.
    const SegmentRecord& approach = *maneuverSegments_.front();
    const SegmentRecord& exit = *maneuverSegments_.back();

    Entries connections;
    connections.count = connectionCount(approach);
    std::copy_n(approach.successors.begin(), connections.count, connections.ids.begin());
    // These angles belong to the connections by index, for the way each one leaves the junction
    // itself. The angles of usable entries measure to the road behind the junction's links
    // instead.
    Angles plain;
    anglesTo(approach, &approachShape, connections, false, false, plain);

    leavesNaturalRoad_ = computeLeavesNaturalRoad(approach, approachShape, exit) ? 1 : 0;

    kind_ = kTurn;
    const auto segmentCount = static_cast<int32_t>(maneuverSegments_.size());
    bool roundabout = false;
    // Only the segments between approach and exit are tested: leaving one ring for a road that is
    // itself a ring segment does not make a roundabout.
    for (int32_t i = 1; i + 1 < segmentCount && !roundabout; ++i) {
        roundabout = roadTypeOf(maneuverSegments_[static_cast<size_t>(i)]->travelId) ==
                     kRoadTypeRoundabout;
    }
    if (roundabout) {
        kind_ = kRoundabout;
        // Mirrors the angle so that straight on reads 180, and brings it into 1..360: an angle of
        // 90 gives 90, 200 gives -20 and so 340, and 180 gives 0 and so 360. roundaboutCode
        // expects this form.
        int32_t value = 180 - angle(approach.travelId, exit.travelId, kArriveLeave, &approachShape);
        while (value < 1) {
            value += 360;
        }
        roundaboutAngle_ = static_cast<int16_t>(value);
    } else if (isEveryWayTurns(approach, approachShape)) {
        kind_ = kEveryWayTurns;
    } else if (forkTest(approach, approachShape, plain)) {
        kind_ = kFork;
    }

    transition_ = computeTransition(approach, exit);
    computeHighestSpeed();
    side_ = computeSide(approach, approachShape, exit);
    // maneuverCodeFor has a U-turn code for a turn but not for a fork.
    if (kind_ == kFork && side_ == kUTurn) {
        kind_ = kTurn;
    }
    announceLevel_ = computeAnnounceLevel(approach, approachShape, exit);

    applySideRoadDistance();

    // The report test.
    if (announceLevel_ < 2) {
        return 3;
    }
    if (kind_ == kRoundabout || side_ != kUTurn || approach.flagD != 0) {
        return 1;
    }
    // A U-turn without flagD is reported only when no connection leads on nearly straight. If
    // there is one, the walk leaves the route there and goes on along it.
    followId = straightContinuingConnection(approach, plain);
    return followId != 0 ? 2 : 1;
}

// Every way on from the approach turns by 70..290. The approach must not carry the data-ends
// flag (see the header on how the flags read).
void ManeuverAnalyzer::applySideRoadDistance() {
    // The start of the walk is the default. For a turn or fork to one side the distance moves up
    // to the last junction before it that has a side road on the same side, or stays at the start
    // when there was none.
    sideRoadDistance_ = startRemaining_;
    if (kind_ == kTurn || kind_ == kFork) {
        if (side_ == kRight) {
            sideRoadDistance_ = rightSideRoad_;
        } else if (side_ == kLeft) {
            sideRoadDistance_ = leftSideRoad_;
        }
    }
}

bool ManeuverAnalyzer::advance(int32_t startId, int32_t startOffset) {
    // Moves the start of a finished walk forward to startId, with the result a walk afresh from
    // there would have. Every refusal comes before the first change, so after false the walk is
    // still whole and belongs to its old start. A merged walk is refused because its lists hold
    // two walks.
    if (kind_ < 0 || merged_ || startOffset < 0) {
        return false;
    }
    // The walk's segments up to its first junction each left one visited record, in order.
    const size_t limit = std::min(startableSteps_, visitedSegments_.size());
    size_t from = 0;
    // Only the steps up to the first junction looked at are searched, since the later ones have no
    // record at the same position.
    while (from < limit && steps_[from].id != startId) {
        ++from;
    }
    if (from == limit) {
        return false;
    }
    // Where the new start is itself a route end, the offset into it decides whether the walk
    // stops there; the walk passed that test with its own offset (0 past its first segment).
    const SegmentRecord& start = *visitedSegments_[from];
    const int32_t before = from == 0 ? startOffset_ : 0;
    if (isDestination(start, startOffset) != isDestination(start, before)) {
        return false;
    }
    // With the destination found behind a passed junction, that junction's look left a highest
    // speed measured from the old start.
    if (kind_ == kDestination && startableSteps_ < steps_.size()) {
        return false;
    }
    size_t kept = 0;
    for (size_t i = 0; i < from; ++i) {
        // Both lists are in driving order, so one pass over the runs is enough: runs that end
        // before position i are left behind for good.
        while (kept < plainRuns_.size() &&
               plainRuns_[kept].visitedAt + plainRuns_[kept].count <= i) {
            ++kept;
        }
        if (kept < plainRuns_.size() && plainRuns_[kept].visitedAt <= i) {
            continue;  // a record of the table
        }
        giveBack(visitedSegments_[i]);
    }
    // The runs before the new start go; one that holds it starts there.
    kept = 0;
    for (size_t r = 0; r < plainRuns_.size(); ++r) {
        PlainRun run = plainRuns_[r];
        if (run.visitedAt + static_cast<size_t>(run.count) <= from) {
            continue;
        }
        if (run.visitedAt < from) {
            // With the new start at 4, a run of 5 segments at position 2 and table place 10 loses
            // its first two: it now begins at place 12, holds 3 segments and stands at position 0.
            const auto cut = static_cast<int32_t>(from - run.visitedAt);
            run.place += cut;
            run.count -= cut;
            run.visitedAt = 0;
        } else {
            run.visitedAt -= from;
        }
        plainRuns_[kept++] = run;
    }
    plainRuns_.resize(kept);
    // Without a run left, the walk needs no hold on the table.
    if (plainRuns_.empty()) {
        dropRuns();
    }
    visitedSegments_.erase(visitedSegments_.begin(),
                           visitedSegments_.begin() + static_cast<std::ptrdiff_t>(from));
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(from));
    startableSteps_ -= from;
    startOffset_ = startOffset;

    startRemaining_ = steps_.front().remaining;
    leftSideRoad_ = startRemaining_;
    rightSideRoad_ = startRemaining_;
    // The values below depend on the start and are gathered again from the kept steps. A later
    // side road replaces an earlier one, as it does during the walk, so the last one on each side
    // stands.
    lowestRoadClass_ = 6;
    for (const Step& step : steps_) {
        lowestRoadClass_ = std::min(lowestRoadClass_, step.roadClass);
        if (step.leftSideRoad) {
            leftSideRoad_ = step.atJunction;
        }
        if (step.rightSideRoad) {
            rightSideRoad_ = step.atJunction;
        }
    }
    // A destination takes the walk's start as its side-road distance and gets no highest speed,
    // just as buildDestination leaves it.
    if (kind_ == kDestination) {
        sideRoadDistance_ = startRemaining_;
    } else {
        computeHighestSpeed();
        applySideRoadDistance();
    }
    return true;
}

bool ManeuverAnalyzer::isEveryWayTurns(const SegmentRecord& approach,
                                       const SegmentShape& approachShape) {
    if (dataEndsAt(approach)) {
        return false;
    }
    Entries usable;
    // Closed connections are let in unless they are major, and a route continuation that ends on a
    // junction link is dropped. The way back may be among the entries, but its angle of about 180
    // fits the range anyway.
    usableList(approach, &approachShape, true, true, usable);
    Angles angles;
    anglesTo(approach, &approachShape, usable, false, false, angles);
    int32_t smallest = 360;
    int32_t largest = -1;
    for (int32_t i = 0; i < usable.count; ++i) {
        const auto at = static_cast<size_t>(i);
        if (!isNone(usable.ids[at])) {
            smallest = std::min<int32_t>(smallest, angles.values[at]);
            largest = std::max<int32_t>(largest, angles.values[at]);
        }
    }
    // Without a usable entry the starting values 360 and -1 pass both tests, and the answer is
    // true.
    return smallest >= 70 && largest < 291;
}

void ManeuverAnalyzer::undoManeuver() {
    for (SegmentRecord* record : maneuverSegments_) {
        // Once the maneuver list is cleared, the visited list is the only one that still leads
        // reset to these records.
        addVisited(record);
    }
    maneuverSegments_.clear();
    naturalContinuation_ = 0;
    specialJunction_ = 0;
    deadEndUTurn_ = 0;
    forkAngle_ = 180;
    roundaboutAngle_ = 180;
    junctionAngle_ = 180;
}

void ManeuverAnalyzer::passRun(int32_t place) {
    const PlainRunTail& tail = plainTable_->tail(place);
    const WalkStep* steps = plainTable_->steps();
    SegmentRecord* const* records = plainTable_->records();
    // The hold is taken before the first table pointer is stored, and a walk takes it once for all
    // its runs.
    if (!holdsTable_) {
        plainTable_->hold();
        holdsTable_ = true;
    }
    // The position is the size of the visited list before the run is added, so this line has to
    // come before the insertion.
    plainRuns_.push_back({visitedSegments_.size(), place, tail.end - place});
    // Room for the run and the junction after it at once: a list that grew again for the
    // junction would copy the whole run into memory the walk has not touched yet.
    const size_t room = static_cast<size_t>(tail.end - place) + kRoomAfterRun;
    if (steps_.capacity() < steps_.size() + room) {
        // At least doubling keeps the growth cheap when a walk takes many short runs.
        steps_.reserve(std::max(steps_.size() + room, steps_.capacity() * 2));
    }
    if (visitedSegments_.capacity() < visitedSegments_.size() + room) {
        visitedSegments_.reserve(
            std::max(visitedSegments_.size() + room, visitedSegments_.capacity() * 2));
    }
    // A table record is never in the list yet: the walk takes each run once.
    visitedSegments_.insert(visitedSegments_.end(), records + place, records + tail.end);
    steps_.insert(steps_.end(), steps + place, steps + tail.end);
    lowestRoadClass_ = std::min(lowestRoadClass_, tail.lowestRoadClass);
    // Left as isDecisionPoint would have left it after looking at the run's last segment.
    naturalContinuation_ = plainTable_->at(tail.end - 1).naturalContinuation;
    // Only the last side road of each side matters, as each one replaces the one before; a
    // negative index means that the run has none.
    if (tail.lastLeft >= 0) {
        leftSideRoad_ = steps[tail.lastLeft].atJunction;
    }
    if (tail.lastRight >= 0) {
        rightSideRoad_ = steps[tail.lastRight].atJunction;
    }
}

int32_t ManeuverAnalyzer::runStop(int32_t place, int32_t covered, int32_t distanceLimit,
                                  const RouteWalk& walk, bool takenBefore) const {
    // Tells how far into the run the walk gets. The run's end means that all of it can be taken; a
    // smaller index is the first segment at which a walk looking at each one would fail. A
    // repeated visit, the step cap and the distance limit each lower that index, and the smallest
    // wins.
    const PlainRunTail& tail = plainTable_->tail(place);
    int32_t stop = tail.end;
    if (takenBefore) {
        // Entered again: the walk stops where it entered the run before, or at once.
        stop = place;
        for (const PlainRun& run : plainRuns_) {
            if (run.place + run.count == tail.end) {
                // For a run that was first entered at place 20, a second entry at 15 stops at 20,
                // where the known segments begin, and a second entry at 25 stops at once.
                stop = std::max(place, run.place);
            }
        }
    }
    // With a cap of 100 and 97 steps taken, an entry at place 40 reaches 43 at most. The sum is
    // made in 64 bits and then cut to the run.
    stop = static_cast<int32_t>(
        std::min<int64_t>(stop, int64_t{place} + walk.stepCap() - walk.steps()));
    // Covered up to and with the segment at j, saturated as the walk's sum is.
    const auto beyond = [&](int32_t j) {
        // The tail lengths are sums up to the run's end, so a difference gives the way up to j.
        // For lengths 100, 200 and 300 the tails are 600, 500 and 300, and the way through the
        // second segment is 600 - 300 = 300.
        const int64_t after = j + 1 < tail.end ? plainTable_->tail(j + 1).length : 0;
        return std::min<int64_t>(int64_t{covered} + tail.length - after,
                                 std::numeric_limits<int32_t>::max()) > distanceLimit;
    };
    // The way covered does not shrink from one segment to the next, so the first segment beyond
    // the limit can be found by halving. It is searched for only when the last segment still in
    // reach is beyond the limit, which keeps high on a segment that is beyond throughout.
    if (stop > place && beyond(stop - 1)) {
        int32_t low = place;
        int32_t high = stop - 1;
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (beyond(middle)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        stop = low;
    }
    return stop;
}

void ManeuverAnalyzer::passRunUntil(int32_t place, int32_t stop) {
    if (stop <= place) {
        return;
    }
    // Sets just the values that outlast a failed walk. No records or steps are added, since fail
    // follows at once.
    const PlainRunTail& last = plainTable_->tail(stop - 1);
    const WalkStep* steps = plainTable_->steps();
    naturalContinuation_ = plainTable_->at(stop - 1).naturalContinuation;
    // An index below place is a side road that lies in the run before the point where this walk
    // entered it, so it does not count.
    if (last.leftUpTo >= place) {
        leftSideRoad_ = steps[last.leftUpTo].atJunction;
    }
    if (last.rightUpTo >= place) {
        rightSideRoad_ = steps[last.rightUpTo].atJunction;
    }
}

void ManeuverAnalyzer::appendVisitedIds(std::vector<int32_t>& out) const {
    size_t run = 0;
    for (size_t i = 0; i < visitedSegments_.size();) {
        if (run < plainRuns_.size() && plainRuns_[run].visitedAt == i) {
            const PlainRun& taken = plainRuns_[run++];
            // Ids of a run are copied as a block from the table, without touching its records one
            // by one.
            const int32_t* ids = plainTable_->ids() + taken.place;
            out.insert(out.end(), ids, ids + taken.count);
            i += static_cast<size_t>(taken.count);
            continue;
        }
        out.push_back(visitedSegments_[i++]->travelId);
    }
}

bool ManeuverAnalyzer::passesThrough(int32_t id, PlainSegment& out, bool& lookedAtJunction) {
    const ReadScope scope(*this);
    lookedAtJunction = false;
    // Uses the analyzer's own fields for the test, so a walk it holds is lost.
    reset();
    clearResults();
    SegmentRecord& segment = out.record;
    if (graph_->fillSegment(id, segment) != RouteData::kFound || segment.continues == 0) {
        // Returns before lookedAtJunction is set: the answer comes from the segment alone and does
        // not depend on what lies around its junction. A route end is refused whatever the offset,
        // because only a walk knows where in the segment it starts.
        return false;
    }
    const std::array<int32_t, 2> ends = graph_->endIds();
    if (id == ends[0] || id == ends[1]) {
        return false;
    }
    lookedAtJunction = true;
    out.length = std::max(segmentLength_.measure(*graph_, segment), 0);
    out.roadClass = roadClassOf(id);
    ShapeLoan shape(pool_);
    if (graph_->fillShapeAndNames(id, *shape) != RouteData::kFound ||
        isDecisionPoint(segment, *shape)) {
        reset();
        return false;
    }
    // isDecisionPoint has just stored the continuation of this junction; it goes to the table so
    // that passRun can restore it.
    out.naturalContinuation = naturalContinuation_;
    out.leftSideRoad = false;
    out.rightSideRoad = false;
    sideRoadsAt(segment, *shape, out.leftSideRoad, out.rightSideRoad);
    reset();
    return true;
}

void ManeuverAnalyzer::updateSideRoads(const SegmentRecord& segment, const SegmentShape& shape,
                                       int32_t length) {
    bool left = false;
    bool right = false;
    sideRoadsAt(segment, shape, left, right);
    applySideRoads(left, right, clampToInt32(int64_t{segment.remainingDistance} - length));
}

void ManeuverAnalyzer::applySideRoads(bool left, bool right, int32_t atJunction) {
    if (left) {
        leftSideRoad_ = atJunction;
    }
    if (right) {
        rightSideRoad_ = atJunction;
    }
    // The step keeps the side roads as well, so that advance can work out both distances for a
    // later start without reading the junctions again.
    if (!steps_.empty() && (left || right)) {
        Step& step = steps_.back();
        step.atJunction = atJunction;
        step.leftSideRoad = step.leftSideRoad || left;
        step.rightSideRoad = step.rightSideRoad || right;
    }
}

void ManeuverAnalyzer::sideRoadsAt(const SegmentRecord& segment, const SegmentShape& shape,
                                   bool& left, bool& right) {
    const int32_t next = segment.nextSegment;
    const int32_t wayBack = -segment.travelId;
    // The route's own angle matters only beside a side road; most segments of a walk have none.
    std::optional<int32_t> routeAngleOnce;
    const int32_t count = connectionCount(segment);
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const int32_t id = segment.successors[at];
        // Only roads that can be entered count; the route's own next segment and the way back do
        // not.
        if (id == next || id == wayBack || segment.successorFlag2[at] == 0) {
            continue;
        }
        if (!routeAngleOnce) {
            routeAngleOnce = angle(segment.travelId, next, kArriveLeave, &shape);
        }
        const int32_t routeAngle = *routeAngleOnce;
        const int32_t a = angle(segment.travelId, id, kArriveLeave, &shape);
        // Angles below 180 turn right and those above turn left, and within one half the smaller
        // angle lies further left. With the route at 90, side roads at 45 and 300 are on its left
        // and one at 120 is on its right. An angle of exactly 180 gives no side.
        left = left || (a > 180 && routeAngle > 180 && a < routeAngle) ||
               (a < 180 && routeAngle < 180 && a < routeAngle) || (a > 180 && routeAngle < 180);
        right = right || (a > 180 && routeAngle > 180 && a > routeAngle) ||
                (a < 180 && routeAngle < 180 && a > routeAngle) || (a < 180 && routeAngle > 180);
    }
}

int32_t ManeuverAnalyzer::straightContinuingConnection(const SegmentRecord& approach,
                                                       const Angles& plainAngles) {
    // plainAngles must come from the connections of this same record, in the same order. The first
    // connection within 20 degrees of straight on that itself continues is taken, even if a later
    // one is straighter; 0 means there is none.
    const int32_t count = std::min(connectionCount(approach), plainAngles.count);
    for (int32_t i = 0; i < count; ++i) {
        if (!within(plainAngles.values[static_cast<size_t>(i)], 20)) {
            continue;
        }
        RecordLoan spare(pool_);
        const int32_t id = approach.successors[static_cast<size_t>(i)];
        bool found = false;
        const SegmentRecord& record = readRecord(id, spare, found);
        if (found && record.continues != 0) {
            return id;
        }
    }
    return 0;
}

// ---- Merging ----

int32_t ManeuverAnalyzer::mergedTransition(int32_t first, int32_t second) {
    // The road between the two maneuvers drops out: what counts is the road before the first,
    // major for 3 and 4, and the road after the second, major for 2 and 4. First 3 with second 2
    // gives kMajorToMajor. A code outside 1..4 on either side gives kMinorToMinor.
    bool majorBefore = false;
    if (first == 3 || first == 4) {
        majorBefore = true;
    } else if (first != 1 && first != 2) {
        return kMinorToMinor;
    }
    bool majorAfter = false;
    if (second == 2 || second == 4) {
        majorAfter = true;
    } else if (second != 1 && second != 3) {
        return kMinorToMinor;
    }
    if (majorBefore) {
        return majorAfter ? kMajorToMajor : kMajorToMinor;
    }
    return majorAfter ? kMinorToMajor : kMinorToMinor;
}

void ManeuverAnalyzer::mergeFollowing(ManeuverAnalyzer& other) {
    if (&other == this) {
        return;
    }
    const ReadScope scope(*this);
    // Takes over the other walk's records and joins both maneuvers into one U-turn. The front of
    // the list stays this walk's approach and the back becomes the other's exit, while this walk
    // keeps its own start, approach and junction distances.
    maneuverSegments_.insert(maneuverSegments_.end(), other.maneuverSegments_.begin(),
                             other.maneuverSegments_.end());
    // The other's runs come along when they are runs of this walk's table; otherwise its table
    // records are told apart by the table itself.
    if (!other.plainRuns_.empty() && other.plainTable_ == plainTable_) {
        for (PlainRun run : other.plainRuns_) {
            // The other's positions count from its own list, so they move up by the number of
            // segments already here, before those lists are joined.
            run.visitedAt += visitedSegments_.size();
            plainRuns_.push_back(run);
        }
        if (!holdsTable_) {
            plainTable_->hold();
            holdsTable_ = true;
        }
    }
    // Comes after this walk has taken its own hold, so the table is held throughout the handover.
    other.dropRuns();
    visitedSegments_.insert(visitedSegments_.end(), other.visitedSegments_.begin(),
                            other.visitedSegments_.end());
    // Both lists now have one owner. Without this, the other's reset would give the same records
    // back a second time.
    other.maneuverSegments_.clear();
    other.visitedSegments_.clear();
    // advance refuses a merged walk.
    merged_ = true;
    transition_ = mergedTransition(transition_, other.transition_);
    side_ = kUTurn;
    lowestRoadClass_ = std::min(lowestRoadClass_, other.lowestRoadClass_);
    highestSpeed_ = std::max(highestSpeed_, other.highestSpeed_);
    sideRoadDistance_ = startRemaining_;
    announceLevel_ = std::max(announceLevel_, other.announceLevel_);
    if (!maneuverSegments_.empty()) {
        ShapeLoan shape(pool_);
        if (graph_->fillShapeAndNames(maneuverSegments_.front()->travelId, *shape) ==
            RouteData::kFound) {
            // Worked out again, since approach and exit now belong to two different junctions.
            leavesNaturalRoad_ = computeLeavesNaturalRoad(*maneuverSegments_.front(), *shape,
                                                          *maneuverSegments_.back())
                                     ? 1
                                     : 0;
        }
    }
    // The chain skips the merged maneuver. The caller must hold other itself, not through this
    // walk's next_, because other is still read below after next_ has been replaced.
    next_ = std::move(other.next_);
    valid_ = (valid_ | other.valid_) != 0 ? 1 : 0;
    deadEndUTurn_ = (deadEndUTurn_ | other.deadEndUTurn_) != 0 ? 1 : 0;
}

// ---- Codes ----

int32_t ManeuverAnalyzer::maneuverCode(bool alternateSet) const {
    // A continuation of 0 means that none is known and must not match a next segment.
    const bool naturalIsRouteNext = !maneuverSegments_.empty() && naturalContinuation_ != 0 &&
                                    naturalContinuation_ == maneuverSegments_.front()->nextSegment;
    return maneuverCodeFor(kind_, side_, transition_, forkType_, naturalIsRouteNext,
                           roundaboutAngle_, alternateSet);
}

int32_t ManeuverAnalyzer::maneuverCodeFor(int32_t kind, int32_t side, int32_t transition,
                                          int32_t forkType, bool naturalIsRouteNext,
                                          int32_t roundaboutAngle, bool alternateSet) {
    // The second code serves all sides but left, so a straight maneuver of a known transition gets
    // the same code as one to the right.
    const auto bySide = [side](int32_t left, int32_t other) {
        return side == kLeft ? left : other;
    };
    const auto majorToMajor = [&] { return naturalIsRouteNext ? bySide(30, 31) : bySide(3, 4); };
    // For a destination, a roundabout and a turn that is a U-turn the code does not depend on the
    // transition. Where no rule fits, the result is 0 for straight on and -1 for no code.
    const int32_t uTurn = alternateSet ? 21 : 22;
    switch (kind) {
        case kDestination:
            return 23;
        case kRoundabout:
            return roundaboutCode(roundaboutAngle, alternateSet);
        case kTurn:
            if (side == kUTurn) {
                return uTurn;
            }
            if (transition == kMinorToMinor || transition == kMinorToMajor) {
                return bySide(1, 2);
            }
            if (transition == kMajorToMinor) {
                return bySide(24, 25);
            }
            if (transition == kMajorToMajor) {
                return majorToMajor();
            }
            break;
        case kEveryWayTurns:
            if (transition == kMinorToMinor || transition == kMinorToMajor) {
                return bySide(28, 29);
            }
            if (transition == kMajorToMinor) {
                return bySide(24, 25);
            }
            if (transition == kMajorToMajor) {
                return majorToMajor();
            }
            if (side == kUTurn) {
                return uTurn;
            }
            return side == kStraight ? 0 : -1;
        case kFork:
            if (transition == kMajorToMinor) {
                return bySide(24, 25);
            }
            if (transition == kMinorToMinor || transition == kMinorToMajor) {
                // Between minor roads the fork type decides: equal branches get codes of their
                // own, while unequal ones share the pair that major roads use where the route is
                // not the natural continuation.
                if (forkType == kEqualBranches) {
                    return bySide(26, 27);
                }
                if (forkType == kUnequalBranches) {
                    return bySide(3, 4);
                }
                break;
            }
            if (transition == kMajorToMajor) {
                return majorToMajor();
            }
            break;
        default:
            break;
    }
    return side == kStraight ? 0 : -1;
}

int32_t ManeuverAnalyzer::roundaboutCode(int32_t roundaboutAngle, bool alternateSet) {
    if (roundaboutAngle < 0) {
        return -1;
    }
    // Adding 22 centres each sector of 45 degrees on a multiple of 45: 180 gives 202 / 45 = 4, the
    // straight way through. Angles up to 67 share the first pair of codes, 68 is the first of the
    // next, and 338 to 360 fall into sector 8.
    switch ((roundaboutAngle + 22) / 45) {
        case 0:
        case 1:
            return alternateSet ? 13 : 11;
        case 2:
            return alternateSet ? 14 : 10;
        case 3:
            return alternateSet ? 15 : 9;
        case 4:
            return alternateSet ? 16 : 8;
        case 5:
            return alternateSet ? 17 : 7;
        case 6:
            return alternateSet ? 18 : 6;
        case 7:
            return alternateSet ? 19 : 5;
        case 8:
            return alternateSet ? 20 : 12;
        default:
            return -1;
    }
}

// ---- Junction angle ----

int32_t ManeuverAnalyzer::angle(int32_t fromId, int32_t toId, int32_t mode,
                                const SegmentShape* fromShape) {
    const ReadScope scope(*this);
    // Strips the mark that tells the near from the far sample, which turnAngle leaves in its
    // result.
    return decodeAngle(walkAngle(fromId, toId, mode, fromShape, false, false));
}

int32_t ManeuverAnalyzer::turnAngle(int32_t fromId, int32_t toId, int32_t mode,
                                    const SegmentShape* fromShape, const SegmentShape* toShape,
                                    bool preferNear, bool nearAllowed) {
    const ReadScope scope(*this);
    // The cache key does not mention a shape given for the second segment, so such a question is
    // measured directly and not remembered.
    if (toShape != nullptr) {
        return measureAngle(fromId, toId, mode, fromShape, toShape, preferNear, nearAllowed);
    }
    return walkAngle(fromId, toId, mode, fromShape, preferNear, nearAllowed);
}

// A shape given for the segment a junction is approached on is that segment's own, so the
// question alone names the angle.
int32_t ManeuverAnalyzer::walkAngle(int32_t fromId, int32_t toId, int32_t mode,
                                    const SegmentShape* fromShape, bool preferNear,
                                    bool nearAllowed) {
    // The search depth is part of the key: at the depth limit sameNameConnection finds nothing, so
    // a short segment is not followed on, and the same question can give another angle than it
    // does higher up.
    for (const KnownAngle& known : knownAngles_) {
        if (known.fromId == fromId && known.toId == toId && known.mode == mode &&
            known.depth == depth_ && known.preferNear == preferNear &&
            known.nearAllowed == nearAllowed) {
            return known.coded;
        }
    }
    const int32_t coded =
        measureAngle(fromId, toId, mode, fromShape, nullptr, preferNear, nearAllowed);
    // With the list full the angle is still measured, just not kept.
    if (knownAngles_.size() < static_cast<size_t>(kMaxKnownAngles)) {
        knownAngles_.push_back({fromId, toId, mode, depth_, preferNear, nearAllowed, coded});
    }
    return coded;
}

int32_t ManeuverAnalyzer::measureAngle(int32_t fromId, int32_t toId, int32_t mode,
                                       const SegmentShape* fromShape, const SegmentShape* toShape,
                                       bool preferNear, bool nearAllowed) {
    ShapeLoan fromSpare(pool_);
    ShapeLoan toSpare(pool_);
    if (fromShape == nullptr) {
        fromShape = readShape(fromId, true, fromSpare);
        if (fromShape == nullptr) {
            return kFailedAngle;
        }
    }
    if (toShape == nullptr) {
        toShape = readShape(toId, false, toSpare);
        if (toShape == nullptr) {
            return kFailedAngle;
        }
    }
    if (pointsOf(*fromShape) < 1 || pointsOf(*toShape) < 1) {
        return kFailedAngle;
    }
    // Off a ramp the road bends more gently: look further back and ahead.
    const bool offRamp = fromShape->roadType == kRoadTypeRamp && toShape->roadType != kRoadTypeRamp;
    // Each angle is taken twice, from points 20 away and from points 5 away, or 40 and 10 off a
    // ramp. The far sample shows the general course, the near one the bend at the junction.
    const int32_t far = sampleAngle(fromId, *fromShape, toId, *toShape, mode, offRamp ? 40 : 20);
    const int32_t near = sampleAngle(fromId, *fromShape, toId, *toShape, mode, offRamp ? 10 : 5);
    bool takeNear = false;
    // The near sample is considered only when the far one is close to straight on. It wins when it
    // shows a clearer bend (far 30, near 60), a straighter way (far 30, near 10) or the other side
    // (far 10, near 350). Far 30 with near 35 keeps the far one.
    if ((far < 71 && (!preferNear || nearAllowed)) || far >= 290) {
        const int32_t foldedFar = fold(far);
        const int32_t foldedNear = fold(near);
        if (preferNear && nearAllowed) {
            takeNear = true;
        } else if ((foldedNear >= 45 && foldedNear > foldedFar) ||
                   (foldedNear <= 20 && foldedNear < foldedFar)) {
            takeNear = true;
        } else if (far != 0 && far != 180 && near != 0 && near != 180 &&
                   (far < 180) != (near < 180)) {
            takeNear = true;
        }
    }
    // The offset tells which sample was taken: a near 60 is returned as 1060 and a far 30 as -970.
    // decodeAngle gives back the plain angle.
    return takeNear ? near + 1000 : far - 1000;
}

int32_t ManeuverAnalyzer::sampleAngle(int32_t fromId, const SegmentShape& from, int32_t toId,
                                      const SegmentShape& to, int32_t mode, int32_t distance) {
    std::array<int32_t, 4> a{};
    std::array<int32_t, 4> b{};
    // The mode says which way each segment runs at the junction: arriving then leaving as in
    // driving through, both leaving to compare branches, or both arriving to compare the headings
    // at their ends. Only the second segment may be followed on when it is short.
    if (mode == kBothLeave) {
        leavingVector(fromId, from, distance, false, a);
    } else {
        arrivingVector(fromId, from, distance, a);
    }
    if (mode == kBothArrive) {
        arrivingVector(toId, to, distance, b);
    } else {
        leavingVector(toId, to, distance, true, b);
    }
    return kelvor::turnAngle(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
}

// From the point `distance` before the segment's junction end (its last point when driven
// forward) to that end; the far end when the segment is shorter.
void ManeuverAnalyzer::arrivingVector(int32_t id, const SegmentShape& shape, int32_t distance,
                                      std::array<int32_t, 4>& out) {
    const int32_t n = pointsOf(shape);
    const auto end = static_cast<size_t>(id > 0 ? n - 1 : 0);
    const auto farEnd = static_cast<size_t>(id > 0 ? 0 : n - 1);
    // The last argument is true where the junction end is the first point, as for a segment driven
    // backwards here and one driven forwards in leavingVector.
    const int32_t index =
        polylineIndexAtDistance(shape.xs.data(), shape.ys.data(), n, distance, id < 0);
    const size_t start = index >= 0 ? static_cast<size_t>(index) : farEnd;
    out = {shape.xs[start], shape.ys[start], shape.xs[end], shape.ys[end]};
}

// From the segment's junction end (its first point when driven forward) to the point `distance`
// along it. A shorter segment is followed, once, into the connection that carries its name on.
void ManeuverAnalyzer::leavingVector(int32_t id, const SegmentShape& shape, int32_t distance,
                                     bool followOn, std::array<int32_t, 4>& out) {
    const int32_t n = pointsOf(shape);
    const auto start = static_cast<size_t>(id > 0 ? 0 : n - 1);
    const auto farEnd = static_cast<size_t>(id > 0 ? n - 1 : 0);
    // The whole segment is the answer until a better end point is found, so each early return
    // below leaves a usable vector.
    out = {shape.xs[start], shape.ys[start], shape.xs[farEnd], shape.ys[farEnd]};
    const int32_t index =
        polylineIndexAtDistance(shape.xs.data(), shape.ys.data(), n, distance, id > 0);
    if (index >= 0) {
        out[2] = shape.xs[static_cast<size_t>(index)];
        out[3] = shape.ys[static_cast<size_t>(index)];
        return;
    }
    if (!followOn || index == kNoPolylineIndex) {
        return;
    }
    // A negative index carries the length of a segment that is too short: for a distance of 20 and
    // a length of 12 it is -12, and the remaining 8 are taken from the following segment.
    const int32_t length = -index;
    RecordLoan spare(pool_);
    bool found = false;
    const SegmentRecord& record = readRecord(id, spare, found);
    if (!found) {
        return;
    }
    // This search can ask for angles of its own and so come back here; the depth limit in
    // sameNameConnection ends that.
    const int32_t match = sameNameConnection(record, nullptr, false, nullptr, false);
    if (match < 0) {
        return;
    }
    const int32_t followId = record.successors[static_cast<size_t>(match)];
    ShapeLoan spareShape(pool_);
    const SegmentShape* following = readShape(followId, false, spareShape);
    const int32_t m = following != nullptr ? pointsOf(*following) : 0;
    if (m < 1) {
        return;
    }
    const int32_t further = polylineIndexAtDistance(following->xs.data(), following->ys.data(), m,
                                                    distance - length, followId > 0);
    // If the following segment is too short as well, its far end is taken, and nothing is followed
    // any further.
    const auto at = static_cast<size_t>(further >= 0 ? further : (followId > 0 ? m - 1 : 0));
    out[2] = following->xs[at];
    out[3] = following->ys[at];
}

// ---- Classification rules ----

int32_t ManeuverAnalyzer::connectionCount(const SegmentRecord& record) const {
    // Cut to the lists' sizes and to kMaxConnections, because the ids are copied into arrays of
    // that fixed size. Both flag lists can be read at each index below the result.
    const auto capacity = static_cast<int32_t>(
        std::min({record.successors.size(), record.successorFlag1.size(),
                  record.successorFlag2.size(), static_cast<size_t>(kMaxConnections)}));
    return std::clamp(record.successorCount, 0, capacity);
}

int32_t ManeuverAnalyzer::indexOf(const SegmentRecord& record, int32_t id) const {
    const int32_t count = connectionCount(record);
    for (int32_t i = 0; i < count; ++i) {
        if (record.successors[static_cast<size_t>(i)] == id) {
            return i;
        }
    }
    return -1;
}

bool ManeuverAnalyzer::isNone(int32_t id) const { return id == pool_.noSegmentId(); }

void ManeuverAnalyzer::usableList(const SegmentRecord& record, const SegmentShape* shape,
                                  bool allowClosed, bool dropLinkEnds, Entries& out) {
    // Entry i always belongs to successor i, so indices can be used for both. An entry is the id
    // of the road the connection leads onto, or the no-segment id when the connection is not to be
    // counted. allowClosed lets in connections that cannot be entered, unless they are major
    // roads.
    const int32_t count = connectionCount(record);
    out.count = count;
    // Where the route does not continue, the connections are copied as they are, without any
    // filter.
    if (record.continues == 0) {
        std::copy_n(record.successors.begin(), count, out.ids.begin());
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const int32_t id = record.successors[at];
        const bool enterable = record.successorFlag2[at] != 0;
        if (record.successorFlag1[at] == 0 ||
            (!enterable && (!allowClosed || isMajor(roadClassOf(id))))) {
            out.ids[at] = pool_.noSegmentId();
            continue;
        }
        RecordLoan spare(pool_);
        bool fetched = false;
        const SegmentRecord* link = &readRecord(id, spare, fetched);
        bool none = false;
        if (fetched && id == record.nextSegment) {
            // The route's next is followed through the junction to the road it leads onto.
            RouteWalk chain(kJunctionStepCap);
            (void)chain.visit(id);
            bool singleTaken = false;
            // Goes through the junction's links until a segment is reached that is no link, which
            // becomes the entry. A link whose next is its own way back is not followed.
            while (isJunctionLink(record, shape, *link, true) &&
                   link->nextSegment != -link->travelId) {
                int32_t further = 0;
                // The route leads through the links as long as it continues. A link where it stops
                // may be passed once, and only if it is no ring segment and has exactly one way on
                // that can be entered and is not the way back.
                if (link->continues != 0) {
                    further = link->nextSegment;
                } else if (!singleTaken && roadTypeOf(link->travelId) != kRoadTypeRoundabout) {
                    singleTaken = true;
                    int32_t enterableCount = 0;
                    int32_t only = 0;
                    const int32_t linkCount = connectionCount(*link);
                    for (int32_t k = 0; k < linkCount; ++k) {
                        if (link->successorFlag2[static_cast<size_t>(k)] != 0) {
                            ++enterableCount;
                            only = link->successors[static_cast<size_t>(k)];
                        }
                    }
                    if (enterableCount == 1 && only != -link->travelId) {
                        further = only;
                    }
                }
                if (further == 0) {
                    // The chain ends on a link and so reaches no road; dropLinkEnds says whether
                    // such a connection still counts.
                    if (dropLinkEnds && roadTypeOf(link->travelId) == kRoadTypeJunctionLink) {
                        none = true;
                    }
                    break;
                }
                if (chain.visit(further) != RouteWalk::Step::kNew) {
                    break;
                }
                // This read may overwrite the record that link pointed to when the spare is in
                // use, so what is needed from the old link is taken before it.
                link = &readRecord(further, spare, fetched);
                if (!fetched) {
                    break;
                }
            }
        }
        if (link->continues == 0 && roadTypeOf(link->travelId) == kRoadTypeJunctionLink &&
            !dropLinkEnds && !enterable) {
            none = true;
        }
        if (roadClassOf(link->travelId) == kNoRoadClass) {
            none = true;
        }
        // If a record could not be read, the connection's own id stands in for the road behind it.
        out.ids[at] = none ? pool_.noSegmentId() : (fetched ? link->travelId : id);
    }
}

void ManeuverAnalyzer::anglesTo(const SegmentRecord& record, const SegmentShape* shape,
                                const Entries& entries, bool preferNear, bool nearAllowed,
                                Angles& out) {
    out.count = entries.count;
    for (int32_t i = 0; i < entries.count; ++i) {
        const auto at = static_cast<size_t>(i);
        const int32_t id = entries.ids[at];
        // A dropped entry gets 180 and so looks like the way back. Callers that must tell the two
        // apart test isNone on the entry.
        const int32_t value = isNone(id)
                                  ? 180
                                  : decodeAngle(walkAngle(record.travelId, id, kArriveLeave, shape,
                                                          preferNear, nearAllowed));
        out.values[at] = static_cast<int16_t>(value);
    }
}

bool ManeuverAnalyzer::isJunctionLink(const SegmentRecord& from, const SegmentShape* fromShape,
                                      const SegmentRecord& link, bool routeNext) {
    const int32_t type = roadTypeOf(link.travelId);
    // A ring segment belongs to the junction only as a part of the route, not as some other
    // connection.
    if (type != kRoadTypeJunctionLink && !(type == kRoadTypeRoundabout && routeNext)) {
        return false;
    }
    if (type == kRoadTypeJunctionLink) {
        // A link must leave within less than 70 degrees of straight on and yet end on a heading
        // more than 10 degrees off the approach's. One that leaves at 30 and ends turned by 60 is
        // a link; one that ends at 5 runs on like the road itself and is not.
        if (between(angle(from.travelId, link.travelId, kArriveLeave, fromShape), 70, 290)) {
            return false;
        }
        if (within(angle(from.travelId, link.travelId, kBothArrive, fromShape), 10)) {
            return false;
        }
    }
    return true;
}

bool ManeuverAnalyzer::isDecisionPoint(const SegmentRecord& record, const SegmentShape& shape) {
    // The continuation describes this junction only; one found at an earlier junction of the
    // walk must not be read as this one's.
    naturalContinuation_ = 0;
    const int32_t count = connectionCount(record);
    const int32_t wayBack = -record.travelId;
    const int32_t next = record.nextSegment;
    // A way on needs successorFlag1, a road class other than 6, and must not be the way back.
    int32_t realExits = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const int32_t id = record.successors[at];
        if (record.successorFlag1[at] != 0 && roadClassOf(id) != kNoRoadClass &&
            id != wayBack) {
            ++realExits;
        }
    }
    // With fewer than two ways on there is no choice to make. The driver is told only when the
    // route moves onto a road of type 1 from one of another type, or turns back on itself.
    if (realExits < 2) {
        if (roadTypeOf(next) == kRoadTypeOne &&
            roadTypeOf(record.travelId) != kRoadTypeOne) {
            return true;
        }
        return between(angle(record.travelId, next, kArriveLeave, &shape), 170, 190);
    }
    if (roadTypeOf(next) == kRoadTypeRoundabout) {
        return true;
    }
    if (record.flagC != 0) {
        specialJunction_ = 1;
        return true;
    }
    Entries usable;
    usableList(record, &shape, true, false, usable);
    const int32_t nextIndex = indexOf(record, next);
    const int32_t nextEntry = nextIndex >= 0 ? usable.ids[static_cast<size_t>(nextIndex)] : next;
    // A next segment without a usable entry reads as 180, which falls into the range below and
    // makes this a decision point.
    const int32_t nextAngle =
        isNone(nextEntry) ? 180 : angle(record.travelId, nextEntry, kArriveLeave, &shape);
    if (between(nextAngle, 60, 300)) {
        return true;
    }
    Angles angles;
    anglesTo(record, &shape, usable, false, false, angles);
    naturalContinuation_ = naturalContinuation(record, &shape, usable, angles);
    // A gentle route needs no maneuver when it follows the road a driver would take anyway. A
    // junction with no natural continuation gives 0, which differs from the route's next and
    // counts as a decision point.
    return naturalContinuation_ != next;
}

bool ManeuverAnalyzer::isSameRoad(const SegmentShape& first, const SegmentRecord& second,
                                  bool follow) {
    int32_t id = second.travelId;
    // The second segment may be an unnamed piece of the junction; with follow set, the first named
    // segment along the route behind it is compared instead.
    if (follow && !namedSegment(second.travelId, id)) {
        return false;
    }
    ShapeLoan spare(pool_);
    const SegmentShape* other = readShape(id, true, spare);
    if (other == nullptr) {
        return false;
    }
    for (int32_t kind : nameKinds_) {
        const NameElement* a = first.findElement(kind);
        const NameElement* b = other->findElement(kind);
        // Names are equal when they stand at the same position of the name data, and only names of
        // the same kind are compared. No text is read.
        if (a != nullptr && b != nullptr && a->namePosition == b->namePosition) {
            return true;
        }
    }
    return false;
}

bool ManeuverAnalyzer::namedSegment(int32_t startId, int32_t& found) {
    RouteWalk walk;
    RecordLoan spare(pool_);
    ShapeLoan spareShape(pool_);
    int32_t id = startId;
    // Goes along the route to the first segment with a name of kind 0 or 1. It gives up when a
    // segment repeats or cannot be read, or when the route ends, and then leaves the result as the
    // caller set it.
    for (;;) {
        if (walk.visit(id) != RouteWalk::Step::kNew) {
            return false;
        }
        const SegmentShape* shape = readShape(id, true, spareShape);
        if (shape == nullptr) {
            return false;
        }
        const auto elements = std::min(
            static_cast<size_t>(std::max<int16_t>(shape->elementCount, 0)), shape->elements.size());
        for (size_t i = 0; i < elements; ++i) {
            const NameElement* element = shape->elements[i].get();
            if (element != nullptr && (element->kind == 1 || element->kind == 0) &&
                element->namePosition >= 0) {
                found = id;
                return true;
            }
        }
        bool found = false;
        const SegmentRecord& record = readRecord(id, spare, found);
        if (!found || record.continues == 0) {
            return false;
        }
        id = record.nextSegment;
    }
}

int32_t ManeuverAnalyzer::sameNameConnection(const SegmentRecord& record, const SegmentShape* shape,
                                             bool searchForm, const Entries* usable,
                                             bool withFallbacks) {
    // Gives the index of the connection that carries the road on, or -1. usableList and the angles
    // below can lead back here through leavingVector, so nested searches are counted and cut off
    // at a fixed depth.
    const DepthGuard guard(depth_);
    if (depth_ >= kSearchDepthLimit) {
        return -1;
    }
    ShapeLoan spareShape(pool_);
    if (shape == nullptr) {
        shape = readShape(record.travelId, true, spareShape);
    }
    Entries plain;
    usableList(record, shape, false, false, plain);
    const int32_t wayBack = -record.travelId;
    int32_t match = -1;
    if (shape != nullptr) {
        for (int32_t i = 0; i < plain.count; ++i) {
            const auto at = static_cast<size_t>(i);
            const int32_t id = record.successors[at];
            if (id == wayBack || isNone(plain.ids[at])) {
                continue;
            }
            RecordLoan spare(pool_);
            bool found = false;
            const SegmentRecord& candidate = readRecord(id, spare, found);
            if (!found) {
                continue;
            }
            // Only the route's next has a next segment of its own that can be followed to a name;
            // the other connections are compared as they are.
            if (isSameRoad(*shape, candidate, id == record.nextSegment)) {
                if (match >= 0) {
                    // Two roads carry the name on: neither is the continuation.
                    match = -1;
                    break;
                }
                match = i;
            }
        }
    }
    // Without a single match by name, and when the caller allows it, the road class decides
    // instead.
    if (!withFallbacks || match >= 0) {
        return match;
    }
    Entries wide;
    const Entries* list = &plain;
    if (searchForm) {
        if (usable != nullptr && usable->count > 0) {
            list = usable;
        } else {
            usableList(record, shape, true, false, wide);
            list = &wide;
        }
    }
    match = uniqueSameBand(record, *list);
    // The only road of a fitting class is still no continuation when it turns off by 70 degrees or
    // more.
    if (match >= 0 &&
        between(angle(record.travelId, list->ids[static_cast<size_t>(match)], kArriveLeave, shape),
                70, 290)) {
        return -1;
    }
    return match;
}

int32_t ManeuverAnalyzer::uniqueSameBand(const SegmentRecord& record, const Entries& entries) {
    const int32_t count = std::min(connectionCount(record), entries.count);
    const int32_t wayBack = -record.travelId;
    const int32_t roadClass = roadClassOf(record.travelId);
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        if (record.successors[at] == wayBack || isNone(entries.ids[at])) {
            continue;
        }
        // With an approach of class 1 and connections of classes 2 and 4, the first is the only
        // one in the band and is found. A second one in the band makes the answer -1, as neither
        // stands out.
        if (sameBand(roadClass, roadClassOf(entries.ids[at]), 2)) {
            if (found >= 0) {
                return -1;
            }
            found = i;
        }
    }
    return found;
}

int32_t ManeuverAnalyzer::naturalContinuation(const SegmentRecord& record,
                                              const SegmentShape* shape, const Entries& usable,
                                              const Angles& angles) {
    // Gives the connection a driver would take as the same road going on, or 0. The candidates are
    // m, found by name or class, and s, the straightest. The rules below are tried in turn and the
    // first that fits decides, so moving one changes the answers of those after it.
    const int32_t count = std::min({connectionCount(record), usable.count, angles.count});
    const int32_t wayBack = -record.travelId;
    const auto g = [&](int32_t i) {
        return static_cast<int32_t>(angles.values[static_cast<size_t>(i)]);
    };
    const auto entry = [&](int32_t i) { return usable.ids[static_cast<size_t>(i)]; };
    const auto classOf = [&](int32_t i) { return roadClassOf(entry(i)); };
    const auto typeOf = [&](int32_t i) { return roadTypeOf(entry(i)); };
    const auto connection = [&](int32_t i) { return record.successors[static_cast<size_t>(i)]; };
    // Whether a connection other than `except` (not the way back, not none) satisfies test.
    const auto anyOther = [&](int32_t except, auto test) {
        for (int32_t i = 0; i < count; ++i) {
            if (i != except && connection(i) != wayBack && !isNone(entry(i)) && test(i)) {
                return true;
            }
        }
        return false;
    };

    int32_t m = sameNameConnection(record, shape, false, nullptr, true);
    if (m >= count) {
        m = -1;
    }
    int32_t s = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (!isNone(entry(i)) && (s < 0 || fold(g(i)) < fold(g(s)))) {
            s = i;
        }
    }
    bool fromStraightest = false;
    if (m < 0) {
        // Without a name or class match, the straightest way must be within 35 degrees to be a
        // candidate at all.
        if (s < 0 || !within(g(s), 35)) {
            return 0;
        }
        m = s;
        fromStraightest = true;
    }
    const int32_t roadClass = roadClassOf(record.travelId);
    const int32_t roadType = roadTypeOf(record.travelId);
    const int32_t gm = g(m);

    if (m == s && within(gm, 70)) {
        // The limit sets which other roads can compete. For an approach of class 4, limit 2 puts a
        // side road of class 3 into the same band, where it blocks this rule; limit 3, used when
        // the matched road keeps the approach's class, does not.
        const int32_t limit = (!fromStraightest && roadClass == classOf(m)) ? 3 : 2;
        if (!anyOther(m, [&](int32_t i) {
                return sameBand(classOf(i), roadClass, limit) ||
                       majorOverMinor(classOf(i), roadClass);
            })) {
            return connection(m);
        }
    }
    // From a major road that is no ramp, the one major way on that is no ramp is taken when it
    // runs nearly straight, whatever minor roads or ramps leave beside it.
    if (isMajor(roadClass) && roadType != kRoadTypeRamp && isMajor(classOf(m)) &&
        typeOf(m) != kRoadTypeRamp) {
        if (!anyOther(
                m, [&](int32_t i) { return isMajor(classOf(i)) && typeOf(i) != kRoadTypeRamp; }) &&
            within(gm, 20)) {
            return connection(m);
        }
    }
    // A candidate that turns by less than 70 is taken when no other road lies within 35 degrees of
    // straight on.
    if (gm < 70 || gm >= 291) {
        if (!anyOther(m, [&](int32_t i) { return within(g(i), 35); })) {
            return connection(m);
        }
    }
    if (within(gm, 20)) {
        int32_t best = 180;
        int32_t bestIndex = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (i != m && fold(g(i)) < best) {
                best = fold(g(i));
                bestIndex = i;
            }
        }
        const int32_t foldedM = fold(gm);
        // The next straightest road must be at least three times as far off: for a candidate at
        // 10, another at 30 is far enough and one at 25 is not. A major road beside a minor
        // approach blocks the rule, and so does a candidate below 5 with another below 15, as both
        // look straight.
        if (best >= 3 * foldedM &&
            !(bestIndex >= 0 && majorOverMinor(classOf(bestIndex), roadClass)) &&
            !(foldedM < 5 && best < 15)) {
            return connection(m);
        }
    }
    // The matched road turns off here while another runs nearly straight on. The straight one wins
    // if it is alone ahead and its class lies in the approach's band.
    if (between(gm, 70, 290) && s >= 0 && within(g(s), 20)) {
        if (!anyOther(s, [&](int32_t i) { return g(i) < 36 || g(i) >= 325; }) &&
            sameBand(classOf(s), roadClass, 2)) {
            return connection(s);
        }
    }
    // An almost perfectly straight road of the approach's own class beats a matched one that bends
    // by 45 or more.
    if (s >= 0 && (g(s) <= 5 || g(s) >= 355) && between(gm, 45, 315) && classOf(s) == roadClass) {
        return connection(s);
    }
    // Last, the route's next itself counts when both segments are of type 0 and of the same class
    // up to 4, and each other way that can be entered is a mere junction link.
    const int32_t k = indexOf(record, record.nextSegment);
    if (k >= 0 && k < count) {
        const int32_t routeNext = connection(k);
        if (roadType == 0 && roadTypeOf(routeNext) == 0 && roadClass <= 4 &&
            roadClassOf(routeNext) == roadClass) {
            bool othersAreLinks = true;
            for (int32_t i = 0; i < count && othersAreLinks; ++i) {
                if (i != k && connection(i) != wayBack &&
                    record.successorFlag2[static_cast<size_t>(i)] != 0 && !isNone(entry(i)) &&
                    typeOf(i) != kRoadTypeJunctionLink) {
                    othersAreLinks = false;
                }
            }
            if (othersAreLinks) {
                return routeNext;
            }
        }
    }
    return 0;
}

bool ManeuverAnalyzer::computeLeavesNaturalRoad(const SegmentRecord& approach,
                                                const SegmentShape& approachShape,
                                                const SegmentRecord& exit) {
    Entries usable;
    usableList(approach, &approachShape, true, false, usable);
    const int32_t match = sameNameConnection(approach, &approachShape, true, &usable, true);
    // No connection carries the road on, so the names of approach and exit are compared. An exit
    // whose shape cannot be read counts as not leaving the road.
    if (match < 0 || match >= usable.count) {
        ShapeLoan spare(pool_);
        if (readShape(exit.travelId, false, spare) == nullptr) {
            return false;
        }
        return !isSameRoad(approachShape, exit, true);
    }
    // The entry is compared, not the connection: it is the road behind the junction's links, as
    // the exit is.
    return usable.ids[static_cast<size_t>(match)] != exit.travelId;
}

bool ManeuverAnalyzer::forkTest(const SegmentRecord& approach, const SegmentShape& approachShape,
                                const Angles& plainAngles) {
    forkType_ = kUnequalBranches;
    // The branches and the type found here are read again by maneuverCode, forkSide and
    // computeAnnounceLevel. The first branch is always the route's own, which the announce level
    // relies on.
    forkBranches_.clear();
    Entries usable;
    usableList(approach, &approachShape, true, false, usable);
    const int32_t count = std::min(usable.count, plainAngles.count);
    const int32_t next = approach.nextSegment;
    const int32_t wayBack = -approach.travelId;
    const int32_t k = indexOf(approach, next);
    if (k < 0 || k >= count) {
        return false;
    }
    const int32_t nextEntry = usable.ids[static_cast<size_t>(k)];
    // Three connections are the route's next, the way back and one other when the way back is
    // among them. The two ways on are then measured against each other, both leaving the junction,
    // instead of against the approach.
    if (approach.successorCount == 3) {
        int32_t j = -1;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t id = approach.successors[static_cast<size_t>(i)];
            if (id != next && id != wayBack) {
                j = i;
            }
        }
        const int32_t otherEntry =
            j >= 0 ? usable.ids[static_cast<size_t>(j)] : pool_.noSegmentId();
        ShapeLoan spareNext(pool_);
        ShapeLoan spareOther(pool_);
        const SegmentShape* nextShape =
            isNone(nextEntry) || isNone(otherEntry) ? nullptr : readShape(nextEntry, true, spareNext);
        const SegmentShape* otherShape =
            nextShape == nullptr ? nullptr : readShape(otherEntry, true, spareOther);
        if (otherShape != nullptr) {
            // Branches are equal only when type and class agree and no natural continuation tells
            // one of them apart.
            const bool equal = nextShape->roadType == otherShape->roadType &&
                               nextShape->roadClass == otherShape->roadClass &&
                               naturalContinuation_ == 0;
            forkType_ = equal ? kEqualBranches : kUnequalBranches;
            const int32_t between =
                decodeAngle(measureAngle(nextEntry, otherEntry, kBothLeave, nextShape, otherShape,
                                         false, false));
            if (within(between, 45)) {
                forkBranches_ = {nextEntry, otherEntry};
                forkAngle_ = fold(between);
                return true;
            }
        }
    }
    forkType_ = kUnequalBranches;
    const int32_t routeAngle = plainAngles.values[static_cast<size_t>(k)];
    // In the general form, the route and at least one other way must each lie within 45 degrees of
    // straight on. The way back at about 180 drops out by that test.
    if (!within(routeAngle, 45)) {
        return false;
    }
    forkBranches_.push_back(nextEntry);
    // The fork angle keeps the branch nearest to the route's own heading: the smallest
    // difference between their angles, as the two-branch form keeps the angle between them.
    int32_t nearest = 180;
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        if (i == k || isNone(usable.ids[at]) || !within(plainAngles.values[at], 45)) {
            continue;
        }
        forkBranches_.push_back(usable.ids[at]);
        // With the route at 10 and other branches at 30 and 45, the differences are 20 and 35, and
        // the fork angle becomes 20.
        nearest = std::min(nearest, angleDelta(routeAngle, plainAngles.values[at]));
    }
    if (forkBranches_.size() < 2) {
        forkBranches_.clear();
        return false;
    }
    forkAngle_ = nearest;
    return true;
}

int32_t ManeuverAnalyzer::computeTransition(const SegmentRecord& approach,
                                            const SegmentRecord& exit) {
    const bool majorBefore = isMajor(roadClassOf(approach.travelId));
    const bool majorAfter = isMajor(roadClassOf(exit.travelId));
    int32_t transition = majorBefore ? (majorAfter ? kMajorToMajor : kMajorToMinor)
                                     : (majorAfter ? kMinorToMajor : kMinorToMinor);
    if (roadTypeOf(exit.travelId) != kRoadTypeRamp) {
        return transition;
    }
    // A ramp taken from a minor road counts as the way onto a major one.
    if (transition == kMinorToMinor) {
        return kMinorToMajor;
    }
    if (transition == kMajorToMinor) {
        // A ramp that leads onto another major road keeps the driver on major roads.
        RouteWalk walk;
        (void)walk.visit(exit.travelId);
        RecordLoan spare(pool_);
        int32_t id = exit.nextSegment;
        bool found = false;
        // Follows the ramp to the first segment that is none, whose class decides. When the ramp
        // cannot be followed that far, the transition stays kMajorToMinor.
        while (id != 0 && walk.visit(id) == RouteWalk::Step::kNew) {
            const SegmentRecord& record = readRecord(id, spare, found);
            if (!found) {
                break;
            }
            if (roadTypeOf(id) != kRoadTypeRamp) {
                if (isMajor(roadClassOf(id))) {
                    transition = kMajorToMajor;
                }
                break;
            }
            id = record.nextSegment;
        }
    }
    return transition;
}

void ManeuverAnalyzer::computeHighestSpeed() {
    // Pairs of consecutive visited segments; a run of the table brings the highest of the pairs
    // within it, and only its ends pair with the segments beside it.
    HighestSpeed highest;
    size_t run = 0;
    for (size_t i = 0; i + 1 < visitedSegments_.size();) {
        if (run < plainRuns_.size() && plainRuns_[run].visitedAt == i) {
            const PlainRun& taken = plainRuns_[run++];
            highest.take(plainTable_->tail(taken.place).highestSpeed);
            // Stops on the run's last segment, not after it, so that the next round takes its pair
            // with the segment behind: a run of 4 at position 3 leads to position 6 and the pair
            // of 6 and 7.
            i += static_cast<size_t>(taken.count) - 1;
            continue;
        }
        highest.consider(*visitedSegments_[i], *visitedSegments_[i + 1]);
        ++i;
    }
    highestSpeed_ = highest.value();
}

int32_t ManeuverAnalyzer::computeSide(const SegmentRecord& approach,
                                      const SegmentShape& approachShape,
                                      const SegmentRecord& exit) {
    // For a roundabout the side holds the number of the exit instead of a direction. Each ring
    // segment with at least one road that can be entered counts once, however many leave there; a
    // count above 12 gives 0.
    if (kind_ == kRoundabout) {
        int32_t exits = 0;
        for (size_t i = 1; i + 1 < maneuverSegments_.size(); ++i) {
            const SegmentRecord& ring = *maneuverSegments_[i];
            if (ring.successorCount <= 2 || roadTypeOf(ring.travelId) != kRoadTypeRoundabout) {
                continue;
            }
            const int32_t count = connectionCount(ring);
            for (int32_t k = 0; k < count; ++k) {
                const auto at = static_cast<size_t>(k);
                if (roadTypeOf(ring.successors[at]) != kRoadTypeRoundabout &&
                    ring.successorFlag2[at] != 0) {
                    ++exits;
                    break;
                }
            }
        }
        return exits >= 1 && exits <= 12 ? exits : 0;
    }

    const int32_t r = angle(approach.travelId, exit.travelId, kArriveLeave, &approachShape);
    junctionAngle_ = static_cast<int16_t>(r);
    Entries usable;
    usableList(approach, &approachShape, true, false, usable);
    // When the route's own angle came from the near sample, the angles of the other roads may take
    // it too, so that all are compared on the same scale.
    const bool near =
        tookNearSample(walkAngle(approach.travelId, approach.nextSegment, kArriveLeave,
                                 &approachShape, false, false));
    Angles angles;
    anglesTo(approach, &approachShape, usable, true, near, angles);
    const int32_t natural = naturalContinuation(approach, &approachShape, usable, angles);
    // Replaces the value from isDecisionPoint with one based on these angles. maneuverCode reads
    // it afterwards.
    naturalContinuation_ = natural;
    const int32_t naturalIndex = natural != 0 ? indexOf(approach, natural) : -1;
    const auto bySides = [&](int32_t s) {
        // With both roads on the same half, the side is relative to the other road: a route at 30
        // beside a road at 60 goes left, although it bends to the right. Otherwise the route's own
        // angle decides.
        if ((r < 180 && s < 180) || (r > 180 && s > 180)) {
            return r <= s ? kLeft : kRight;
        }
        return r <= 169 ? kRight : (r >= 191 ? kLeft : side_);
    };

    // The route stays on the natural road, so there is nothing to compare it with, and only a bend
    // of more than 20 degrees gives it a side.
    if (naturalIndex >= 0 && (natural == exit.travelId ||
                              usable.ids[static_cast<size_t>(naturalIndex)] == exit.travelId)) {
        if (between(r, 21, 179)) {
            return kRight;
        }
        if (between(r, 181, 339)) {
            return kLeft;
        }
        return kind_ == kFork ? forkSide(approach, approachShape, angles, r, side_) : kStraight;
    }
    // Tested after the natural road, so that a road which itself doubles back is not taken for a
    // U-turn by the driver. deadEndUTurn_ records that there was no other way on.
    if (between(r, 170, 190)) {
        if (dataEndsAt(approach)) {
            deadEndUTurn_ = 1;
        }
        return kUTurn;
    }
    if (naturalIndex >= 0) {
        return bySides(angles.values[static_cast<size_t>(naturalIndex)]);
    }
    // Without a natural road, a junction of three still has exactly one other way to compare the
    // route with.
    if (approach.successorCount == 3) {
        const int32_t wayBack = -approach.travelId;
        for (int32_t i = 0; i < usable.count; ++i) {
            const auto at = static_cast<size_t>(i);
            const int32_t id = approach.successors[at];
            if (id != approach.nextSegment && id != wayBack && !isNone(usable.ids[at])) {
                return bySides(angles.values[at]);
            }
        }
    }
    return forkSide(approach, approachShape, angles, r, side_);
}

int32_t ManeuverAnalyzer::forkSide(const SegmentRecord& approach, const SegmentShape& approachShape,
                                   const Angles& nearAngles, int32_t r, int32_t side) {
    if (kind_ == kFork) {
        Entries usable;
        usableList(approach, &approachShape, false, false, usable);
        int32_t open = 0;
        for (int32_t i = 0; i < usable.count; ++i) {
            open += isNone(usable.ids[static_cast<size_t>(i)]) ? 0 : 1;
        }
        // With two branches, the route's side is the side of the other branch it lies on: a route
        // at 20 beside a branch at 40 is left, although both bend to the right.
        if (forkBranches_.size() == 2 || open == 2) {
            int32_t b = 0;
            const int32_t count = std::min(usable.count, nearAngles.count);
            for (int32_t i = 0; i < count; ++i) {
                const auto at = static_cast<size_t>(i);
                const int32_t id = approach.successors[at];
                const int32_t entry = usable.ids[at];
                if (id == approach.nextSegment || id == -approach.travelId || isNone(entry) ||
                    std::find(forkBranches_.begin(), forkBranches_.end(), entry) ==
                        forkBranches_.end()) {
                    continue;
                }
                if (within(nearAngles.values[at], 45)) {
                    b = nearAngles.values[at];
                    break;
                }
            }
            if ((r > 180 && b > 180) || (r < 180 && b < 180)) {
                return r <= b ? kLeft : kRight;
            }
        }
    }
    // Angles of 170 to 190 point to neither side and leave the given side as it is.
    if (r <= 169) {
        return kRight;
    }
    if (r >= 191) {
        return kLeft;
    }
    return side;
}

int32_t ManeuverAnalyzer::computeAnnounceLevel(const SegmentRecord& approach,
                                               const SegmentShape& approachShape,
                                               const SegmentRecord& exit) {
    if (kind_ != kFork) {
        // Outside forks, each maneuver that is not straight is announced.
        return side_ == kStraight ? kNotAnnounced : kAnnounced;
    }
    int32_t level = kAnnounced;
    Entries usable;
    usableList(approach, &approachShape, false, false, usable);
    const auto present = [&](int32_t id) {
        for (int32_t i = 0; i < usable.count; ++i) {
            if (usable.ids[static_cast<size_t>(i)] == id && !isNone(id)) {
                return true;
            }
        }
        return false;
    };
    int32_t branchesPresent = 0;
    for (int32_t branch : forkBranches_) {
        branchesPresent += present(branch) ? 1 : 0;
    }
    // Only one branch can really be entered, so the driver has no choice at this fork. The
    // branches were found with closed roads included, which is why they are counted again here.
    if (branchesPresent == 1) {
        level = kNotAnnounced;
    } else if (branchesPresent > 1) {
        int32_t lastOther = pool_.noSegmentId();
        bool othersMinorClass5 = true;
        for (size_t i = 0; i < forkBranches_.size(); ++i) {
            const int32_t branch = forkBranches_[i];
            if (branch != exit.travelId) {
                lastOther = branch;
            }
            // Index 0 is the route's own branch, so the test covers the others.
            if (i > 0 && roadClassOf(branch) != 5) {
                othersMinorClass5 = false;
            }
        }
        const int32_t exitType = roadTypeOf(exit.travelId);
        // The fork stays silent when the route simply keeps its road: same type and class as the
        // approach, type 0 and a class below 5, no special junction, other branches all of class 5
        // and the last of them not major.
        if ((side_ == kStraight || leavesNaturalRoad_ == 0) && exitType != kRoadTypeRamp &&
            !(!isNone(lastOther) && isMajor(roadClassOf(lastOther))) &&
            specialJunction_ == 0 && exitType == approachShape.roadType &&
            roadClassOf(exit.travelId) == approachShape.roadClass &&
            approachShape.roadType == 0 && approachShape.roadClass < 5 && othersMinorClass5) {
            level = kNotAnnounced;
        }
    }
    // A fork passed straight through is not announced whatever the branches say, so classify lets
    // the walk go on past it.
    return side_ == kStraight ? kNotAnnounced : level;
}

}  // namespace kelvor
