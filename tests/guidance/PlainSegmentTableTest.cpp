#include "guidance/PlainSegmentTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
#include "tests/guidance/JunctionFixtures.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/guidance/WalkSummary.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

constexpr int32_t kNoSegment = 0x40000000;

// Three legs of 1000 m in segments of at most 400 m: 400, 400, 200 each.
test::ManeuverRoute threeLegs() {
    std::vector<test::Leg> legs(3);
    for (size_t i = 0; i < legs.size(); ++i) {
        legs[i].turn = i == 0 ? 0 : 90;
        legs[i].length = 1000;
        legs[i].name = i % 2 == 0 ? "Oak Street" : "Elm Street";
    }
    return test::maneuverRoute(legs);
}

TEST(PlainSegmentTableTest, HoldsTheSegmentsBeforeEachTurnButNotTheApproachesOrTheEnd) {
    FakeClock clock;
    RouteData route(clock);
    const test::ManeuverRoute r = threeLegs();
    ASSERT_EQ(test::load(route, r.graph, 4), RouteData::kTaken);
    PlainSegmentTable table;
    ASSERT_TRUE(table.build(route, kNoSegment, PlainSegmentTable::kWholeRoute));
    ASSERT_EQ(r.routeIds.size(), 9u);
    for (size_t k = 0; k < r.routeIds.size(); ++k) {
        SCOPED_TRACE(k);
        const int32_t id = r.routeIds[k];
        // The last segment of each leg approaches a turn; the last of all is the route's end.
        const bool plain = k % 3 != 2;
        const PlainSegment* found = table.find(id);
        ASSERT_EQ(found != nullptr, plain);
        EXPECT_EQ(table.find(-id), nullptr);  // driven against the route: no remaining values
        if (found != nullptr) {
            EXPECT_EQ(found->record.travelId, id);
            EXPECT_EQ(found->record.remainingDistance, r.remaining[k]);
            EXPECT_EQ(found->length, r.lengths[k]);
            EXPECT_EQ(found->roadClass, 4);
            EXPECT_TRUE(table.owns(&found->record));
        }
    }
    EXPECT_EQ(table.plainCount(), 6u);
    EXPECT_EQ(table.find(5001), nullptr);  // a side street
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(-32768), nullptr);
    SegmentRecord elsewhere;
    EXPECT_FALSE(table.owns(&elsewhere));
    EXPECT_GT(table.memoryBytes(), 6 * sizeof(PlainSegment));
}

// The plain segments lie in runs along the route: each leg's plain segments one after another,
// each place knowing the length to its run's end.
TEST(PlainSegmentTableTest, LaysThePlainSegmentsOfEachLegOutInOneRun) {
    FakeClock clock;
    RouteData route(clock);
    const test::ManeuverRoute r = threeLegs();
    ASSERT_EQ(test::load(route, r.graph, 4), RouteData::kTaken);
    PlainSegmentTable table;
    ASSERT_TRUE(table.build(route, kNoSegment, PlainSegmentTable::kWholeRoute));
    for (size_t leg = 0; leg < 3; ++leg) {
        SCOPED_TRACE(leg);
        const int32_t first = table.placeOf(r.routeIds[leg * 3]);
        const int32_t second = table.placeOf(r.routeIds[leg * 3 + 1]);
        ASSERT_GE(first, 0);
        EXPECT_EQ(second, first + 1);
        EXPECT_EQ(table.placeOf(r.routeIds[leg * 3 + 2]), -1);
        EXPECT_EQ(table.tail(first).end, first + 2);
        EXPECT_EQ(table.tail(second).end, first + 2);
        EXPECT_EQ(table.tail(first).length, 800);
        EXPECT_EQ(table.tail(second).length, 400);
        EXPECT_EQ(table.records()[second], &table.at(second).record);
        EXPECT_EQ(table.steps()[first].id, r.routeIds[leg * 3]);
    }
    EXPECT_EQ(table.placeOf(5001), -1);
}

// Laid out a step at a time over many slices, the runs come out as they do in one go.
TEST(PlainSegmentTableTest, ABuildInSlicesLaysOutTheRunsOfABuildInOneGo) {
    FakeClock clock;
    RouteData route(clock);
    const test::ManeuverRoute r = test::maneuverRoute(test::tenManeuverLegs(), 90);
    ASSERT_EQ(test::load(route, r.graph, 8), RouteData::kTaken);
    PlainSegmentTable whole;
    ASSERT_TRUE(whole.build(route, kNoSegment, PlainSegmentTable::kWholeRoute));
    PlainSegmentTable sliced;
    int32_t slices = 0;
    while (!sliced.build(route, kNoSegment, 1)) {
        ASSERT_LT(++slices, 1000000);
    }
    ASSERT_GT(whole.plainCount(), 20u);
    ASSERT_EQ(sliced.plainCount(), whole.plainCount());
    for (const int32_t id : r.routeIds) {
        SCOPED_TRACE(id);
        const int32_t place = whole.placeOf(id);
        ASSERT_EQ(sliced.placeOf(id), place);
        if (place < 0) {
            continue;
        }
        const PlainRunTail& a = whole.tail(place);
        const PlainRunTail& b = sliced.tail(place);
        EXPECT_EQ(std::vector<int64_t>({b.length, b.end, b.lowestRoadClass, b.lastLeft, b.lastRight,
                                        b.leftUpTo, b.rightUpTo}),
                  std::vector<int64_t>({a.length, a.end, a.lowestRoadClass, a.lastLeft, a.lastRight,
                                        a.leftUpTo, a.rightUpTo}));
        EXPECT_EQ(sliced.ids()[place], id);
        EXPECT_EQ(sliced.records()[place], &sliced.at(place).record);
    }
}

