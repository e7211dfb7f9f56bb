#include "guidance/TileQuadtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/MapAreaQuery.h"
#include "foundation/PlaneGeometry.h"
#include "guidance/RouteData.h"
#include "guidance/RouteTracker.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"
#include "tools/routecodec/TileTreeBuilder.h"

namespace kelvor {
namespace {

using test::Bytes;
using test::Graph;
using test::segment;
using W = RouteRecordWriter;
using T = TileTreeBuilder;

constexpr int32_t kGrid = 12;
constexpr int32_t kStep = 100;
constexpr int32_t kBase = 5000;
constexpr int32_t kFirstSecondary = 1000;

// A street grid: wiggled horizontal and vertical primary segments between the crossings, and
// secondary diagonals in every third cell. Flag D marks the forward direction of every third
// primary segment and the reverse direction of every fifth. Points of interest are scattered
// over the area.
Graph gridRoute(int32_t tileLevels = 6, int32_t idsPerTile = 6) {
    Graph g;
    g.firstSecondaryId = kFirstSecondary;
    int32_t id = 1;
    int32_t secondary = kFirstSecondary;
    for (int32_t j = 0; j < kGrid; ++j) {
        for (int32_t i = 0; i < kGrid; ++i) {
            const int32_t x = kBase + i * kStep;
            const int32_t y = kBase + j * kStep;
            if (i + 1 < kGrid) {
                g.segments.push_back(
                    segment(id, {{x, y}, {x + 50, y + 3}, {x + kStep, y}}, id % 8));
                ++id;
            }
            if (j + 1 < kGrid) {
                g.segments.push_back(
                    segment(id, {{x, y}, {x - 2, y + 60}, {x, y + kStep}}, id % 8));
                ++id;
            }
            if (i + 1 < kGrid && j + 1 < kGrid && (i + j) % 3 == 0) {
                g.segments.push_back(segment(secondary++, {{x, y}, {x + kStep, y + kStep}}, 2));
            }
        }
    }
    for (RouteRecordWriter::Segment& s : g.segments) {
        if (s.id < kFirstSecondary) {
            s.forward.flagD = s.id % 3 == 0;
            s.reverse.flagD = s.id % 5 == 0;
        }
    }
    uint32_t seed = 12345;
    for (int32_t k = 0; k < 200; ++k) {
        seed = seed * 1103515245u + 12345u;
        const auto px = static_cast<int32_t>((seed >> 8) % ((kGrid - 1) * kStep + 1));
        seed = seed * 1103515245u + 12345u;
        const auto py = static_cast<int32_t>((seed >> 8) % ((kGrid - 1) * kStep + 1));
        g.tilePoints.push_back({kBase + px, kBase + py});
    }
    g.tileLevels = tileLevels;
    g.idsPerTile = idsPerTile;
    return g;
}

struct Rect {
    int32_t left, top, right, bottom;
};

bool boxMeets(const RouteRecordWriter::Segment& s, const Rect& r) {
    int32_t minX = s.points[0].x, maxX = minX, minY = s.points[0].y, maxY = minY;
    for (const RouteRecordWriter::Point& p : s.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return maxX >= r.left && minX <= r.right && maxY >= r.top && minY <= r.bottom;
}

// What a query of the kind must find, by looking at every segment.
std::vector<int32_t> bruteForce(const Graph& g, int32_t kind, const Rect& r) {
    std::vector<int32_t> ids;
    for (const RouteRecordWriter::Segment& s : g.segments) {
        const bool secondary = s.id >= g.firstSecondaryId;
        if (secondary && kind != 2) {
            continue;
        }
        if (kind == 3 && !s.forward.flagD && !s.reverse.flagD) {
            continue;
        }
        if (boxMeets(s, r)) {
            ids.push_back(s.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<int32_t> resultIds(const MapAreaQuery& q) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < q.count(); ++i) {
        ids.push_back(q.idAt(i));
    }
    return ids;
}

class TileQuadtreeTest : public ::testing::Test {
protected:
    // Loads the graph with its tree, and its point table when it has one.
    void load(const Graph& g, int32_t segmentsPerBlock = 2) {
        route.clear();
        ASSERT_EQ(test::load(route, g, segmentsPerBlock), RouteData::kTaken);
        W writer(g);
        if (!writer.pointTable().empty()) {
            ASSERT_EQ(route.receiveRecord(RouteData::kPointTable, writer.pointTable()),
                      RouteData::kTaken);
        }
    }

    MapAreaQuery& ask(int32_t kind, int32_t level, const Rect& r) {
        query->setRect(r.left, r.top, r.right, r.bottom);
        query->setKind(kind, level);
        return *query;
    }

    FakeClock clock;
    RouteData route{clock};
    std::unique_ptr<MapAreaQuery> query = route.createAreaQuery();
    TileQuadtree tree;
};

TEST_F(TileQuadtreeTest, SegmentQueriesFindWhatAScanOfEverySegmentFinds) {
    const Graph g = gridRoute();
    load(g);
    uint32_t seed = 7;
    int32_t compared = 0;
    for (int32_t n = 0; n < 300; ++n) {
        seed = seed * 1103515245u + 12345u;
        const auto size = static_cast<int32_t>(10 + (seed >> 8) % 400);
        seed = seed * 1103515245u + 12345u;
        const auto left = static_cast<int32_t>(kBase - 100 + (seed >> 8) % (kGrid * kStep + 100));
        seed = seed * 1103515245u + 12345u;
        const auto top = static_cast<int32_t>(kBase - 100 + (seed >> 8) % (kGrid * kStep + 100));
        const Rect r{left, top, left + size, top + size / 2 + 5};
        for (int32_t kind : {1, 2, 3}) {
            MapAreaQuery& q = ask(kind, 0, r);
            const int32_t keys =
                tree.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(), q);
            ASSERT_GE(keys, 0);
            const int32_t found = route.querySegments(&q);
            ASSERT_EQ(found, q.count());
            const std::vector<int32_t> ids = resultIds(q);
            ASSERT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) ==
                        ids.end())
                << "ids ascend without repeats";
            const std::vector<int32_t> expected = bruteForce(g, kind, r);
            if (keys < TileQuadtree::kMaxKeys && tree.resultCount() < TileQuadtree::kMaxResults) {
                ASSERT_EQ(ids, expected)
                    << "kind " << kind << " rect " << r.left << "," << r.top << " size " << size;
                ++compared;
            } else {
                ASSERT_TRUE(
                    std::includes(expected.begin(), expected.end(), ids.begin(), ids.end()));
            }
        }
    }
    // The rectangles are small enough that most of them stay under the caps.
    EXPECT_GT(compared, 600);
}

TEST_F(TileQuadtreeTest, TheWalkStopsAtThirtyKeysAndThirtyResults) {
    Graph full = gridRoute(8, 2);
    const std::vector<RouteRecordWriter::Point> points = full.tilePoints;
    // Tiles of segments only; in the second graph each tile holds primary segments.
    full.tilePoints.clear();
    Graph primaries = full;
    std::erase_if(primaries.segments,
                  [](const RouteRecordWriter::Segment& s) { return s.id >= kFirstSecondary; });
    const Rect all{kBase, kBase, kBase + kGrid * kStep, kBase + kGrid * kStep};
    struct Case {
        const Graph* graph;
        int32_t kind;
        int32_t results;
    };
    // Kind 2 takes both id sets of a tile, so its results run out before the keys; other kinds
    // below 10 take the first set, and kinds from 10 none.
    for (const Case& c : {Case{&full, 2, 30}, Case{&primaries, 1, 30}, Case{&full, 11, 0}}) {
        load(*c.graph);
        MapAreaQuery& q = ask(c.kind, 0, all);
        EXPECT_EQ(tree.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(), q), 30)
            << c.kind;
        EXPECT_EQ(tree.resultCount(), c.results) << c.kind;
        std::set<int32_t> keys;
        for (int32_t i = 0; i < tree.keyCount(); ++i) {
            keys.insert(tree.keyAt(i));
        }
        EXPECT_EQ(keys.size(), 30u) << "each tile once";
        EXPECT_EQ(tree.keyAt(30), TileQuadtree::kNoKey);
        // Capped, the segments are a part of those in the rectangle.
        const int32_t segments = route.querySegments(&ask(c.kind, 0, all));
        if (c.results > 0) {
            EXPECT_GT(segments, 0);
            EXPECT_LT(segments, static_cast<int32_t>(bruteForce(*c.graph, c.kind, all).size()));
        }
    }
    // The points are those of thirty tiles.
    full.tilePoints = points;
    load(full);
    const int32_t found = route.queryPoints(&ask(11, 0, all));
    EXPECT_GT(found, 0);
    EXPECT_LT(found, static_cast<int32_t>(points.size()));
}

TEST_F(TileQuadtreeTest, PointQueriesHoldEveryPointInTheRectangleOnce) {
    const Graph g = gridRoute();
    load(g);
    ASSERT_EQ(route.pointTable().pointCount(), 200);
    uint32_t seed = 99;
    for (int32_t n = 0; n < 100; ++n) {
        seed = seed * 1103515245u + 12345u;
        const auto size = static_cast<int32_t>(10 + (seed >> 8) % 300);
        seed = seed * 1103515245u + 12345u;
        const auto left = static_cast<int32_t>(kBase + (seed >> 8) % (kGrid * kStep));
        const Rect r{left, left - 300, left + size, left - 300 + size};
        MapAreaQuery& q = ask(11, 0, r);
        const int32_t keys =
            tree.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(), q);
        const int32_t found = route.queryPoints(&q);
        ASSERT_EQ(found, q.count());
        std::set<int32_t> indexes;
        for (int32_t i = 0; i < found; ++i) {
            ASSERT_EQ(q.flagsAt(i), 0);
            ASSERT_TRUE(indexes.insert(q.idAt(i)).second) << "point " << q.idAt(i) << " twice";
        }
        if (keys >= TileQuadtree::kMaxKeys) {
            continue;
        }
        for (int32_t k = 0; k < 200; ++k) {
            TilePoint p;
            ASSERT_EQ(route.pointAt(k, p), 1);
            const bool inside = p.first >= r.left && p.first <= r.right && p.second >= r.top &&
                                p.second <= r.bottom;
            if (inside) {
                EXPECT_TRUE(indexes.count(k)) << "point " << k << " in the rectangle";
            }
        }
    }
    // A rectangle over the whole area of a tree with few tiles holds every point.
    load(gridRoute(2, 6));
    EXPECT_EQ(route.queryPoints(&ask(11, 0, {0, 0, 100000, 100000})), 200);
}

