#pragma once
// The route's point tile table: which points of interest lie in which tile of the route's tile
// quadtree, and the points themselves (two 32-bit words each), read in place from its record.

#include <cstdint>
#include <span>
#include <vector>

#include "guidance/RouteResults.h"

namespace kelvor {

// One point of the table as pointAt hands it out.
struct TilePoint {
    static constexpr int32_t kNone = INT32_MIN;

    int32_t first = kNone;
    int32_t second = kNone;

    void reset() { first = second = kNone; }
};

class PointTileTable {
public:
    static constexpr RouteRecordResult kTaken = RouteRecordResult::kTaken;
    static constexpr RouteRecordResult kMalformed = RouteRecordResult::kMalformed;
    static constexpr int32_t kNoPoint = -1;
    static constexpr int32_t kPointBytes = 8;

    // Replaces the table with the one in a record: kTaken, or kMalformed (nothing changed) when
    // the record is shorter or longer than its tile and point counts say.
    [[nodiscard]] RouteRecordResult read(std::span<const uint8_t> record);
    void clear();

    bool empty() const { return tileRanges_.empty(); }
    int32_t tileCount() const {
        return tileRanges_.empty() ? 0 : static_cast<int32_t>(tileRanges_.size()) - 1;
    }
    int32_t pointCount() const { return static_cast<int32_t>(points_.size()); }

    // 1 and the point's two words; kNoPoint (out reset) without a table or for an index outside
    // the points.
    int32_t pointAt(int32_t index, TilePoint& out) const;
    // The points of the first tile with this key: the start index and the count (next tile's
    // start minus this one, at least 0). False, and (0, 0), when no tile has the key.
    bool pointRange(int32_t key, int32_t& start, int32_t& count) const;

private:
    // Per tile: key in the low 16 bits, start index in the high 16; one more entry holds the
    // point count as the end of the last tile.
    std::vector<uint32_t> tileRanges_;
    std::vector<uint64_t> points_;  // first word in the high half
};

}  // namespace kelvor
