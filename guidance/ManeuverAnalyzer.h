#pragma once
// Walks the route forward from a segment to the next junction where the driver has to act, or to
// the destination, and measures and classifies that maneuver: its segments, the remaining
// distances at which it lies, its angles, kind, side, road-class transition, fork type, whether
// it is announced, and the maneuver code that pictures and prompts are chosen by.
//
// Flags of a SegmentRecord as the maneuver code reads them (the record keeps them in this order):
//   flagD        the first flag, also called the direction flag: a maneuver whose approach
//                carries it is always reported, and the event-warning range of a maneuver takes
//                800 off its exit distance when the maneuver's last segment carries it.
//   continues    the segment is followed by a junction or further route: it has remaining
//                values and a next segment.
//   hasRemaining the segment carries remaining values: it is a route segment.
//   (data ends)  no byte of its own: a route segment beyond whose end the data holds nothing but
//                the way back, where the road ends or the loaded route data stops. A walk that
//                runs into it answers kDataEnds; a U-turn there is a dead-end U-turn; and a
//                junction where every way turns is one that the road does not simply end at.
//                Read as has-remaining, the flag would mark every approach (an approach always
//                continues), and junctions where every way turns could never arise.
//   flagC        the special-junction flag: the junction at the segment's end is always a
//                decision point.
// Connection flags: successorFlag1 says the connection exists, successorFlag2 that it may be
// entered.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "guidance/WalkStep.h"

namespace kelvor {

class ObjectSlotPool;
class PlainSegmentTable;
class RouteData;
class RouteWalk;
class SegmentLength;
class SegmentRecord;
class SegmentShape;
struct PlainSegment;

class ManeuverAnalyzer {
public:
    // analyze results.
    static constexpr int32_t kFound = 1;
    static constexpr int32_t kNoManeuver = -1;
    static constexpr int32_t kDataEnds = -2;

    // Kinds.
    static constexpr int32_t kTurn = 1;
    static constexpr int32_t kRoundabout = 2;
    static constexpr int32_t kEveryWayTurns = 3;
    static constexpr int32_t kFork = 4;
    static constexpr int32_t kDestination = 5;

    // Sides (a roundabout's side is the number of exits passed, 0..12).
    static constexpr int32_t kStraight = 13;
    static constexpr int32_t kLeft = 14;
    static constexpr int32_t kRight = 15;
    static constexpr int32_t kUTurn = 16;

    // Road-class transitions (major: road class below 3).
    static constexpr int32_t kMinorToMinor = 1;
    static constexpr int32_t kMinorToMajor = 2;
    static constexpr int32_t kMajorToMinor = 3;
    static constexpr int32_t kMajorToMajor = 4;

    static constexpr int32_t kAnnounced = 3;
    static constexpr int32_t kNotAnnounced = 1;

    static constexpr int32_t kEqualBranches = 1;
    static constexpr int32_t kUnequalBranches = 2;

    // Angle modes of turnAngle: which of the two segments arrive at the junction.
    static constexpr int32_t kBothLeave = 1;
    static constexpr int32_t kArriveLeave = 2;
    static constexpr int32_t kBothArrive = 3;

    // Nested continuation searches beyond this depth give none.
    static constexpr int32_t kSearchDepthLimit = 5;

    ManeuverAnalyzer(ObjectSlotPool& pool, const RouteData& graph, int32_t contextValue,
                     SegmentLength& segmentLength);
    ~ManeuverAnalyzer();
    ManeuverAnalyzer(const ManeuverAnalyzer&) = delete;
    ManeuverAnalyzer& operator=(const ManeuverAnalyzer&) = delete;

    // Walks from startId (startOffset units into it) to the next maneuver or the destination,
    // giving up when more than distanceLimit units were covered. kFound fills the fields (at the
    // destination endValue takes the route's end value for that segment); kNoManeuver and
    // kDataEnds leave the analyzer reset.
    [[nodiscard]] int32_t analyze(int32_t startId, int32_t startOffset, int32_t distanceLimit,
                                  int32_t& endValue);