TEST_F(TileQuadtreeTest, FlagWordsGiveTheDistanceOrHowToDraw) {
    Graph g;
    g.segments = {segment(1, {{100, 100}, {200, 100}}, 4), segment(2, {{150, 150}, {150, 250}}, 5),
                  segment(3, {{120, 90}, {120, 110}, {60, 110}}, 6),
                  segment(4, {{300, 300}, {310, 300}}, 2)};
    g.tileLevels = 3;
    g.idsPerTile = 1;
    load(g);
    // Squared distances from the centre (135, 125).
    MapAreaQuery& near = ask(1, 0, {110, 90, 160, 160});
    ASSERT_EQ(route.querySegments(&near), 3);
    EXPECT_EQ(resultIds(near), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(near.flagsAt(0), 25 * 25);
    EXPECT_EQ(near.flagsAt(1), 15 * 15 + 25 * 25);
    EXPECT_EQ(near.flagsAt(2), 15 * 15 + 15 * 15);

    MapAreaQuery& draw = ask(2, 1, {90, 90, 160, 260});
    ASSERT_EQ(route.querySegments(&draw), 3);
    struct Expect {
        int32_t id;
        int32_t flags;
    };
    for (const Expect& e :
         {Expect{1, 32 + 4 + 64}, Expect{2, 16 + 32 + 5 + 128}, Expect{3, 32 + 6 + 128}}) {
        const int32_t i = draw.findId(e.id);
        ASSERT_GE(i, 0) << e.id;
        EXPECT_EQ(draw.flagsAt(i), e.flags) << e.id;
    }
}

TEST_F(TileQuadtreeTest, KindThreeKeepsSegmentsWithFlagDInEitherDirection) {
    Graph g;
    g.firstSecondaryId = 10;
    g.segments = {segment(1, {{100, 100}, {110, 100}}), segment(2, {{100, 110}, {110, 110}}),
                  segment(3, {{100, 120}, {110, 120}}), segment(10, {{100, 130}, {110, 130}})};
    g.segments[0].forward.flagD = true;
    g.segments[1].reverse.flagD = true;
    g.segments[3].forward.successors = {{1}};
    // One tile lists every id in its first set, the secondary one as well.
    T::TileIds ids;
    ids.a0 = 1;
    ids.a1 = 2;
    ids.listA = {10};
    ASSERT_EQ(T::appendKeyedLeaf(0, 0, 0, &ids, g.treeBytes), W::kOk);
    g.treeDepth = 1;
    load(g);
    EXPECT_EQ(route.querySegments(&ask(1, 0, {0, 0, 1000, 1000})), 4);
    MapAreaQuery& q = ask(3, 0, {0, 0, 1000, 1000});
    EXPECT_EQ(route.querySegments(&q), 2);
    EXPECT_EQ(resultIds(q), (std::vector<int32_t>{1, 2}));
}

TEST_F(TileQuadtreeTest, TilesSharingIdsGiveEachIdOnceInOrder) {
    Graph g;
    for (int32_t id = 1; id <= 14; ++id) {
        g.segments.push_back(segment(id, {{100 + id, 100}, {100 + id, 110}}));
    }
    // Two tiles over the same ids: ranges 5..9 and 7..11, lists {2, 12} and {3, 12, 14}.
    T::TileIds first;
    first.a0 = 5;
    first.a1 = 4;
    first.listA = {2, 12};
    T::TileIds second;
    second.a0 = 7;
    second.a1 = 4;
    second.listA = {3, 12, 14};
    Bytes children;
    ASSERT_EQ(T::appendKeyedLeaf(1, 0, 1, &first, children), W::kOk);
    ASSERT_EQ(T::appendKeyedLeaf(1, 1, 2, &second, children), W::kOk);
    ASSERT_EQ(T::appendInner(0, 0, children, g.treeBytes), W::kOk);
    g.treeDepth = 2;
    load(g);
    MapAreaQuery& q = ask(1, 0, {0, 0, 1000, 1000});
    route.querySegments(&q);
    EXPECT_EQ(resultIds(q), (std::vector<int32_t>{2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14}));
}

// A small hand-made tree over bounds (0, 0)-(1000, 1000): a root with four quadrants, the
// second an inner node of its own.
Graph handTree(Bytes tree, uint8_t depth) {
    Graph g;
    g.segments = {segment(1, {{0, 0}, {1, 1}}), segment(2, {{999, 999}, {1000, 1000}})};
    g.treeBytes = std::move(tree);
    g.treeDepth = depth;
    return g;
}

Bytes keyed(int32_t level, int32_t q, uint16_t key, int16_t first) {
    T::TileIds ids;
    ids.a0 = first;
    Bytes out;
    EXPECT_EQ(T::appendKeyedLeaf(level, q, key, &ids, out), W::kOk);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes inner(int32_t level, int32_t q, const Bytes& subtree) {
    Bytes out;
    EXPECT_EQ(T::appendInner(level, q, subtree, out), W::kOk);
    return out;
}

TEST_F(TileQuadtreeTest, ABranchThatHasNotArrivedIsPassedOver) {
    // Quadrant 1's subtree is zeros (its bytes have not come yet): the walk goes on with the
    // quadrants after it.
    const Bytes missing(inner(2, 0, keyed(3, 0, 9, 2)).size() + 1, 0);
    load(handTree(inner(0, 0,
                        join({keyed(1, 0, 1, 1), inner(1, 1, missing), keyed(1, 2, 3, 2),
                              keyed(1, 3, 4, 1)})),
                  4));
    MapAreaQuery& q = ask(1, 0, {0, 0, 1000, 1000});
    EXPECT_EQ(tree.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(), q), 3);
    EXPECT_EQ(tree.keyAt(0), 1);
    EXPECT_EQ(tree.keyAt(1), 3);
    EXPECT_EQ(tree.keyAt(2), 4);
    EXPECT_EQ(route.querySegments(&q), 2);
    // Only the quadrant below and left of the centre meets a small rectangle there.
    EXPECT_EQ(tree.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(),
                                ask(1, 0, {10, 10, 20, 20})),
              1);
    EXPECT_EQ(tree.keyAt(0), 3);
}

