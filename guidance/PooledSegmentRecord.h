#pragma once
// A SegmentRecord lent by an ObjectSlotPool: it knows its slot and whether it is free.

#include <cstdint>

#include "guidance/SegmentRecord.h"

namespace kelvor {

class PooledSegmentRecord : public SegmentRecord {
public:
    explicit PooledSegmentRecord(int32_t slotIndex) : slot(slotIndex) {}
    ~PooledSegmentRecord() override = default;
    PooledSegmentRecord* asPooled() override { return this; }

    uint8_t isFree = 1;
    int32_t slot;
};

}  // namespace kelvor
