/*
 * Divides a rectangle into quadrants recursively and writes the nodes as bytes, an inner node
 * ahead of its four children. build checks the input and starts Builder::node, which either splits
 * a box or ends it as a leaf; a leaf with content also gets a tile entry and adds its points to
 * the shared list. One Builder serves the whole recursion, so keys and point offsets rise in tree
 * order. When the tree is complete, writePointTable encodes the collected tiles and points as a
 * separate record. Failures travel up as RouteRecordWriter status codes.
 */
#include "tools/routecodec/TileTreeBuilder.h"

#include "guidance/TileBox.h"
#include "tools/routecodec/RouteRecordWriter.h"

#include <algorithm>

namespace kelvor {

namespace {

void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
// High byte first. Bits above the low 16 are dropped, which appendInner uses when it writes the
// low part of a 24-bit length.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

bool validNode(int32_t level, int32_t quadrant) {
    return level >= 0 && level < TileTreeBuilder::kMaxLevels && quadrant >= 0 && quadrant <= 3;
}

// Level in the top four bits, quadrant in the next two, kind in the low two: 0 inner, 2 leaf
// without key, 3 keyed leaf. Level 2, quadrant 1, kind 3 gives 0x27. Nothing is masked here, so
// callers run validNode first.
uint32_t nodeByte(int32_t level, int32_t quadrant, uint32_t kindBits) {
    return (static_cast<uint32_t>(level) << 4) | (static_cast<uint32_t>(quadrant) << 2) | kindBits;
}

using Box = TileBox;

// Touching edges count as meeting, so an item on a shared border is listed in the tiles on both
// sides.
bool meets(const Box& box, const TileTreeBuilder::Item& item) {
    return !(item.maxX < box.x1 || item.minX > box.x2 || item.maxY < box.y1 || item.minY > box.y2);
}

bool holds(const Box& box, const TileTreeBuilder::Point& p) {
    return p.x >= box.x1 && p.x <= box.x2 && p.y >= box.y1 && p.y <= box.y2;
}

// One id set of a tile: the longest run of consecutive ids as the range, the rest as the list.
int32_t idSet(std::vector<int32_t> ids, int16_t& start, int16_t& extra,
              std::vector<uint16_t>& list) {
    // Sorted ids without duplicates make a run show as neighbours that differ by 1, and let the
    // range check look at the two ends only.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    start = -1;
    extra = 0;
    list.clear();
    if (ids.empty()) {
        return RouteRecordWriter::kOk;
    }
    if (ids.front() < 0 || ids.back() > 32767) {
        return RouteRecordWriter::kBadId;
    }
    size_t best = 0;
    size_t bestLength = 1;
    // Ids 3, 4, 7, 8, 9, 12 have runs of 2, 3 and 1, so start becomes 7, extra 2 and the list 3,
    // 4, 12. The first of equally long runs wins; without any neighbours the lowest id alone forms
    // the range.
    for (size_t i = 0; i < ids.size();) {
        size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1) {
            ++j;
        }
        if (j - i > bestLength) {
            best = i;
            bestLength = j - i;
        }
        i = j;
    }
    start = static_cast<int16_t>(ids[best]);
    extra = static_cast<int16_t>(bestLength - 1);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i < best || i >= best + bestLength) {
            list.push_back(static_cast<uint16_t>(ids[i]));
        }
    }
    return RouteRecordWriter::kOk;
}

struct Builder {
    int32_t maxLevels = 1;
    size_t idsPerTile = 1;
    int32_t depth = 0;
    // A tile's key is its index here.
    std::vector<TileTreeBuilder::TileEntry> tiles;
    std::vector<TileTreeBuilder::PointWords> points;

