#include "guidance/PointTileTable.h"

#include <algorithm>

namespace kelvor {

namespace {

uint32_t u16At(std::span<const uint8_t> b, size_t at) {
    return (static_cast<uint32_t>(b[at]) << 8) | b[at + 1];
}
uint32_t u32At(std::span<const uint8_t> b, size_t at) {
    return (u16At(b, at) << 16) | u16At(b, at + 2);
}

}  // namespace

int32_t PointTileTable::read(std::span<const uint8_t> record) {
    if (record.size() < 4) {
        return kMalformed;
    }
    const size_t tiles = u16At(record, 0);
    const size_t points = u16At(record, 2);
    const size_t pointsAt = 4 + 4 * tiles;
    if (record.size() != pointsAt + kPointBytes * points) {
        return kMalformed;
    }
    std::vector<uint32_t> ranges(tiles + 1);
    for (size_t i = 0; i < tiles; ++i) {
        const uint32_t key = u16At(record, 4 + 4 * i);
        const uint32_t start = std::min<uint32_t>(static_cast<uint32_t>(points),
                                                  u16At(record, 6 + 4 * i) / kPointBytes);
        ranges[i] = key | (start << 16);
    }
    ranges[tiles] = static_cast<uint32_t>(points) << 16;
    std::vector<uint64_t> words(points);
    for (size_t i = 0; i < points; ++i) {
        // Bytes b0..b7 make the words b2 b3 b4 b5 and b6 b7 b0 b1.
        const size_t at = pointsAt + kPointBytes * i;
        const uint64_t first = u32At(record, at + 2);
        const uint64_t second = (u16At(record, at + 6) << 16) | u16At(record, at);
        words[i] = (first << 32) | second;
    }
    tileRanges_ = std::move(ranges);
    points_ = std::move(words);
    return kTaken;
}

void PointTileTable::clear() {
    tileRanges_.clear();
    tileRanges_.shrink_to_fit();
    points_.clear();
    points_.shrink_to_fit();
}

int32_t PointTileTable::pointAt(int32_t index, TilePoint& out) const {
    out.reset();
    if (index < 0 || index >= pointCount()) {
        return kNoPoint;
    }
    const uint64_t words = points_[static_cast<size_t>(index)];
    out.first = static_cast<int32_t>(static_cast<uint32_t>(words >> 32));
    out.second = static_cast<int32_t>(static_cast<uint32_t>(words));
    return 1;
}

bool PointTileTable::pointRange(int32_t key, int32_t& start, int32_t& count) const {
    start = 0;
    count = 0;
    const auto wanted = static_cast<uint32_t>(key) & 0xffff;
    for (int32_t i = 0; i < tileCount(); ++i) {
        const uint32_t entry = tileRanges_[static_cast<size_t>(i)];
        if ((entry & 0xffff) == wanted) {
            start = static_cast<int32_t>(entry >> 16);
            count = std::max(
                0, static_cast<int32_t>(tileRanges_[static_cast<size_t>(i) + 1] >> 16) - start);
            return true;
        }
    }
    return false;
}

}  // namespace kelvor
