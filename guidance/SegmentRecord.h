#pragma once
// The caller-owned picture of one segment's place in the route graph: its successors, the
// route's next segment and the remaining distance and time. RouteData::fillSegment fills it.

#include <cstdint>
#include <vector>

namespace kelvor {

class PooledSegmentRecord;

class SegmentRecord {
public:
    SegmentRecord();
    virtual ~SegmentRecord();

    SegmentRecord(const SegmentRecord&) = delete;
    SegmentRecord& operator=(const SegmentRecord&) = delete;

    void reset();
    // Copies the graph picture; isPrimary, flagB and flagA stay the target's own.
    void copyTo(SegmentRecord& other) const;
    // Number of successors (among the first successorCount) whose second flag is set.
    int32_t countSecondFlags() const;
    // Grows the three successor arrays to at least n entries (never shrinks).
    void ensureSuccessorCapacity(int32_t n);
    int32_t successorCapacity() const { return static_cast<int32_t>(successors.size()); }
    // The record as an ObjectSlotPool lent it; null for a record of any other owner.
    virtual PooledSegmentRecord* asPooled() { return nullptr; }

    int32_t resolvedId = 0;  // absolute id found by the lookup
    int32_t isPrimary = 0;
    int32_t travelId = 0;  // the signed id as asked; negative = driven in reverse
    int32_t successorCount = 0;
    // The arrays' sizes are their capacities; the first successorCount entries are in use.
    std::vector<int32_t> successors;  // signed successor ids
    std::vector<uint8_t> successorFlag1;
    std::vector<uint8_t> successorFlag2;
    int32_t nextSegment = 0;         // the route's next segment among the successors; 0 none
    int32_t remainingDistance = -1;  // at the segment's start, to the route's end
    int32_t remainingTime = -1;
    uint8_t flagD = 0;
    uint8_t continues = 0;
    uint8_t hasRemaining = 0;
    uint8_t flagC = 0;
    uint8_t flagB = 0;
    uint8_t flagA = 0;
};

}  // namespace kelvor
