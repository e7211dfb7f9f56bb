#pragma once
// The route segments that a walk to the next maneuver passes straight through, worked out once
// per route instead of on every fix: a walk from a long way before a turn otherwise decodes every
// segment of the stretch again, measures it and looks at the junction at its end.
//
// A segment is plain when it continues, is not one of the route's ends, its shape can be read,
// and the junction at its end is no decision point. For each such segment the table keeps what
// the walk takes from it: the record as RouteData::fillSegment gives it, its measured length
// (unknown counts as none), its road class, which side roads branch off at its end, and the
// natural continuation that the decision-point test leaves behind. Every verdict comes from the
// maneuver analyzer's own rules, so a walk that reads the table finds what a walk that looks at
// every segment finds.
//
// A walk that reaches a plain segment passes every plain segment that follows it along the
// route, so the table lays the plain segments out in runs, each segment followed by its next,
// and keeps for every place in a run what the rest of the run adds to a walk: its length, its
// lowest road class, where its last side roads branch, its highest speed and where it ends. A
// walk then takes a whole run in one step, however many segments it holds.
//
// The table belongs to one route data at one layout revision and one no-segment id (the pool
// parameter): isReadyFor says whether it answers for them. It is built in slices, so that
// building it again while guidance runs never holds a fix up for long; until it is complete it
// answers nothing. Walks that hold its records say so (hold/letGo): a table so held is not
// started afresh, as that frees the records.
//
// Memory: one slot (4 bytes) per signed primary id, and per plain segment its record (about
// 120 bytes and three successor arrays of 4 entries, 24 bytes) and 16 bytes of its own, in
// blocks of 128 segments, and 88 bytes for its place in a run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "guidance/HighestSpeed.h"
#include "guidance/SegmentRecord.h"
#include "guidance/WalkStep.h"

namespace kelvor {

class ManeuverAnalyzer;
class ObjectSlotPool;
class RouteData;
class SegmentLength;

// What a walk takes from a segment it passes without stopping.
struct PlainSegment {
    int32_t length = 0;
    int32_t naturalContinuation = 0;
    int32_t roadClass = 6;
    bool leftSideRoad = false;
    bool rightSideRoad = false;
    SegmentRecord record;
};

// What the rest of a run adds to a walk, from one place in it to the run's end.
struct PlainRunTail {
    int64_t length = 0;
    HighestSpeed highestSpeed;  // of the pairs of segments within
    int32_t end = 0;            // the place after the run's last segment
    int32_t lowestRoadClass = 6;
    // The last places with a side road to the left and to the right, -1 for none.
    int32_t lastLeft = -1;
    int32_t lastRight = -1;
    // The same from the run's start up to here, for a walk that stops inside the run.
    int32_t leftUpTo = -1;
    int32_t rightUpTo = -1;
};

class PlainSegmentTable {
public:
    // A build's budget: a route segment, whose junction is looked at, costs kRouteSegmentCost;
    // any other id, found to be no route segment from its record alone, costs 1.
    static constexpr int32_t kRouteSegmentCost = 8;
    static constexpr int32_t kWholeRoute = 0x7fffffff;

    PlainSegmentTable();
    ~PlainSegmentTable();
    PlainSegmentTable(const PlainSegmentTable&) = delete;
    PlainSegmentTable& operator=(const PlainSegmentTable&) = delete;

    // Goes on with the build for graph and noSegmentId, or starts it afresh when the table was
    // for other route data, another layout revision or another no-segment id; spends no more
    // than budget on the ids it looks at (see kRouteSegmentCost). True when the table is
    // complete. While walks hold its records it is not started afresh (false).
    bool build(const RouteData& graph, int32_t noSegmentId, int32_t budget);
    bool isReadyFor(const RouteData& graph, int32_t noSegmentId) const;
    // Complete for whatever it was built for: its records may be held by walks.
    bool isComplete() const { return complete_; }
    // Drops every entry: the table answers nothing.
    void clear();

