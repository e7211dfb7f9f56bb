#pragma once
// The walk of a route's tile quadtree for an area, and the two area queries built on it: the
// segments that lie in a rectangle (with a distance or a drawing class per segment) and the
// points of interest of the tiles that meet it.
//
// The tree is a stream of nodes, each a byte with its level (bits 4-7), its quadrant in the
// box of its parent (bits 2-3), a leaf bit (1) and a key bit (0). An inner node carries the u24
// length of its subtree; a leaf with a key carries an s16 key, a flag byte and, when that flag
// byte's bit 0 is set, its ids: u16 A, u16 B, s16 a0..a3, then A and B u16 ids. A zero byte
// past the root's length field ends a branch that has not arrived yet.
//
// A tree that breaks its own layout (a node below a level it did not enter, deeper than the
// route's announced depth, or with fields past its enclosing subtree) is refused as a whole;
// the walk only ever moves forward, so it ends within the tree's length.
//
// The two area queries remember where the last walk of a route could have begun: the deepest
// node that, level by level, was the only node to meet its rectangle, holds that rectangle
// clear of its box's edges and holds no node as shallow as itself. A rectangle held the same way
// meets nothing outside that node's subtree, a walk leaves that subtree at its end, and the last
// walk read everything outside it without fault, so the next walk starts there and finds what a
// walk from the root finds (and goes back to the root where a node inside breaks the nesting). A
// vehicle beside a route asks about one spot fix after fix; from the remembered node the walk costs
// the same on any length of route. So a caller that asks often keeps one TileQuadtree (its buffers
// as well as that node) rather than making one per query.

#include <array>
#include <cstdint>
#include <span>

#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "guidance/TileBox.h"

namespace kelvor {

class MapAreaQuery;
class RouteData;

class TileQuadtree {
public:
    // A walk made for one query, which remembers nothing for a next one.
    struct SingleQuery {};
    TileQuadtree() = default;
    explicit TileQuadtree(SingleQuery) : remembers_(false) {}

    static constexpr int32_t kMaxKeys = 30;
    static constexpr int32_t kMaxResults = 30;
    static constexpr int32_t kNoKey = 0xffff;
    static constexpr int32_t kMaxLevels = 16;  // levels travel in 4 bits
    static constexpr int32_t kMalformed = -6;
    // Queries of a kind from here on want tile keys only, not the ids in the tiles.
    static constexpr int32_t kFirstKeyOnlyKind = 10;
    // The one kind that wants the second id set of each tile as well.
    static constexpr int32_t kKindWithSecondIds = 2;
    // The kind that keeps only segments one of whose directions carries flag D.
    static constexpr int32_t kKindWithFlagD = 3;
    // At level 1 a segment's flag word says how to draw it instead of how far it is.
    static constexpr int32_t kDrawingLevel = 1;
    static constexpr int32_t kLastPointInside = 16;
    static constexpr int32_t kFirstPointInside = 32;
    static constexpr int32_t kClassFour = 64;
    static constexpr int32_t kClassFiveOrSix = 128;

    // One id set of a tile: a range first..last (inclusive; none when first < 0 or last < first)
    // and a list of u16 ids in ascending order, read from the tree in place.
    struct TileIds {
        int32_t first = -1;
        int32_t last = -1;
        std::span<const uint8_t> list;  // big-endian u16 values

        bool hasRange() const { return first >= 0 && last >= first; }
        int32_t listCount() const { return static_cast<int32_t>(list.size() / 2); }
    };

    // Walks the tree for the query's rectangle and kind: the keys of the keyed leaves that meet
    // the rectangle (up to kMaxKeys; the walk stops at the leaf past them) and, for kinds below
    // kFirstKeyOnlyKind, their id sets (up to kMaxResults). The number of keys, or kMalformed
    // (nothing held).
    [[nodiscard]] int32_t collectTiles(std::span<const uint8_t> tree, int32_t depth,
                                       const std::array<int32_t, 4>& bounds,
                                       const MapAreaQuery& query);
    int32_t keyCount() const { return keyCount_; }
    // Key slot i; kNoKey when nothing was found there.
    int32_t keyAt(int32_t i) const {
        return i >= 0 && i < kMaxKeys ? keys_[static_cast<size_t>(i)] : kNoKey;
    }
    int32_t resultCount() const { return resultCount_; }
    const TileIds& resultAt(int32_t i) const { return results_[static_cast<size_t>(i)]; }