    // Makes room in the walk's lists for a walk that passes this many segments, so that it
    // makes none.
    void reserveWalk(size_t segments);
    // Makes the record and shape of every segment a walk may keep read, so that no walk makes
    // any: an analyzer that walks on every fix wants them at once, while one that walks a few
    // times (or is made often) makes only those its walks need, when they first need them.
    void makeReadsAhead();

    // Walks from now on read this route data. The analyzer is emptied first; what it made for
    // its walks is kept.
    void setGraph(const RouteData& graph);

    // Walks read the segments they pass straight through from this table instead of looking at
    // each (null: they look at each). The table must outlive every walk made with it.
    void setPlainTable(PlainSegmentTable* table);
    PlainSegmentTable* plainTable() const { return plainTable_; }
    // Whether a walk passes the segment without stopping: it continues, is no route end, its
    // shape can be read and its junction is no decision point. Fills out with what the walk
    // takes from it; lookedAtJunction tells whether the segment was a route segment whose
    // junction had to be looked at. Leaves the analyzer reset.
    [[nodiscard]] bool passesThrough(int32_t id, PlainSegment& out, bool& lookedAtJunction);

    // Moves the start of a found walk forward to startId, a segment the walk passed through,
    // startOffset units into it, and updates what depends on where the walk starts (the start's
    // remaining distance, side roads, lowest road class, highest speed, the visited segments).
    // The result is what analyze would find from there. Answers false, and changes nothing,
    // when that cannot be told from this walk: startId was not on it, or lay beyond a junction
    // it looked at and passed, or a maneuver was merged in.
    [[nodiscard]] bool advance(int32_t startId, int32_t startOffset);

    // Folds the following maneuver into this one, which becomes a U-turn. The other's segments
    // move here; its next analyzer becomes this one's.
    void mergeFollowing(ManeuverAnalyzer& other);

    // Maneuver code 0..31, or -1 for none.
    int32_t maneuverCode(bool alternateSet) const;
    static int32_t maneuverCodeFor(int32_t kind, int32_t side, int32_t transition, int32_t forkType,
                                   bool naturalIsRouteNext, int32_t roundaboutAngle,
                                   bool alternateSet);
    static int32_t roundaboutCode(int32_t roundaboutAngle, bool alternateSet);
    // The transition of two merged maneuvers, this one first.
    static int32_t mergedTransition(int32_t first, int32_t second);

    // Returns every held segment record to the pool and clears the results.
    void reset();
    // Resets, then releases and deletes the chain of next analyzers.
    void releaseChain();

    // The junction angle from segment fromId to segment toId, coded: the angle + 1000 when the
    // near sample was taken, the angle - 1000 when the far one was. A shape given is used in
    // place of fetching that segment's.
    int32_t turnAngle(int32_t fromId, int32_t toId, int32_t mode, const SegmentShape* fromShape,
                      const SegmentShape* toShape, bool preferNear, bool nearAllowed);
    static int32_t decodeAngle(int32_t coded) { return coded >= 1 ? coded - 1000 : coded + 1000; }
    static bool tookNearSample(int32_t coded) { return coded >= 1; }
    // The plain junction angle 0..359.
    int32_t angle(int32_t fromId, int32_t toId, int32_t mode = kArriveLeave,
                  const SegmentShape* fromShape = nullptr);