// Starting afresh frees the records, so a table whose records a walk holds waits for it.
TEST(PlainSegmentTableTest, ATableWhoseRecordsAWalkHoldsIsNotStartedAfresh) {
    FakeClock clock;
    RouteData route(clock);
    RouteData other(clock);
    const test::ManeuverRoute r = threeLegs();
    ASSERT_EQ(test::load(route, r.graph, 4), RouteData::kTaken);
    ASSERT_EQ(test::load(other, r.graph, 4), RouteData::kTaken);
    PlainSegmentTable table;
    ASSERT_TRUE(table.build(route, kNoSegment, PlainSegmentTable::kWholeRoute));
    ObjectSlotPool pool(kNoSegment);
    SegmentLength lengths;
    ManeuverAnalyzer walk(pool, route, 0, lengths);
    walk.setPlainTable(&table);
    int32_t end = 0;
    ASSERT_EQ(walk.analyze(r.routeIds[0], 0, 0x7fffffff, end), ManeuverAnalyzer::kFound);
    EXPECT_EQ(table.holders(), 1);
    EXPECT_FALSE(table.build(other, kNoSegment, PlainSegmentTable::kWholeRoute));
    EXPECT_TRUE(table.isReadyFor(route, kNoSegment));
    // Moved on past its runs, the walk holds none of the table's records.
    ASSERT_TRUE(walk.advance(r.routeIds[2], 0));
    EXPECT_EQ(table.holders(), 0);
    ASSERT_EQ(walk.analyze(r.routeIds[1], 0, 0x7fffffff, end), ManeuverAnalyzer::kFound);
    EXPECT_EQ(table.holders(), 1);
    walk.reset();
    EXPECT_EQ(table.holders(), 0);
    EXPECT_TRUE(table.build(other, kNoSegment, PlainSegmentTable::kWholeRoute));
    EXPECT_TRUE(table.isReadyFor(other, kNoSegment));
}

TEST(PlainSegmentTableTest, ABuildInSlicesAnswersOnlyOnceCompleteAndOnlyForItsRouteData) {
    FakeClock clock;
    RouteData route(clock);
    const test::ManeuverRoute r = threeLegs();
    ASSERT_EQ(test::load(route, r.graph, 4), RouteData::kTaken);
    PlainSegmentTable table;
    int32_t slices = 0;
    while (!table.build(route, kNoSegment, PlainSegmentTable::kRouteSegmentCost)) {
        ++slices;
        EXPECT_FALSE(table.isReadyFor(route, kNoSegment));
        EXPECT_EQ(table.find(r.routeIds[0]), nullptr);
        ASSERT_LT(slices, 100000);
    }
    // The side streets' ids (5001, 5002) make room for many ids that are none.
    EXPECT_GT(slices, 100);
    EXPECT_TRUE(table.isReadyFor(route, kNoSegment));
    EXPECT_NE(table.find(r.routeIds[0]), nullptr);
    EXPECT_FALSE(table.isReadyFor(route, 7));

    // A traffic patch leaves the segments as they are; a route taken over does not.
    route.setTimeStamp(3600);
    EXPECT_TRUE(table.isReadyFor(route, kNoSegment));
    RouteData other(clock);
    ASSERT_EQ(test::load(other, r.graph, 4), RouteData::kTaken);
    EXPECT_FALSE(table.isReadyFor(other, kNoSegment));
    route.copyFrom(other);
    EXPECT_FALSE(table.isReadyFor(route, kNoSegment));
    ASSERT_TRUE(table.build(route, kNoSegment, PlainSegmentTable::kWholeRoute));
    EXPECT_EQ(table.plainCount(), 6u);
    route.clear();
    EXPECT_FALSE(table.isReadyFor(route, kNoSegment));
    ASSERT_TRUE(table.build(route, kNoSegment, PlainSegmentTable::kWholeRoute));
    EXPECT_EQ(table.plainCount(), 0u);
}