    // The route's segments in the query's rectangle, in ascending id order, into the query's
    // result (emptied first). Their flag words: below kDrawingLevel or above it the smallest
    // squared distance from the rectangle's centre to the segment; at kDrawingLevel which end
    // points lie inside and the segment's class. The result count; 0 for a query that is not
    // valid or a tree that is refused.
    int32_t querySegments(const RouteData& route, MapAreaQuery& query);
    // The point indexes of the tiles that meet the query's rectangle, tile by tile, into the
    // query's result (flag words 0). The result count; 0 for a query that is not valid, a route
    // without a point table or a tree that is refused.
    int32_t queryPoints(const RouteData& route, MapAreaQuery& query);

private:
    // Where a walk begins and ends: the root's first byte and the tree's end, or a remembered
    // node with the end of its subtree, the box and subtree end of its parent.
    // (Left unset by default: a walk keeps one per level and fills those it uses.)
    struct Start {
        size_t pos;
        size_t end;
        int32_t level;
        TileBox parentBox;
        size_t parentEnd;
        TileBox box;  // the node's own
    };
    // The remembered start: for the route data of this revision only (0: none).
    struct RememberedStart {
        uint64_t revision = 0;
        Start start{};
    };

    // What a walk from a node inside the tree answers when it meets a node no deeper than that
    // one inside its bytes: a walk from the root would go on from there, out of that node.
    static constexpr int32_t kLeftStart = -7;

    // Walks from start for the query, as collectTiles (or kLeftStart). When found is given and
    // the walk read every node it had to, found holds the deepest node a later walk may start
    // at, or its level stays 0 when there is none.
    int32_t walk(std::span<const uint8_t> tree, int32_t levels,
                 const std::array<int32_t, 4>& bounds, const MapAreaQuery& query,
                 const Start& start, Start* found);
    // collectTiles over the route's tree, from the node remembered for it where the query's
    // rectangle allows.
    int32_t collectRouteTiles(const RouteData& route, const MapAreaQuery& query);
    void mergeAndClip(const RouteData& route, MapAreaQuery& query);
    void clipSegment(const RouteData& route, int32_t id, MapAreaQuery& query);
    // Flag D of the direction's successor block; 0 for a secondary segment (it has no block) or
    // one that cannot be read.
    bool directionFlagD(const RouteData& route, int32_t id);

    std::array<int32_t, kMaxKeys> keys_{};
    int32_t keyCount_ = 0;
    std::array<TileIds, kMaxResults> results_{};
    int32_t resultCount_ = 0;
    SegmentShape shape_;
    SegmentRecord record_;
    bool remembers_ = true;
    RememberedStart remembered_;
    // The boxes of the segments clipped lately, by id, for the route data of one revision (a walk
    // made for one query keeps none): a rectangle beside the route meets tiles whose segments
    // lie outside it, fix after fix, and their boxes tell that without decoding the segments
    // again.
    // Slot id % kBoxSlots, filled when its bit in boxesHeld_ is set.
    struct SegmentBox {
        int32_t id;
        bool hasShape;
        int32_t minX, minY, maxX, maxY;
    };
    // The segment's box, its shape left in shape_.
    SegmentBox boxOfShape(const RouteData& route, int32_t id);
    static constexpr size_t kBoxSlots = 64;
    std::array<SegmentBox, kBoxSlots> segmentBoxes_;
    uint64_t boxesHeld_ = 0;
    uint64_t boxesRevision_ = 0;
    bool boxesInUse_ = false;  // for the query being clipped
};

}  // namespace kelvor