    // Results, meaningful after analyze answered kFound.
    int32_t kind() const { return kind_; }
    int32_t transition() const { return transition_; }
    int32_t side() const { return side_; }
    int32_t lowestRoadClass() const { return lowestRoadClass_; }
    int32_t highestSpeed() const { return highestSpeed_; }
    int32_t startRemaining() const { return startRemaining_; }
    int32_t approachRemaining() const { return approachRemaining_; }
    int32_t junctionRemaining() const { return junctionRemaining_; }
    int32_t exitRemaining() const { return exitRemaining_; }
    int32_t junctionAngle() const { return junctionAngle_; }
    // The way on leaves within 45 degrees of straight on (an exit's slight angle).
    bool isSlightJunction() const { return junctionAngle_ <= 45 || junctionAngle_ >= 315; }
    int32_t sideRoadDistance() const { return sideRoadDistance_; }
    int32_t leftSideRoadDistance() const { return leftSideRoad_; }
    int32_t rightSideRoadDistance() const { return rightSideRoad_; }
    int32_t announceLevel() const { return announceLevel_; }
    bool leavesNaturalRoad() const { return leavesNaturalRoad_ != 0; }
    bool deadEndUTurn() const { return deadEndUTurn_ != 0; }
    bool isValid() const { return valid_ != 0; }
    int32_t forkAngle() const { return forkAngle_; }
    int32_t roundaboutAngle() const { return roundaboutAngle_; }
    int32_t forkType() const { return forkType_; }
    const std::vector<int32_t>& forkBranches() const { return forkBranches_; }
    int32_t naturalContinuation() const { return naturalContinuation_; }
    bool specialJunction() const { return specialJunction_ != 0; }
    int32_t contextValue() const { return contextValue_; }
    int32_t searchDepth() const { return depth_; }
    // The approach first, then the junction-internal segments, then the exit.
    const std::vector<SegmentRecord*>& maneuverSegments() const { return maneuverSegments_; }
    const std::vector<SegmentRecord*>& visitedSegments() const { return visitedSegments_; }
    // Appends the travel ids of the visited segments, in order, without reading the records of
    // the runs of plain segments taken from the table.
    void appendVisitedIds(std::vector<int32_t>& out) const;

    ManeuverAnalyzer* next() const { return next_.get(); }
    void setNext(std::unique_ptr<ManeuverAnalyzer> next) { next_ = std::move(next); }
    std::unique_ptr<ManeuverAnalyzer> takeNext() { return std::move(next_); }

private:
    // One entry per connection of a segment record; a connection has at most 31 listed
    // successors and the turn back.
    static constexpr int32_t kMaxConnections = 32;
    struct Entries {
        std::array<int32_t, kMaxConnections> ids{};
        int32_t count = 0;
    };
    struct Angles {
        std::array<int16_t, kMaxConnections> values{};
        int32_t count = 0;
    };
    class RecordLoan;
    class ShapeLoan;
    class ReadScope;

    // What the present walk has read of one segment. Each is read from the route data once per
    // walk, however many of the junction's rules ask for it; the record and shape keep their
    // room from walk to walk.
    struct SegmentRead {
        int32_t id = 0;
        std::unique_ptr<SegmentRecord> record;
        std::unique_ptr<SegmentShape> shape;
        int8_t recordFound = -1;  // -1: not read in this walk
        int8_t shapeFound = -1;
        bool namesRead = false;
        int32_t roadClass = -1;  // -1: not read in this walk
        int32_t roadType = -1;
    };
    // A junction angle worked out in the present walk, by what was asked. The search depth is
    // part of the question: a continuation search that reaches its depth limit finds none.
    struct KnownAngle {
        int32_t fromId;
        int32_t toId;
        int32_t mode;
        int32_t depth;
        bool preferNear;
        bool nearAllowed;
        int32_t coded;
    };
    static constexpr int32_t kMaxReads = 32;
    // Room made in a walk's lists past a run of plain segments, for the junction that follows.
    static constexpr size_t kRoomAfterRun = 16;
    static constexpr int32_t kMaxKnownAngles = 64;

    // One step of the walk's main loop: the segment it stood on and what that segment added.
    using Step = WalkStep;
    // Visited segments that a run of the plain-segment table gave at once: count of them from
    // visitedAt on, the run's places from place on.
    struct PlainRun {
        size_t visitedAt = 0;
        int32_t place = 0;
        int32_t count = 0;
    };