    // The plain segment with this signed id, or null (not plain, or the table is not complete).
    PlainSegment* find(int32_t id) {
        const int32_t at = placeOf(id);
        return at < 0 ? nullptr : places_[static_cast<size_t>(at)];
    }
    // The place of the plain segment with this signed id in its run, or -1.
    int32_t placeOf(int32_t id) const {
        const int64_t slot = slotOf(id);
        return slot < 0 || !complete_ ? -1 : slots_[static_cast<size_t>(slot)] - 1;
    }
    // By place, for places from placeOf: the segment, its record, its id, the step a walk makes
    // onto it, and what the rest of its run adds.
    const PlainSegment& at(int32_t place) const { return *places_[static_cast<size_t>(place)]; }
    SegmentRecord* const* records() const { return records_.data(); }
    const int32_t* ids() const { return ids_.data(); }
    const WalkStep* steps() const { return steps_.data(); }
    const PlainRunTail& tail(int32_t place) const { return tails_[static_cast<size_t>(place)]; }
    // A walk holds records of the table from its first run until it lets them all go.
    void hold() { ++holders_; }
    void letGo() { holders_ = holders_ > 0 ? holders_ - 1 : 0; }
    int32_t holders() const { return holders_; }
    // Whether the record is one of the table's own.
    bool owns(const SegmentRecord* record) const;
    size_t plainCount() const { return count_; }
    // The bytes the table holds, its records' successor arrays included.
    size_t memoryBytes() const;

private:
    // Slot 2 * (|id| - 1) for the forward id, the next one for the reverse; -1 outside.
    int64_t slotOf(int32_t id) const {
        const int64_t absolute = id < 0 ? -int64_t{id} : int64_t{id};
        if (absolute < 1 || absolute * 2 > static_cast<int64_t>(slots_.size())) {
            return -1;
        }
        return 2 * (absolute - 1) + (id < 0 ? 1 : 0);
    }
    // The segments lie in blocks of kBlock that are filled in place and never move: a build
    // that copied them into one block at its end would free a small allocation per segment at
    // once, and leave the first fix after it to pay for the heap's tidying up.
    static constexpr size_t kBlock = 128;
    PlainSegment& entry(size_t index) { return blocks_[index / kBlock][index % kBlock]; }
    void start(const RouteData& graph, int32_t noSegmentId);
    void finish();
    // Goes on laying the plain segments out in runs and working out each place's tail, a step
    // per segment, place or slot, for no more than steps of them. True when done.
    bool layOut(int64_t steps);
    // One step of laying out runs from the segments whose run may start at them (all of them
    // for the rings, only those no plain segment leads into otherwise).
    void layStep(bool rings);
    void layEntry(int32_t index);
    void workOutTail(int32_t place);
    void workOutUpTo(int32_t place);

    const RouteData* graph_ = nullptr;
    uint64_t layoutRevision_ = 0;
    int32_t noSegmentId_ = 0;
    bool complete_ = false;
    // The build in progress: the next slot to look at, and what it looks with.
    size_t nextSlot_ = 0;
    std::unique_ptr<ObjectSlotPool> pool_;
    std::unique_ptr<SegmentLength> length_;
    std::unique_ptr<ManeuverAnalyzer> analyzer_;
    // Per slot, 1 + the index of its segment while the build goes on, 1 + its place once the
    // table is complete, or 0.
    std::vector<int32_t> slots_;
    // By place: runs one after another.
    std::vector<PlainSegment*> places_;
    std::vector<SegmentRecord*> records_;
    std::vector<int32_t> ids_;
    std::vector<WalkStep> steps_;
    std::vector<PlainRunTail> tails_;
    int32_t holders_ = 0;
    // The layout in progress, once every slot was looked at: its phase, where the phase is,
    // the segment that the run being laid goes on with (-1 none), and per segment its plain
    // next segment, whether a plain segment leads into it and its place, and per place whether
    // a run starts there.
    enum class Layout : uint8_t { kLinks, kStarts, kRings, kTails, kUpTo, kSlots, kDone };
    Layout layout_ = Layout::kLinks;
    size_t layoutAt_ = 0;
    int32_t laying_ = -1;
    std::vector<int32_t> nextOf_;
    std::vector<uint8_t> entered_;
    std::vector<int32_t> placeOfEntry_;
    std::vector<uint8_t> runStarts_;
    std::vector<std::unique_ptr<PlainSegment[]>> blocks_;
    size_t count_ = 0;
    // Where each block's records lie, in address order, for owns.
    struct Span {
        const SegmentRecord* first;
        const SegmentRecord* last;
    };
    std::vector<Span> spans_;
};

}  // namespace kelvor
