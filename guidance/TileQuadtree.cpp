#include "guidance/TileQuadtree.h"

#include "foundation/MapAreaQuery.h"
#include "foundation/PlaneGeometry.h"
#include "foundation/SpanReader.h"
#include "guidance/PointTileTable.h"
#include "guidance/RouteData.h"
#include "guidance/TileBox.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

namespace kelvor {

namespace {

using Box = TileBox;

// All four sides compared, without a branch per side.
bool meets(const Box& box, const MapAreaQuery& query) {
    return static_cast<bool>(
        static_cast<int>(box.x2 >= query.left()) & static_cast<int>(box.x1 <= query.right()) &
        static_cast<int>(box.y2 >= query.top()) & static_cast<int>(box.y1 <= query.bottom()));
}

// The query's rectangle inside the box and clear of all four of its edges: no other quadrant of
// the box's parent reaches it.
bool holdsClear(const Box& box, const MapAreaQuery& query) {
    return box.x1 < query.left() && query.right() < box.x2 && box.y1 < query.top() &&
           query.bottom() < box.y2;
}

bool inside(int32_t x, int32_t y, const MapAreaQuery& query) {
    return x >= query.left() && x <= query.right() && y >= query.top() && y <= query.bottom();
}

TileQuadtree::TileIds idsOf(int32_t start, int32_t extra, std::span<const uint8_t> list) {
    TileQuadtree::TileIds ids;
    if (start >= 0 && extra >= 0) {
        ids.first = start;
        ids.last = start + extra;
    }
    ids.list = list;
    return ids;
}

}  // namespace

int32_t TileQuadtree::collectTiles(std::span<const uint8_t> tree, int32_t depth,
                                   const std::array<int32_t, 4>& bounds,
                                   const MapAreaQuery& query) {
    Start root{};
    root.end = tree.size();
    return walk(tree, std::clamp(depth, 0, kMaxLevels), bounds, query, root, nullptr);
}

int32_t TileQuadtree::collectRouteTiles(const RouteData& route, const MapAreaQuery& query) {
    Start root{};
    root.end = route.treeBytes().size();
    if (!remembers_) {
        boxesInUse_ = false;
        return walk(route.treeBytes(), std::clamp(route.treeDepth(), 0, kMaxLevels), route.bounds(),
                    query, root, nullptr);
    }
    const bool fromRemembered =
        remembered_.revision == route.revision() && holdsClear(remembered_.start.box, query);
    Start found{};
    const std::span<const uint8_t> tree = route.treeBytes();
    const int32_t levels = std::clamp(route.treeDepth(), 0, kMaxLevels);
    int32_t keys = walk(tree, levels, route.bounds(), query,
                        fromRemembered ? remembered_.start : root, &found);
    // A kept walk is asked about one place query after query, and clips the same segments.
    boxesInUse_ = true;
    if (keys == kLeftStart) {
        keys = walk(tree, levels, route.bounds(), query, root, &found);
    }
    // A start remembered before stays good for its revision: the walk that chose it read all
    // that lies outside it.
    if (found.level > 0) {
        remembered_ = {route.revision(), found};
    }
    return keys;
}

int32_t TileQuadtree::walk(std::span<const uint8_t> tree, int32_t levels,
                           const std::array<int32_t, 4>& bounds, const MapAreaQuery& query,
                           const Start& start, Start* found) {
    keys_.fill(kNoKey);
    keyCount_ = 0;
    resultCount_ = 0;
    auto refuse = [this]() {
        keys_.fill(kNoKey);
        keyCount_ = 0;
        resultCount_ = 0;
        return kMalformed;
    };
    const size_t size = tree.size();
    const size_t stop = std::min(start.end, size);
    // Per level: the position to resume at when a branch ends early (-1: none), the box of the
    // node last read there, and for an inner node that the walk entered, the end of its subtree.
    // The entered subtrees are a stack: levels below `entered` hold the end of theirs, and a
    // node of a level drops that level's entry and every deeper one by lowering `entered`.
    std::array<int64_t, kMaxLevels> resume;
    resume.fill(-1);
    std::array<Box, kMaxLevels> boxes{};
    std::array<int64_t, kMaxLevels> subtreeEnd{};
    int32_t entered = start.level;
    // A walk from a node inside the tree stands in its parent's subtree, and every level above
    // it resumes past the walk's end.
    for (int32_t l = 0; l < start.level && l < kMaxLevels; ++l) {
        resume[static_cast<size_t>(l)] = static_cast<int64_t>(stop);
    }
    if (start.level > 0 && start.level <= kMaxLevels) {
        boxes[static_cast<size_t>(start.level - 1)] = start.parentBox;
        subtreeEnd[static_cast<size_t>(start.level - 1)] = static_cast<int64_t>(start.parentEnd);
    }
    // Per level: how many nodes met the rectangle (two stands for more) and the first of them,
    // from which the start of a later walk is chosen.
    // Per level: the first node that met the rectangle. `chain` holds the levels where a later
    // walk could start: that node was the only one met there, holds the rectangle clear of its
    // edges and holds no node as shallow as itself; a level that fails drops every deeper one,
    // which lies inside it.
    std::array<Start, kMaxLevels> firstMet;
    uint32_t metLevels = 0;
    uint32_t chain = 0;
    const bool wantsIds = query.kind() < kFirstKeyOnlyKind;
    const bool wantsSecondIds = query.kind() == kKindWithSecondIds;

    size_t pos = start.pos;
    while (pos < stop) {
        const uint32_t b = tree[pos];
        if (b == 0 && pos >= 4) {
            // A branch that has not arrived: go on after the innermost enclosing subtree that
            // is still ahead.
            int32_t level = -1;
            for (int32_t l = 0;
                 l < levels && static_cast<int64_t>(pos) < resume[static_cast<size_t>(l)]; ++l) {
                level = l;
            }
            if (level < 0) {
                break;
            }
            pos = static_cast<size_t>(resume[static_cast<size_t>(level)]);
            // The subtree left and every one inside it are behind the walk now.
            entered = std::min(entered, level);
            continue;
        }
        const auto level = static_cast<int32_t>(b >> 4);
        const auto l = static_cast<size_t>(level);
        // A node no deeper than a met node, inside that node's bytes: the tree does not nest
        // there, and a walk that enters that node may leave it anywhere, not just at its end.
        for (uint32_t open = chain >> level << level; open != 0; open &= open - 1) {
            const int32_t m = std::countr_zero(open);
            const Start& holder = firstMet[static_cast<size_t>(m)];
            if (pos > holder.pos && pos < holder.end) {
                chain &= (1u << m) - 1;
                break;
            }
        }
        if (start.level > 0 && level <= start.level && pos != start.pos) {
            return kLeftStart;
        }
        if (level >= levels || level > entered) {
            return refuse();
        }
        // Every node lies inside the subtree that encloses it.
        const size_t limit = level > 0 ? static_cast<size_t>(subtreeEnd[l - 1]) : size;
        SpanReader node(tree.first(limit));
        if (!node.seek(pos + 1)) {
            return refuse();
        }
        const size_t nodePos = pos;
        entered = level;
        boxes[l] = level == 0 ? Box{bounds[0], bounds[1], bounds[2], bounds[3]}
                              : boxes[l - 1].quadrant((b >> 2) & 3);
        resume[l] = -1;
        const bool met = meets(boxes[l], query);
        size_t next = 0;     // where the walk goes on
        size_t nodeEnd = 0;  // past the node's fields and subtree

        if ((b & 2) == 0) {
            // An inner node: the length of its subtree, then the subtree.
            uint32_t length = 0;
            if (!node.readU24Be(length)) {
                return refuse();
            }
            const size_t inner = node.position();
            if (!node.skip(length)) {
                return refuse();
            }
            const size_t end = node.position();
            resume[l] = static_cast<int64_t>(end);
            if (met) {
                subtreeEnd[l] = static_cast<int64_t>(end);
                entered = level + 1;
                next = inner;
            } else {
                next = end;
            }
            nodeEnd = end;
        } else if ((b & 1) == 0) {
            next = nodeEnd = node.position();
        } else {
            // A leaf: its key, a flag byte and, when flagged, its two id sets (two list
            // lengths, two ranges as start and extra count, then the two lists).
            uint16_t key = 0;
            uint8_t flags = 0;
            if (!node.readU16Be(key) || !node.readU8(flags)) {
                return refuse();
            }
            if ((flags & 1) != 0) {
                uint16_t a = 0;
                uint16_t bCount = 0;
                int16_t range[4] = {0, 0, 0, 0};
                if (!node.readU16Be(a) || !node.readU16Be(bCount) || !node.readS16Be(range[0]) ||
                    !node.readS16Be(range[1]) || !node.readS16Be(range[2]) ||
                    !node.readS16Be(range[3])) {
                    return refuse();
                }
                const std::optional<std::span<const uint8_t>> listA = node.read(2 * size_t{a});
                const std::optional<std::span<const uint8_t>> listB = node.read(2 * size_t{bCount});
                if (!listA || !listB) {
                    return refuse();
                }
                if (met) {
                    if (keyCount_ == kMaxKeys) {
                        return keyCount_;
                    }
                    keys_[static_cast<size_t>(keyCount_++)] = key;
                    const TileIds ids[2] = {idsOf(range[0], range[1], *listA),
                                            idsOf(range[2], range[3], *listB)};
                    for (int32_t k = 0; k < 2; ++k) {
                        const bool wanted = k == 0 ? wantsIds : wantsSecondIds;
                        const TileIds& set = ids[k];
                        if (wanted && resultCount_ < kMaxResults &&
                            (set.hasRange() || set.listCount() > 0)) {
                            results_[static_cast<size_t>(resultCount_++)] = set;
                        }
                    }
                }
            } else if (met) {
                if (keyCount_ == kMaxKeys) {
                    return keyCount_;
                }
                keys_[static_cast<size_t>(keyCount_++)] = key;
            }
            next = nodeEnd = node.position();
        }
        if (met && found != nullptr) {
            const uint32_t bit = 1u << level;
            if ((metLevels & bit) != 0) {
                chain &= bit - 1;
            } else {
                metLevels |= bit;
                firstMet[l] = {nodePos, nodeEnd, level, level > 0 ? boxes[l - 1] : Box{},
                               limit,   boxes[l]};
                if (holdsClear(boxes[l], query)) {
                    chain |= bit;
                }
            }
        }
        pos = next;
    }
    if (found != nullptr) {
        // Levels above the start had their one node met: the start's ancestors.
        for (int32_t k = start.level; k < levels && ((chain >> k) & 1) != 0; ++k) {
            *found = firstMet[static_cast<size_t>(k)];
        }
    }
    return keyCount_;
}

int32_t TileQuadtree::querySegments(const RouteData& route, MapAreaQuery& query) {
    query.clearResults();
    if (!query.isValid() || collectRouteTiles(route, query) < 0) {
        return 0;
    }
    if (boxesRevision_ != route.revision()) {
        boxesHeld_ = 0;
        boxesRevision_ = route.revision();
    }
    mergeAndClip(route, query);
    boxesInUse_ = false;
    return query.count();
}

void TileQuadtree::mergeAndClip(const RouteData& route, MapAreaQuery& query) {
    // The tiles' ranges and lists merged into one ascending run of ids, each id once: a range is
    // taken whole when it starts at or before the smallest pending list head, else that head.
    // Ids at or below the last one produced are passed over, so that tiles sharing ids (a road
    // crosses tile borders) still give a sorted result without repeats.
    // Each list is read once, front to back, through one reader of its own; its head is the id
    // read last, -1 once the list is used up.
    std::array<bool, kMaxResults> rangeDone{};
    std::array<SpanReader, kMaxResults> lists;
    std::array<int32_t, kMaxResults> head{};
    auto advance = [&lists, &head](size_t i) {
        uint16_t id = 0;
        head[i] = lists[i].readU16Be(id) ? id : -1;
    };
    for (size_t i = 0; i < static_cast<size_t>(resultCount_); ++i) {
        lists[i] = SpanReader(results_[i].list);
        advance(i);
    }
    int64_t last = -1;
    for (;;) {
        int32_t range = -1;
        int32_t list = -1;
        for (int32_t i = 0; i < resultCount_; ++i) {
            const auto at = static_cast<size_t>(i);
            const TileIds& ids = results_[at];
            if (ids.hasRange() && !rangeDone[at] &&
                (range < 0 || ids.first < results_[static_cast<size_t>(range)].first)) {
                range = i;
            }
            while (head[at] >= 0 && head[at] <= last) {
                advance(at);
            }
            if (head[at] >= 0 && (list < 0 || head[at] < head[static_cast<size_t>(list)])) {
                list = i;
            }
        }
        if (range < 0 && list < 0) {
            return;
        }
        const int32_t listHead = list < 0 ? 0 : head[static_cast<size_t>(list)];
        if (range >= 0 && (list < 0 || results_[static_cast<size_t>(range)].first <= listHead)) {
            const TileIds& ids = results_[static_cast<size_t>(range)];
            rangeDone[static_cast<size_t>(range)] = true;
            for (int64_t id = std::max<int64_t>(ids.first, last + 1); id <= ids.last; ++id) {
                clipSegment(route, static_cast<int32_t>(id), query);
            }
            last = std::max<int64_t>(last, ids.last);
        } else {
            advance(static_cast<size_t>(list));
            clipSegment(route, listHead, query);
            last = listHead;
        }
    }
}

bool TileQuadtree::directionFlagD(const RouteData& route, int32_t id) {
    return route.fillSegment(id, record_) == RouteData::kFound && record_.flagD != 0;
}

TileQuadtree::SegmentBox TileQuadtree::boxOfShape(const RouteData& route, int32_t id) {
    SegmentBox box{id, false, 0, 0, 0, 0};
    if (route.fillShape(id, shape_) != RouteData::kFound || shape_.pointCount < 1) {
        return box;
    }
    const auto xs = shape_.xs.begin();
    const auto ys = shape_.ys.begin();
    const auto [minX, maxX] = std::minmax_element(xs, xs + shape_.pointCount);
    const auto [minY, maxY] = std::minmax_element(ys, ys + shape_.pointCount);
    return {id, true, *minX, *minY, *maxX, *maxY};
}

void TileQuadtree::clipSegment(const RouteData& route, int32_t id, MapAreaQuery& query) {
    if (query.kind() == kKindWithFlagD && !directionFlagD(route, id) &&
        !directionFlagD(route, -id)) {
        return;
    }
    // The segment's box: kept from an earlier query while the walks stay in one place, else
    // from its shape.
    SegmentBox decoded;
    const SegmentBox* box = &decoded;
    bool inShape = false;
    if (boxesInUse_) {
        const size_t slot = static_cast<size_t>(id) % kBoxSlots;
        const uint64_t held = uint64_t{1} << slot;
        box = &segmentBoxes_[slot];
        if ((boxesHeld_ & held) == 0 || box->id != id) {
            boxesHeld_ |= held;
            segmentBoxes_[slot] = boxOfShape(route, id);
            inShape = true;
        }
    } else {
        decoded = boxOfShape(route, id);
        inShape = true;
    }
    if (!box->hasShape || box->maxX < query.left() || box->minX > query.right() ||
        box->maxY < query.top() || box->minY > query.bottom()) {
        return;
    }
    if (!inShape && route.fillShape(id, shape_) != RouteData::kFound) {
        return;
    }
    const int32_t n = shape_.pointCount;
    const auto xs = shape_.xs.begin();
    const auto ys = shape_.ys.begin();
    int32_t flags = 0;
    if (query.level() != kDrawingLevel) {
        const auto cx = static_cast<int32_t>((int64_t{query.left()} + query.right()) >> 1);
        const auto cy = static_cast<int32_t>((int64_t{query.top()} + query.bottom()) >> 1);
        int64_t nearest = squaredDistance(cx, cy, xs[0], ys[0]);
        for (int32_t i = 1; i < n; ++i) {
            nearest = std::min(
                nearest, squaredDistanceToSegment(cx, cy, xs[i - 1], ys[i - 1], xs[i], ys[i]));
        }
        // The flag word is 32 bits; a segment that far from the centre is as far as can be.
        flags =
            static_cast<int32_t>(std::min<int64_t>(nearest, std::numeric_limits<int32_t>::max()));
    } else {
        if (inside(xs[n - 1], ys[n - 1], query)) {
            flags |= kLastPointInside;
        }
        if (inside(xs[0], ys[0], query)) {
            flags |= kFirstPointInside;
        }
        // The class a drawing query gives a segment is its road class: the map view reads the
        // road class from the low bits of the flag word, and the route holds nothing finer.
        const int32_t kind = route.roadClass(id);
        flags |= kind & MapAreaQuery::kKindMask;
        if (kind == 4) {
            flags |= kClassFour;
        } else if (kind == 5 || kind == 6) {
            flags |= kClassFiveOrSix;
        }
    }
    query.appendResult(id, flags);
}

int32_t TileQuadtree::queryPoints(const RouteData& route, MapAreaQuery& query) {
    query.clearResults();
    const PointTileTable& table = route.pointTable();
    if (!query.isValid() || table.empty() || collectRouteTiles(route, query) < 0) {
        return 0;
    }
    for (int32_t k = 0; k < keyCount_; ++k) {
        int32_t start = 0;
        int32_t count = 0;
        if (!table.pointRange(keys_[static_cast<size_t>(k)], start, count)) {
            continue;
        }
        if (query.count() + count > query.resultCapacity()) {
            query.reserveResults(query.count() + count + 16);
        }
        for (int32_t i = 0; i < count; ++i) {
            query.appendResult(start + i, 0);
        }
    }
    return query.count();
}

}  // namespace kelvor
