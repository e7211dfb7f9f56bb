#pragma once
// Lends SegmentRecord and SegmentShape objects and takes them back, so that the maneuver
// analyzer, the guidance engine and their helpers never allocate per segment. The lowest free
// object is always lent first.

#include <cstdint>
#include <memory>
#include <vector>

#include "guidance/PooledSegmentRecord.h"
#include "guidance/PooledSegmentShape.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"

namespace kelvor {

class ObjectSlotPool {
public:
    explicit ObjectSlotPool(int32_t noSegmentId);
    ~ObjectSlotPool();
    ObjectSlotPool(const ObjectSlotPool&) = delete;
    ObjectSlotPool& operator=(const ObjectSlotPool&) = delete;

    // The lent object stays the pool's; give it back when done.
    SegmentRecord* takeRecord();
    SegmentShape* takeShape();
    // Marks the object free and resets it. Null, an object this pool did not lend, or one
    // already given back is ignored.
    void giveRecord(SegmentRecord* record);
    void giveShape(SegmentShape* shape);
    // Makes free objects in the empty slots among the first ones, so that lending up to that
    // many at once makes none, and room in every shape for a road's usual names.
    void reserve(int32_t records, int32_t shapes);
    // Takes every lent object back.
    void giveAllRecords();
    void giveAllShapes();

    SegmentShape& scratchShape() { return scratchShape_; }
    SegmentRecord& scratchRecord() { return scratchRecord_; }
    int32_t noSegmentId() const { return noSegmentId_; }
    int32_t lowestFreeRecord() const { return lowestFreeRecord_; }
    int32_t lowestFreeShape() const { return lowestFreeShape_; }
    int32_t recordSlotCount() const { return static_cast<int32_t>(recordSlots_.size()); }
    int32_t shapeSlotCount() const { return static_cast<int32_t>(shapeSlots_.size()); }

private:
    SegmentShape scratchShape_;
    SegmentRecord scratchRecord_;
    int32_t lowestFreeRecord_ = 0;
    int32_t lowestFreeShape_ = 0;
    int32_t noSegmentId_;
    std::vector<std::unique_ptr<PooledSegmentRecord>> recordSlots_;
    std::vector<std::unique_ptr<PooledSegmentShape>> shapeSlots_;
};

}  // namespace kelvor