    // Expects items and held already narrowed to box, and appends exactly one node to out on
    // success.
    int32_t node(const Box& box, int32_t level, int32_t q,
                 const std::vector<const TileTreeBuilder::Item*>& items,
                 const std::vector<const TileTreeBuilder::Point*>& held,
                 std::vector<uint8_t>& out) {
        depth = std::max(depth, level + 1);
        const bool splittable = box.x2 > box.x1 || box.y2 > box.y1;
        // Items and points count together: with a limit of 8, five items and three points stay one
        // tile, and one more splits it. A box of a single coordinate stays whole however much it
        // holds.
        if (level + 1 < maxLevels && splittable && items.size() + held.size() > idsPerTile) {
            // The children go to a buffer of their own because the parent's length field comes
            // before them and is known only once they are written.
            std::vector<uint8_t> subtree;
            std::vector<const TileTreeBuilder::Point*> left = held;
            for (int32_t child = 0; child < 4; ++child) {
                const Box childBox = box.quadrant(static_cast<uint32_t>(child));
                std::vector<const TileTreeBuilder::Item*> childItems;
                for (const TileTreeBuilder::Item* item : items) {
                    if (meets(childBox, *item)) {
                        childItems.push_back(item);
                    }
                }
                // A point on a border belongs to the first quadrant that holds it.
                std::vector<const TileTreeBuilder::Point*> childPoints;
                std::vector<const TileTreeBuilder::Point*> rest;
                for (const TileTreeBuilder::Point* p : left) {
                    (holds(childBox, *p) ? childPoints : rest).push_back(p);
                }
                // Later quadrants see only the points still unclaimed, so no point lands in two
                // tiles. Items, in contrast, are tested against every quadrant.
                left = std::move(rest);
                if (int32_t st = node(childBox, level + 1, child, childItems, childPoints, subtree);
                    st != RouteRecordWriter::kOk) {
                    return st;
                }
            }
            return TileTreeBuilder::appendInner(level, q, subtree, out);
        }
        if (items.empty() && held.empty()) {
            return TileTreeBuilder::appendLeaf(level, q, out);
        }
        // The table stores the tile count in 16 bits, so keys end at 65534.
        if (tiles.size() >= 0xffff) {
            return RouteRecordWriter::kTooLarge;
        }
        const auto key = static_cast<uint16_t>(tiles.size());
        // The tile's points start where the points so far end: 8 bytes each, in 16 bits.
        const size_t byteOffset = points.size() * 8;
        // Only the start must fit: 8191 earlier points give 65528 and pass, 8192 give 65536 and
        // are refused.
        if (byteOffset > 0xffff) {
            return RouteRecordWriter::kTooLarge;
        }
        tiles.push_back({key, static_cast<uint16_t>(byteOffset)});
        for (const TileTreeBuilder::Point* p : held) {
            points.push_back({static_cast<uint32_t>(p->x), static_cast<uint32_t>(p->y)});
        }
        if (items.empty()) {
            return TileTreeBuilder::appendKeyedLeaf(level, q, key, nullptr, out);
        }
        std::vector<int32_t> first;
        std::vector<int32_t> second;
        for (const TileTreeBuilder::Item* item : items) {
            (item->secondary ? second : first).push_back(item->id);
        }
        TileTreeBuilder::TileIds ids;
        if (int32_t st = idSet(first, ids.a0, ids.a1, ids.listA); st != RouteRecordWriter::kOk) {
            return st;
        }
        if (int32_t st = idSet(second, ids.a2, ids.a3, ids.listB); st != RouteRecordWriter::kOk) {
            return st;
        }
        return TileTreeBuilder::appendKeyedLeaf(level, q, key, &ids, out);
    }
};

}  // namespace

// The length covers the subtree alone, not this node's own four bytes. subtree must not be the
// same vector as out, which grows before the copy.
int32_t TileTreeBuilder::appendInner(int32_t level, int32_t quadrant,
                                     const std::vector<uint8_t>& subtree,
                                     std::vector<uint8_t>& out) {
    if (!validNode(level, quadrant)) {
        return RouteRecordWriter::kBadValue;
    }
    if (subtree.size() > kMaxSubtree) {
        return RouteRecordWriter::kTooLarge;
    }
    put8(out, nodeByte(level, quadrant, 0));
    const auto length = static_cast<uint32_t>(subtree.size());
    put8(out, length >> 16);
    put16(out, length);
    out.insert(out.end(), subtree.begin(), subtree.end());
    return RouteRecordWriter::kOk;
}

int32_t TileTreeBuilder::appendLeaf(int32_t level, int32_t quadrant, std::vector<uint8_t>& out) {
    if (!validNode(level, quadrant)) {
        return RouteRecordWriter::kBadValue;
    }
    put8(out, nodeByte(level, quadrant, 2));
    return RouteRecordWriter::kOk;
}

