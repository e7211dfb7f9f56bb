#pragma once
// A route-data record over an area: a count, two ids, the bounding box of what it covers, two
// indexes and the items it owns.

#include <cstdint>
#include <vector>

namespace kelvor {

class BoundedRecord {
public:
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kEmptyCorner = INT32_MIN;

    BoundedRecord() { clear(); }

    // Count 0, ids and indexes none, the box empty, the items freed.
    void clear();

    int32_t count = 0;
    int32_t ids[2] = {kNone, kNone};
    int32_t minX = kEmptyCorner, minY = kEmptyCorner, maxX = kEmptyCorner, maxY = kEmptyCorner;
    int32_t indexes[2] = {kNone, kNone};
    std::vector<int32_t> items;
};

}  // namespace kelvor