// Walks from every segment of varied routes, both ways, at two offsets and two distance limits:
// each finds with the table what it finds looking at every segment.
TEST(PlainSegmentTableTest, WalksReadingTheTableFindWhatWalksLookingAtEverySegmentFind) {
    std::vector<test::Graph> graphs;
    graphs.push_back(test::maneuverRoute(test::tenManeuverLegs(), 90).graph);
    std::vector<test::Leg> mixed = test::tenManeuverLegs();
    for (size_t i = 0; i < mixed.size(); ++i) {
        mixed[i].sideClass = static_cast<int32_t>(i % 5) + 1;
    }
    graphs.push_back(test::maneuverRoute(mixed, 130).graph);
    graphs.push_back(test::maneuverRoute({{0, 900, 4, "Oak Street"},
                                          {90, 20, 4, "Elm Street"},
                                          {90, 900, 4, "Oak Street"},
                                          {-90, 600, 3, "RT 9", 1}},
                                         100)
                         .graph);
    {
        test::JunctionLayout s;  // straight on past side roads, the route ending beyond
        s.approach = {0, 300, 3, 0, "RT 9", 1};
        s.exits = {{0, 300, 3, 0, "RT 9", 1}, {90, 200, 4, 0, ""}, {270, 200, 5, 0, ""}};
        s.routeExit = 0;
        s.onward = {{0, 300, 3, 0, "RT 9", 1}};
        s.endOffset = 50;
        graphs.push_back(test::junction(s));
    }
    {
        test::JunctionLayout s;  // straight on past a side road into the route's last road
        s.approach = {0, 300, 3, 0, "RT 9", 1};
        s.exits = {{0, 300, 3, 0, "RT 9", 1}, {90, 200, 4, 0, ""}};
        s.routeExit = 0;
        s.endOffset = 50;
        graphs.push_back(test::junction(s));
    }
    {
        test::JunctionLayout s;  // a motorway exit onto a ramp, the data stopping beyond
        s.approach = {0, 500, 0, 0, "A1"};
        s.exits = {{0, 200, 0, 0, "A1"}, {15, 200, 3, 5, "Exit Ramp"}};
        s.routeExit = 1;
        s.onward = {{15, 100, 3, 5, "Exit Ramp"}, {30, 300, 1, 0, "B 7"}};
        s.dataStops = true;
        graphs.push_back(test::junction(s));
    }
    {
        // Remaining times that rise and fall, so that the highest speed comes from pairs
        // anywhere in a run or at its ends.
        test::Graph times = test::maneuverRoute(test::tenManeuverLegs(), 70).graph;
        int32_t k = 0;
        for (RouteRecordWriter::Segment& segment : times.segments) {
            if (segment.forward.hasRemaining) {
                segment.forward.remainingTime += (++k * 7919) % 97;
            }
        }
        graphs.push_back(times);
    }
    test::RoundaboutLayout ring;
    ring.arms = {90, 0, 270};
    ring.exitIndex = 1;
    graphs.push_back(test::roundaboutJunction(ring));

    FakeClock clock;
    size_t plain = 0;
    for (size_t g = 0; g < graphs.size(); ++g) {
        SCOPED_TRACE(g);
        RouteData route(clock);
        ASSERT_EQ(test::load(route, graphs[g], 8), RouteData::kTaken);
        ObjectSlotPool pool(kNoSegment);
        SegmentLength lengths;
        PlainSegmentTable table;
        ASSERT_TRUE(table.build(route, kNoSegment, PlainSegmentTable::kWholeRoute));
        if (g == 3) {
            // Straight on past side roads to both sides: the walk passes it.
            const PlainSegment* approach = table.find(1);
            ASSERT_NE(approach, nullptr);
            EXPECT_TRUE(approach->leftSideRoad);
            EXPECT_TRUE(approach->rightSideRoad);
        }
        plain += table.plainCount();
        int32_t found = 0;
        for (const RouteRecordWriter::Segment& segment : graphs[g].segments) {
            for (const int32_t id : {segment.id, -segment.id}) {
                for (const int32_t offset : {0, 30}) {
                    for (const int32_t limit : {0x7fffffff, 150, 450}) {
                        ManeuverAnalyzer looking(pool, route, 0, lengths);
                        ManeuverAnalyzer reading(pool, route, 0, lengths);
                        reading.setPlainTable(&table);
                        int32_t lookingEnd = 0;
                        int32_t readingEnd = 0;
                        const int32_t looked = looking.analyze(id, offset, limit, lookingEnd);
                        const int32_t read = reading.analyze(id, offset, limit, readingEnd);
                        ASSERT_EQ(test::walkSummary(reading, read, readingEnd),
                                  test::walkSummary(looking, looked, lookingEnd))
                            << "from " << id << " at " << offset << " within " << limit;
                        found += looked == ManeuverAnalyzer::kFound ? 1 : 0;
                        if (looked != ManeuverAnalyzer::kFound || offset != 0 ||
                            limit != 0x7fffffff) {
                            continue;
                        }
                        // Moved on along the walk a segment at a time, both find the same.
                        std::vector<int32_t> along;
                        for (const SegmentRecord* record : looking.visitedSegments()) {
                            along.push_back(record->travelId);
                        }
                        for (const int32_t start : along) {
                            const bool lookingMoved = looking.advance(start, 0);
                            ASSERT_EQ(reading.advance(start, 0), lookingMoved) << start;
                            ASSERT_EQ(test::walkSummary(reading, read, readingEnd),
                                      test::walkSummary(looking, looked, lookingEnd))
                                << "from " << id << " moved to " << start;
                        }
                    }
                }
            }
        }
        EXPECT_GT(found, 0);
    }
    EXPECT_GT(plain, 50u);
}

}  // namespace
}  // namespace kelvor