TEST_F(TileQuadtreeTest, CorruptedTreesAreRefused) {
    const Bytes leaf = keyed(1, 0, 1, 1);
    Bytes cutLeaf = leaf;
    cutLeaf.resize(leaf.size() - 1);
    Bytes overlongList = keyed(1, 0, 1, 1);
    overlongList[5] = 0x7f;  // A far more than the leaf holds
    Bytes rootPastEnd = inner(0, 0, leaf);
    rootPastEnd[3] = static_cast<uint8_t>(rootPastEnd[3] + 1);
    const Bytes sound = inner(0, 0, join({inner(1, 0, keyed(2, 0, 1, 1)), keyed(1, 1, 2, 1)}));
    Bytes childPastParent = sound;
    childPastParent[6] =
        static_cast<uint8_t>(childPastParent[6] + 1);  // the child's length runs past the root's
    struct Case {
        const char* what;
        Bytes tree;
        uint8_t depth;
    };
    const Case cases[] = {
        {"leaf cut short", inner(0, 0, cutLeaf), 2},
        {"ids past the tree", inner(0, 0, overlongList), 2},
        {"root longer than the tree", rootPastEnd, 2},
        {"child longer than its parent", childPastParent, 3},
        {"level skipped", inner(0, 0, keyed(2, 0, 1, 1)), 3},
        {"deeper than the route says", inner(0, 0, leaf), 1},
        {"inner node without its length", Bytes{0x00, 0x00, 0x00, 0x02, 0x10, 0x00}, 2},
        {"key cut short", inner(0, 0, Bytes{0x13, 0x00}), 2},
    };
    for (const Case& c : cases) {
        load(handTree(c.tree, c.depth));
        MapAreaQuery& q = ask(2, 0, {0, 0, 1000, 1000});
        EXPECT_EQ(tree.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(), q),
                  TileQuadtree::kMalformed)
            << c.what;
        EXPECT_EQ(tree.keyCount(), 0) << c.what;
        EXPECT_EQ(route.querySegments(&q), 0) << c.what;
    }
    // Unbroken, the tree is walked.
    load(handTree(sound, 3));
    EXPECT_EQ(tree.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(),
                                ask(2, 0, {0, 0, 1000, 1000})),
              2);
    EXPECT_EQ(route.querySegments(&ask(2, 0, {0, 0, 1000, 1000})), 1);
}

