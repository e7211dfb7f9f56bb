#pragma once
// A SegmentShape lent by an ObjectSlotPool: it knows its slot and whether it is free.

#include <cstdint>

#include "guidance/SegmentShape.h"

namespace kelvor {

class PooledSegmentShape : public SegmentShape {
public:
    explicit PooledSegmentShape(int32_t slotIndex) : slot(slotIndex) {}
    ~PooledSegmentShape() override = default;
    PooledSegmentShape* asPooled() override { return this; }

    uint8_t isFree = 1;
    int32_t slot;
};

}  // namespace kelvor
