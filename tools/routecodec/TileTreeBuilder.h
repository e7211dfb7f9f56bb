#pragma once
// Builds a route's tile quadtree and its point tile table: the route area is split into
// quadrants until each tile holds few segments, and each keyed tile lists the segments whose
// bounding boxes meet it and owns the points of interest that lie in it. RouteRecordWriter uses
// it for the tree it sends; tests use the node writers to lay out trees by hand.
// Standard library only, like the rest of the route codec.

#include <array>
#include <cstdint>
#include <vector>

namespace kelvor {

class TileTreeBuilder {
public:
    static constexpr int32_t kMaxLevels = 16;  // levels travel in 4 bits
    static constexpr uint32_t kMaxSubtree = 0xffffff;

    // ---- The wire layer. ----

    // The ids a keyed tile lists: ranges a0..a0+a1 and a2..a2+a3 (a negative start: none) with the
    // lists A and B; A with the range a0 are the first id set, B with a2 the second.
    struct TileIds {
        int16_t a0 = -1, a1 = 0, a2 = -1, a3 = 0;
        std::vector<uint16_t> listA, listB;
    };

    // Appends an inner node of a level and quadrant with its subtree.
    [[nodiscard]] static int32_t appendInner(int32_t level, int32_t quadrant,
                                             const std::vector<uint8_t>& subtree,
                                             std::vector<uint8_t>& out);
    // Appends a leaf without a key.
    [[nodiscard]] static int32_t appendLeaf(int32_t level, int32_t quadrant,
                                            std::vector<uint8_t>& out);
    // Appends a keyed leaf, with its ids when given (null: the key alone).
    [[nodiscard]] static int32_t appendKeyedLeaf(int32_t level, int32_t quadrant, uint16_t key,
                                                 const TileIds* ids, std::vector<uint8_t>& out);

    struct TileEntry {
        uint16_t key = 0;
        uint16_t byteOffset = 0;  // of the tile's first point in the point list
    };
    struct PointWords {
        uint32_t first = 0;
        uint32_t second = 0;
    };
    // The point tile table record (type 4).
    [[nodiscard]] static int32_t writePointTable(const std::vector<TileEntry>& tiles,
                                                 const std::vector<PointWords>& points,
                                                 std::vector<uint8_t>& out);

    // ---- The graph layer. ----

    struct Item {
        int32_t id = 0;
        bool secondary = false;  // listed in the second id set
        int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };
    struct Result {
        std::vector<uint8_t> tree;
        uint8_t depth = 0;                // levels used
        std::vector<uint8_t> pointTable;  // record type 4
        int32_t keyedTiles = 0;
    };

    // Splits bounds (min x, min y, max x, max y) into tiles of at most idsPerTile items (or
    // maxLevels levels deep). Each point goes to the first tile, in tree order, that holds it;
    // its two words are its x and y. Points outside the bounds are refused (kBadValue).
    [[nodiscard]] static int32_t build(const std::array<int32_t, 4>& bounds,
                                       const std::vector<Item>& items,
                                       const std::vector<Point>& points, int32_t maxLevels,
                                       int32_t idsPerTile, Result& out);
};

}  // namespace kelvor