// Long narrow routes of 100 m segments as the writers lay them (ten levels, eight ids a tile):
// from every point on the route, the tracker's search box finds the segment under it.
TEST_F(TileQuadtreeTest, EveryPointAlongALongRouteFindsItsSegment) {
    struct Shape {
        const char* name;
        int32_t dx, dy;     // one segment's step
        int32_t turnEvery;  // segments before the step turns across (0: never)
    };
    const Shape shapes[] = {
        {"straight", 100, 0, 0}, {"diagonal", 71, 71, 0}, {"zigzag", 71, 71, 20}};
    for (const Shape& shape : shapes) {
        for (const int32_t km : {50, 200, 500}) {
            Graph g;
            g.tileLevels = 10;
            RouteRecordWriter::Point at{kBase, kBase + 400000};
            int32_t dy = shape.dy;
            for (int32_t id = 1; id <= km * 10; ++id) {
                if (shape.turnEvery > 0 && id % shape.turnEvery == 0) {
                    dy = -dy;
                }
                const RouteRecordWriter::Point next{at.x + shape.dx, at.y + dy};
                g.segments.push_back(segment(id, {at, next}));
                at = next;
            }
            ASSERT_NO_FATAL_FAILURE(load(g, 500));
            for (const RouteRecordWriter::Segment& s : g.segments) {
                const int32_t x = (s.points[0].x + s.points[1].x) / 2;
                const int32_t y = (s.points[0].y + s.points[1].y) / 2;
                const int32_t half = RouteTracker::kSeedHalfBoxM;
                MapAreaQuery& q = ask(1, 0, {x - half, y - half, x + half, y + half});
                route.querySegments(&q);
                ASSERT_GE(q.findId(s.id), 0) << shape.name << " " << km << " km, segment " << s.id;
            }
        }
    }
}