    void clearResults();
    void applySideRoadDistance();
    int32_t fail(int32_t result);
    void addVisited(SegmentRecord* record);
    void addManeuver(SegmentRecord* record);

    // The walk's pieces.
    bool isDestination(const SegmentRecord& segment, int32_t offset) const;
    void buildDestination(SegmentRecord* segment);
    int32_t collectManeuver(SegmentRecord* approach, const SegmentShape& approachShape,
                            int32_t approachLength);
    int32_t classify(const SegmentShape& approachShape, int32_t& followId);
    void undoManeuver();
    void updateSideRoads(const SegmentRecord& segment, const SegmentShape& shape, int32_t length);
    // Which sides roads off the route branch to at the segment's end.
    void sideRoadsAt(const SegmentRecord& segment, const SegmentShape& shape, bool& left,
                     bool& right);
    void applySideRoads(bool left, bool right, int32_t atJunction);
    // Steps of the walk onto the plain segments of the table from place to the end of its run.
    void passRun(int32_t place);
    // The first place of the run from place on that the walk cannot pass: one it took before,
    // one past the step cap or past distanceLimit, or the run's end when there is none.
    int32_t runStop(int32_t place, int32_t covered, int32_t distanceLimit, const RouteWalk& walk,
                    bool takenBefore) const;
    // What a walk that stops before stop leaves of the run's segments it passed.
    void passRunUntil(int32_t place, int32_t stop);
    // Drops the runs; the table's records are no longer held.
    void dropRuns();
    // Returns a visited record to the pool unless the plain-segment table holds it.
    void giveBack(SegmentRecord* record);

    // Classification rules.
    int32_t connectionCount(const SegmentRecord& record) const;
    int32_t indexOf(const SegmentRecord& record, int32_t id) const;
    bool isNone(int32_t id) const;
    void usableList(const SegmentRecord& record, const SegmentShape* shape, bool allowClosed,
                    bool dropLinkEnds, Entries& out);
    void anglesTo(const SegmentRecord& record, const SegmentShape* shape, const Entries& entries,
                  bool preferNear, bool nearAllowed, Angles& out);
    bool isJunctionLink(const SegmentRecord& from, const SegmentShape* fromShape,
                        const SegmentRecord& link, bool routeNext);
    bool isDecisionPoint(const SegmentRecord& record, const SegmentShape& shape);
    bool isSameRoad(const SegmentShape& first, const SegmentRecord& second, bool follow);
    // The first segment along the route from startId, itself first, whose road has a name.
    bool namedSegment(int32_t startId, int32_t& found);
    int32_t sameNameConnection(const SegmentRecord& record, const SegmentShape* shape,
                               bool searchForm, const Entries* usable, bool withFallbacks);
    int32_t uniqueSameBand(const SegmentRecord& record, const Entries& entries);
    int32_t naturalContinuation(const SegmentRecord& record, const SegmentShape* shape,
                                const Entries& usable, const Angles& angles);
    bool computeLeavesNaturalRoad(const SegmentRecord& approach, const SegmentShape& approachShape,
                                  const SegmentRecord& exit);
    bool isEveryWayTurns(const SegmentRecord& approach, const SegmentShape& approachShape);
    bool forkTest(const SegmentRecord& approach, const SegmentShape& approachShape,
                  const Angles& plainAngles);
    int32_t computeTransition(const SegmentRecord& approach, const SegmentRecord& exit);
    void computeHighestSpeed();
    int32_t computeSide(const SegmentRecord& approach, const SegmentShape& approachShape,
                        const SegmentRecord& exit);
    int32_t forkSide(const SegmentRecord& approach, const SegmentShape& approachShape,
                     const Angles& nearAngles, int32_t r, int32_t side);
    int32_t computeAnnounceLevel(const SegmentRecord& approach, const SegmentShape& approachShape,
                                 const SegmentRecord& exit);
    int32_t straightContinuingConnection(const SegmentRecord& approach, const Angles& plainAngles);

