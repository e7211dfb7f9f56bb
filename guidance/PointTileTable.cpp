/*
 * Parses a record into two packed arrays and looks up points by index and ranges of points by tile
 * key. read fills local arrays and moves them in only once the whole record has been parsed, so a
 * malformed one leaves the old table in place. A range's end is the start in the following entry,
 * so read appends a closing entry.
 */
#include "guidance/PointTileTable.h"

#include "foundation/SpanReader.h"

#include <algorithm>
#include <optional>

namespace kelvor {

RouteRecordResult PointTileTable::read(std::span<const uint8_t> record) {
    SpanReader in(record);
    uint16_t tiles = 0;
    uint16_t points = 0;
    if (!in.readU16Be(tiles) || !in.readU16Be(points)) {
        return kMalformed;
    }
    const std::optional<std::span<const uint8_t>> tileBytes = in.read(4 * size_t{tiles});
    const std::optional<std::span<const uint8_t>> pointBytes =
        in.read(size_t{kPointBytes} * points);
    // The record is the two tables and nothing more.
    if (!tileBytes || !pointBytes || in.remaining() != 0) {
        return kMalformed;
    }
    // A record with no tiles still gives one entry, so empty() is false after any successful read.
    std::vector<uint32_t> ranges(size_t{tiles} + 1);
    SpanReader tileReader(*tileBytes);
    for (size_t i = 0; i < tiles; ++i) {
        uint16_t key = 0;
        uint16_t startByte = 0;
        if (!tileReader.readU16Be(key) || !tileReader.readU16Be(startByte)) {
            return kMalformed;
        }
        // The record gives starts in bytes. Start byte 24 is point 3, or 2 when there are only 2
        // points; the limit keeps ranges inside the points.
        const uint32_t start = std::min<uint32_t>(points, startByte / uint32_t{kPointBytes});
        ranges[i] = key | (start << 16);
    }
    ranges[tiles] = uint32_t{points} << 16;
    std::vector<uint64_t> words(points);
    SpanReader pointReader(*pointBytes);
    for (size_t i = 0; i < points; ++i) {
        // Bytes b0..b7 make the words b2 b3 b4 b5 and b6 b7 b0 b1.
        uint16_t low = 0;
        uint32_t first = 0;
        uint16_t high = 0;
        if (!pointReader.readU16Be(low) || !pointReader.readU32Be(first) ||
            !pointReader.readU16Be(high)) {
            return kMalformed;
        }
        // Bytes 00 11 22 33 44 55 66 77 give first 0x22334455 and second 0x66770011.
        const uint32_t second = (uint32_t{high} << 16) | low;
        words[i] = (uint64_t{first} << 32) | second;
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
    // Only the low 16 bits of the key count, so -1 finds key 0xffff.
    const auto wanted = static_cast<uint32_t>(key) & 0xffff;
    for (int32_t i = 0; i < tileCount(); ++i) {
        const uint32_t entry = tileRanges_[static_cast<size_t>(i)];
        if ((entry & 0xffff) == wanted) {
            start = static_cast<int32_t>(entry >> 16);
            // Starts need not ascend: 5 followed by 3 gives a count of 0, not -2.
            count = std::max(
                0, static_cast<int32_t>(tileRanges_[static_cast<size_t>(i) + 1] >> 16) - start);
            return true;
        }
    }
    return false;
}

}  // namespace kelvor