// A kept tile walk asks each query as the tracker does, fix after fix; every answer must be
// that of a walk from the root.
class KeptWalk {
public:
    explicit KeptWalk(const RouteData& route) : route_(route) {}

    // Both query kinds over the rectangle; the first difference fails the test.
    void expectSameAsFresh(MapAreaQuery& q, int32_t kind, const Rect& r) {
        q.setRect(r.left, r.top, r.right, r.bottom);
        q.setKind(kind, kind == 2 ? 1 : 0);
        const std::string where = "kind " + std::to_string(kind) + " rect " +
                                  std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                                  std::to_string(r.right) + "," + std::to_string(r.bottom);
        for (const bool points : {false, true}) {
            const int32_t kept =
                points ? walk_.queryPoints(route_, q) : walk_.querySegments(route_, q);
            const Answer fromKept = answerOf(q, kept, walk_);
            TileQuadtree fresh;
            const int32_t again =
                points ? fresh.queryPoints(route_, q) : fresh.querySegments(route_, q);
            const Answer fromRoot = answerOf(q, again, fresh);
            ASSERT_EQ(fromKept.count, fromRoot.count) << (points ? "points " : "") << where;
            ASSERT_EQ(fromKept.ids, fromRoot.ids) << (points ? "points " : "") << where;
            ASSERT_EQ(fromKept.flags, fromRoot.flags) << (points ? "points " : "") << where;
            if (!points) {
                // A point query of a route without points walks nothing.
                ASSERT_EQ(fromKept.keys, fromRoot.keys) << where;
                ASSERT_EQ(fromKept.results, fromRoot.results) << where;
            }
        }
    }

private:
    struct Answer {
        int32_t count = 0;
        std::vector<int32_t> ids, flags, keys;
        int32_t results = 0;
    };

