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
// The table belongs to one route data at one layout revision and one no-segment id (the pool
// parameter): isReadyFor says whether it answers for them. It is built in slices, so that
// building it again while guidance runs never holds a fix up for long; until it is complete it
// answers nothing.
//
// Memory: one slot (4 bytes) per signed primary id, and per plain segment its record (about
// 120 bytes and three successor arrays of 4 entries, 24 bytes) and 16 bytes of its own, in
// blocks of 128 segments.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "guidance/SegmentRecord.h"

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
    // complete.
    bool build(const RouteData& graph, int32_t noSegmentId, int32_t budget);
    bool isReadyFor(const RouteData& graph, int32_t noSegmentId) const;
    // Complete for whatever it was built for: its records may be held by walks.
    bool isComplete() const { return complete_; }
    // Drops every entry: the table answers nothing.
    void clear();

    // The plain segment with this signed id, or null (not plain, or the table is not complete).
    PlainSegment* find(int32_t id) {
        const int64_t slot = slotOf(id);
        return slot < 0 || !complete_ || slots_[static_cast<size_t>(slot)] == 0
                   ? nullptr
                   : &entry(static_cast<size_t>(slots_[static_cast<size_t>(slot)] - 1));
    }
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

    const RouteData* graph_ = nullptr;
    uint64_t layoutRevision_ = 0;
    int32_t noSegmentId_ = 0;
    bool complete_ = false;
    // The build in progress: the next slot to look at, and what it looks with.
    size_t nextSlot_ = 0;
    std::unique_ptr<ObjectSlotPool> pool_;
    std::unique_ptr<SegmentLength> length_;
    std::unique_ptr<ManeuverAnalyzer> analyzer_;
    // Per slot, 1 + the index of its segment, or 0.
    std::vector<int32_t> slots_;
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