    // The segments read in this walk. A walk forgets what the one before it read: the route
    // data may have changed since. Past kMaxReads segments the route data is read again into
    // the caller's spare.
    void forgetReads();
    SegmentRead* readOf(int32_t id);
    // Gives the slot its record and shape unless it has them.
    static void makeRoom(SegmentRead& read);
    // The record as fillSegment leaves it (reset, with the ids, when found is false).
    const SegmentRecord& readRecord(int32_t id, RecordLoan& spare, bool& found);
    // The shape, with its names when asked; null when it cannot be read.
    const SegmentShape* readShape(int32_t id, bool names, ShapeLoan& spare);
    int32_t roadClassOf(int32_t id);
    int32_t roadTypeOf(int32_t id);
    // turnAngle within a walk, each question worked out once.
    int32_t walkAngle(int32_t fromId, int32_t toId, int32_t mode, const SegmentShape* fromShape,
                      bool preferNear, bool nearAllowed);
    int32_t measureAngle(int32_t fromId, int32_t toId, int32_t mode, const SegmentShape* fromShape,
                         const SegmentShape* toShape, bool preferNear, bool nearAllowed);

    // Junction angle pieces.
    int32_t sampleAngle(int32_t fromId, const SegmentShape& from, int32_t toId,
                        const SegmentShape& to, int32_t mode, int32_t distance);
    void leavingVector(int32_t id, const SegmentShape& shape, int32_t distance, bool followOn,
                       std::array<int32_t, 4>& out);
    void arrivingVector(int32_t id, const SegmentShape& shape, int32_t distance,
                        std::array<int32_t, 4>& out);

    std::array<int32_t, 4> nameKinds_;
    std::vector<SegmentRecord*> maneuverSegments_;
    std::vector<SegmentRecord*> visitedSegments_;
    int32_t kind_ = 0;
    int32_t transition_ = 0;
    int32_t side_ = 0;
    int32_t lowestRoadClass_ = 0;
    int32_t highestSpeed_ = 0;
    int32_t startRemaining_ = 0;
    int32_t approachRemaining_ = 0;
    int32_t junctionRemaining_ = 0;
    int32_t exitRemaining_ = 0;
    int16_t junctionAngle_ = 0;
    int32_t sideRoadDistance_ = 0;
    int32_t announceLevel_ = 0;
    uint8_t leavesNaturalRoad_ = 0;
    std::unique_ptr<ManeuverAnalyzer> next_;
    uint8_t valid_ = 0;
    int32_t forkAngle_ = 0;
    int16_t roundaboutAngle_ = 0;
    uint8_t deadEndUTurn_ = 0;
    int32_t contextValue_;
    SegmentLength& segmentLength_;
    ObjectSlotPool& pool_;
    const RouteData* graph_;
    int32_t leftSideRoad_ = 0;
    int32_t rightSideRoad_ = 0;
    std::vector<int32_t> forkBranches_;
    uint8_t forkType_ = 0;
    int32_t naturalContinuation_ = 0;
    uint8_t specialJunction_ = 0;
    int32_t depth_ = 0;
    // The walk's steps, for advance: how many of them a walk may start from (up to the first
    // junction looked at), the offset the walk started at, and whether a maneuver was merged.
    std::vector<Step> steps_;
    size_t startableSteps_ = 0;
    int32_t startOffset_ = 0;
    bool merged_ = false;
    PlainSegmentTable* plainTable_ = nullptr;
    // In visited order; while there are any, the table is held.
    std::vector<PlainRun> plainRuns_;
    bool holdsTable_ = false;
    // What the present walk has read (see readOf), and whether a walk is reading now.
    std::vector<SegmentRead> reads_;
    int32_t readCount_ = 0;
    std::vector<KnownAngle> knownAngles_;
    bool reading_ = false;
};

}  // namespace kelvor