    static Answer answerOf(const MapAreaQuery& q, int32_t count, const TileQuadtree& walk) {
        Answer a;
        a.count = count;
        for (int32_t i = 0; i < q.count(); ++i) {
            a.ids.push_back(q.idAt(i));
            a.flags.push_back(q.flagsAt(i));
        }
        for (int32_t i = 0; i < walk.keyCount(); ++i) {
            a.keys.push_back(walk.keyAt(i));
        }
        a.results = walk.resultCount();
        return a;
    }

    const RouteData& route_;
    TileQuadtree walk_;
};

TEST_F(TileQuadtreeTest, AKeptWalkAnswersAsAWalkFromTheRoot) {
    // Rectangles of many sizes drifting in small steps over deep trees (so that most start
    // inside the last one's tiles), and now and then a jump elsewhere.
    struct Tree {
        Graph graph;
        int32_t width, height;
    };
    Graph longRoute;
    longRoute.tileLevels = 10;
    for (int32_t id = 1; id <= 2000; ++id) {
        const int32_t x = kBase + id * 100;
        longRoute.segments.push_back(segment(id, {{x, kBase + id % 7}, {x + 100, kBase}}));
    }
    const Tree trees[] = {{gridRoute(8, 2), kGrid * kStep, kGrid * kStep},
                          {longRoute, 200000, 200}};
    for (const Tree& t : trees) {
        load(t.graph, 500);
        KeptWalk walk(route);
        uint32_t seed = 3;
        auto next = [&seed](int32_t below) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(below));
        };
        int32_t x = kBase;
        int32_t y = kBase;
        for (int32_t n = 0; n < 300; ++n) {
            if (next(20) == 0) {
                x = kBase - 50 + next(t.width + 100);
                y = kBase - 50 + next(t.height + 100);
            } else {
                x += next(41) - 20;
                y += next(41) - 20;
            }
            const int32_t half = 1 + next(n % 3 == 0 ? 300 : 80);
            ASSERT_NO_FATAL_FAILURE(walk.expectSameAsFresh(
                *query, 1 + n % 3, {x - half, y - half / 2, x + half, y + half}));
        }
    }
}