// Without ids the node takes 4 bytes. With ids it takes 16, for the two list counts and four range
// values, plus 2 per list entry; three listed ids make 22.
int32_t TileTreeBuilder::appendKeyedLeaf(int32_t level, int32_t quadrant, uint16_t key,
                                         const TileIds* ids, std::vector<uint8_t>& out) {
    if (!validNode(level, quadrant)) {
        return RouteRecordWriter::kBadValue;
    }
    if (ids != nullptr && (ids->listA.size() > 0xffff || ids->listB.size() > 0xffff)) {
        return RouteRecordWriter::kTooLarge;
    }
    put8(out, nodeByte(level, quadrant, 3));
    put16(out, key);
    put8(out, ids != nullptr ? 1 : 0);
    if (ids == nullptr) {
        return RouteRecordWriter::kOk;
    }
    put16(out, static_cast<uint32_t>(ids->listA.size()));
    put16(out, static_cast<uint32_t>(ids->listB.size()));
    for (int16_t v : {ids->a0, ids->a1, ids->a2, ids->a3}) {
        // A start of -1 travels as 0xffff.
        put16(out, static_cast<uint16_t>(v));
    }
    for (const std::vector<uint16_t>* list : {&ids->listA, &ids->listB}) {
        for (uint16_t v : *list) {
            put16(out, v);
        }
    }
    return RouteRecordWriter::kOk;
}

// Replaces the contents of out, unlike the append functions.
int32_t TileTreeBuilder::writePointTable(const std::vector<TileEntry>& tiles,
                                         const std::vector<PointWords>& points,
                                         std::vector<uint8_t>& out) {
    if (tiles.size() > 0xffff || points.size() > 0xffff) {
        return RouteRecordWriter::kTooLarge;
    }
    out.clear();
    put16(out, static_cast<uint32_t>(tiles.size()));
    put16(out, static_cast<uint32_t>(points.size()));
    // An entry carries no point count; as node fills the lists, a tile's points end where the next
    // tile's begin.
    for (const TileEntry& tile : tiles) {
        put16(out, tile.key);
        put16(out, tile.byteOffset);
    }
    // For example, first 0x11223344 and second 0x55667788 travel as 77 88 11 22 33 44 55 66.
    for (const PointWords& p : points) {
        // The words travel as b2 b3 b4 b5 (first) and b6 b7 b0 b1 (second).
        put16(out, p.second & 0xffff);
        put16(out, p.first >> 16);
        put16(out, p.first & 0xffff);
        put16(out, p.second >> 16);
    }
    return RouteRecordWriter::kOk;
}

int32_t TileTreeBuilder::build(const std::array<int32_t, 4>& bounds, const std::vector<Item>& items,
                               const std::vector<Point>& points, int32_t maxLevels,
                               int32_t idsPerTile, Result& out) {
    out = Result{};
    if (maxLevels < 1 || maxLevels > kMaxLevels || idsPerTile < 1 || bounds[0] > bounds[2] ||
        bounds[1] > bounds[3]) {
        return RouteRecordWriter::kBadValue;
    }
    const Box root{bounds[0], bounds[1], bounds[2], bounds[3]};
    std::vector<const Item*> rootItems;
    for (const Item& item : items) {
        if (item.minX > item.maxX || item.minY > item.maxY) {
            return RouteRecordWriter::kBadValue;
        }
        // An item wholly outside the bounds is skipped without an error, whereas a point outside
        // fails the build.
        if (meets(root, item)) {
            rootItems.push_back(&item);
        }
    }
    std::vector<const Point*> held;
    for (const Point& p : points) {
        if (!holds(root, p)) {
            return RouteRecordWriter::kBadValue;
        }
        held.push_back(&p);
    }
    Builder builder;
    builder.maxLevels = maxLevels;
    builder.idsPerTile = static_cast<size_t>(idsPerTile);
    // With no items or points the root becomes a single leaf byte 0x02, with depth 1 and no keyed
    // tiles.
    if (int32_t st = builder.node(root, 0, 0, rootItems, held, out.tree);
        st != RouteRecordWriter::kOk) {
        out = Result{};
        return st;
    }
    out.depth = static_cast<uint8_t>(builder.depth);
    out.keyedTiles = static_cast<int32_t>(builder.tiles.size());
    return writePointTable(builder.tiles, builder.points, out.pointTable);
}

}  // namespace kelvor