TEST_F(TileQuadtreeTest, AKeptWalkStartsAtATileOnlyWhereNothingElseMeetsTheRectangle) {
    // Each tree has a tile that alone holds the first rectangle clear of its edges, except for
    // the case named; the second rectangle lies inside that tile as well.
    struct Case {
        const char* what;
        Bytes tree;
        Rect first, second;
    };
    const Rect inQuadrant2{10, 10, 20, 20};
    Bytes thirtyOneKeys;
    for (uint16_t key = 1; key <= 31; ++key) {
        thirtyOneKeys = join({thirtyOneKeys, keyed(2, 0, key, 1)});
    }
    const Case cases[] = {
        {"a second tile of the same quadrant",
         inner(0, 0, join({keyed(1, 2, 1, 1), keyed(1, 2, 2, 2)})), inQuadrant2, inQuadrant2},
        {"a second root after the first", join({inner(0, 0, keyed(1, 2, 1, 1)), keyed(0, 0, 2, 2)}),
         inQuadrant2, inQuadrant2},
        {"a deeper tile of the same quadrant past the first",
         inner(0, 0, join({inner(1, 2, keyed(2, 0, 1, 1)), inner(1, 2, keyed(2, 0, 2, 2))})),
         {10, 300, 20, 310},
         {10, 300, 20, 310}},
        {"a second tile of the same quadrant past a first walk stopped at thirty keys",
         inner(0, 0,
               join({inner(1, 2, join({thirtyOneKeys, keyed(2, 3, 50, 2)})),
                     inner(1, 2, keyed(2, 3, 99, 2))})),
         {10, 300, 20, 310},
         {300, 10, 310, 20}},
        {"the second rectangle on the middle line",
         inner(0, 0, join({keyed(1, 2, 1, 1), keyed(1, 3, 2, 2)})),
         inQuadrant2,
         {10, 10, 500, 20}},
        {"the second rectangle past the tile's corner",
         inner(0, 0, join({keyed(1, 2, 1, 1), keyed(1, 0, 2, 2)})),
         inQuadrant2,
         {10, 10, 20, 500}},
    };
    for (const Case& c : cases) {
        load(handTree(c.tree, 3));
        KeptWalk walk(route);
        ASSERT_NO_FATAL_FAILURE(walk.expectSameAsFresh(*query, 1, c.first)) << c.what;
        ASSERT_NO_FATAL_FAILURE(walk.expectSameAsFresh(*query, 1, c.second)) << c.what;
        TileQuadtree fresh;
        EXPECT_EQ(fresh.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(),
                                     ask(1, 0, c.second)),
                  2)
            << c.what << ": both tiles";
    }
}

TEST_F(TileQuadtreeTest, AKeptWalkGoesBackToTheRootWhereTheTreeDoesNotNest) {
    // Quadrant 2 of the root holds quadrant 1 and then, inside its bytes, a node of its own
    // level. The first rectangle lies in quadrant 2 outside quadrant 1, the second inside
    // quadrant 1's tile of key 7: a walk from the root that enters quadrant 1 leaves quadrant 2
    // by another way than the first walk did.
    const Rect outsideQuadrant1{10, 10, 20, 20};
    const Rect inKey7{300, 300, 310, 310};
    const Bytes key7 = keyed(3, 2, 7, 1);
    // The first walk meets the node of level 1 inside quadrant 2 and goes on at the root's end;
    // the second comes back to quadrant 2's end and meets the tile of key 9 after it.
    const Bytes sideways = inner(0, 0,
                                 join({inner(1, 2,
                                             join({inner(2, 1, join({key7, Bytes{0x22, 0x00}})),
                                                   keyed(1, 3, 8, 2), Bytes{0x00}})),
                                       keyed(1, 2, 9, 2)}));
    // Only the second walk meets the node of level 1 inside quadrant 1 (its length runs to a
    // byte 0xff inside the tile after quadrant 2, which no walk reads as a node); from there a
    // walk from the root reads that byte as a node too deep for the tree.
    const Bytes after = keyed(1, 3, 20, 2);
    const auto ff =
        static_cast<uint8_t>(std::find(after.begin(), after.end(), 0xff) - after.begin());
    const Bytes intoTheNextTile = inner(
        0, 0, join({inner(1, 2, inner(2, 1, join({key7, Bytes{0x1c, 0x00, 0x00, ff}}))), after}));
    for (const Bytes* tree : {&sideways, &intoTheNextTile}) {
        load(handTree(*tree, 4));
        KeptWalk walk(route);
        ASSERT_NO_FATAL_FAILURE(walk.expectSameAsFresh(*query, 1, outsideQuadrant1));
        ASSERT_NO_FATAL_FAILURE(walk.expectSameAsFresh(*query, 1, inKey7));
    }
    TileQuadtree fresh;
    load(handTree(sideways, 4));
    EXPECT_EQ(
        fresh.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(), ask(1, 0, inKey7)),
        2);
    load(handTree(intoTheNextTile, 4));
    EXPECT_EQ(
        fresh.collectTiles(route.treeBytes(), route.treeDepth(), route.bounds(), ask(1, 0, inKey7)),
        TileQuadtree::kMalformed);
}

TEST_F(TileQuadtreeTest, AKeptWalkFollowsTheRouteDataAsItChanges) {
    // The same walk over another route in the same route data, and over a route as its header
    // and blocks arrive: each answer is that of the data as it stands. The rectangles cross a
    // street of the first route near a street of the second, which lies a little aside.
    Graph other = gridRoute(8, 2);
    for (RouteRecordWriter::Segment& s : other.segments) {
        for (RouteRecordWriter::Point& p : s.points) {
            p.x += 37;
            p.y += 11;
        }
    }
    std::vector<Rect> rects;
    for (int32_t x = kBase + 360; x < kBase + 460; x += 7) {
        rects.push_back({x, kBase + 420, x + 30, kBase + 440});
    }
    KeptWalk walk(route);
    auto expectSameEverywhere = [&]() {
        for (const Rect& r : rects) {
            ASSERT_NO_FATAL_FAILURE(walk.expectSameAsFresh(*query, 1, r));
        }
    };
    for (const Graph& g : {gridRoute(8, 2), other, gridRoute(8, 2)}) {
        load(g);
        ASSERT_NO_FATAL_FAILURE(expectSameEverywhere());
    }
    const Graph g = gridRoute(8, 2);
    RouteRecordWriter writer(g);
    std::vector<Bytes> blocks;
    ASSERT_EQ(writer.dataBlocks(20, blocks), RouteRecordWriter::kOk);
    ASSERT_GT(blocks.size(), 3u);
    route.clear();
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
    ASSERT_NO_FATAL_FAILURE(expectSameEverywhere());
    for (const Bytes& block : blocks) {
        ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, block), RouteData::kTaken);
        ASSERT_NO_FATAL_FAILURE(expectSameEverywhere());
    }
}

TEST_F(TileQuadtreeTest, QueriesWithoutAnAnswer) {
    EXPECT_EQ(route.querySegments(nullptr), 0);
    EXPECT_EQ(route.queryPoints(nullptr), 0);
    // No route.
    EXPECT_EQ(route.querySegments(&ask(1, 0, {0, 0, 10, 10})), 0);
    load(gridRoute());
    // Not valid: kind 0, or a rectangle turned inside out.
    EXPECT_EQ(route.querySegments(&ask(0, 0, {0, 0, 100000, 100000})), 0);
    EXPECT_EQ(route.querySegments(&ask(1, 0, {kBase + 500, kBase, kBase, kBase + 500})), 0);
    // Outside the route's area.
    EXPECT_EQ(route.querySegments(&ask(2, 0, {0, 0, 100, 100})), 0);
    // After clear, nothing.
    route.clear();
    EXPECT_EQ(route.queryPoints(&ask(11, 0, {0, 0, 100000, 100000})), 0);
    EXPECT_EQ(route.querySegments(&ask(2, 0, {0, 0, 100000, 100000})), 0);
}

}  // namespace
}  // namespace kelvor
