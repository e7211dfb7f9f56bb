#include "guidance/ManeuverAnalyzer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "guidance/ObjectSlotPool.h"
#include "guidance/PooledSegmentRecord.h"
#include "guidance/PooledSegmentShape.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "tests/guidance/JunctionFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

using test::Graph;
using test::JunctionLayout;
using test::Road;
using test::RoundaboutLayout;
using MA = ManeuverAnalyzer;

// Segment ids travel as 16 bits, so this can never be one.
constexpr int32_t kNoSegment = 0x40000000;
constexpr int32_t kNoLimit = 0x7fffffff;

Road named(int32_t heading, const std::string& name, int32_t roadClass = 4, int32_t roadType = 0,
           int32_t length = 200) {
    Road r;
    r.heading = heading;
    r.name = name;
    r.roadClass = roadClass;
    r.roadType = roadType;
    r.length = length;
    return r;
}

JunctionLayout layout(Road approach, std::vector<Road> exits, int32_t routeExit) {
    JunctionLayout s;
    s.approach = std::move(approach);
    s.exits = std::move(exits);
    s.routeExit = routeExit;
    return s;
}

std::vector<int32_t> idsOf(const std::vector<SegmentRecord*>& records) {
    std::vector<int32_t> ids;
    for (const SegmentRecord* r : records) {
        ids.push_back(r->travelId);
    }
    return ids;
}

class ManeuverAnalyzerTest : public ::testing::Test {
protected:
    // Loads a fresh route.
    void load(const Graph& graph) {
        route.clear();
        ASSERT_EQ(test::load(route, graph, 4), RouteData::kTaken);
    }

    int32_t analyze(MA& analyzer, int32_t startId = 1, int32_t offset = 0,
                    int32_t limit = kNoLimit) {
        int32_t endValue = -77;
        const int32_t result = analyzer.analyze(startId, offset, limit, endValue);
        lastEndValue = endValue;
        return result;
    }

    // With nothing lent, the pool lends its lowest slots in order.
    bool everythingReturned() {
        bool returned = true;
        std::vector<SegmentRecord*> records;
        std::vector<SegmentShape*> shapes;
        for (int32_t i = 0; i < 60; ++i) {
            records.push_back(pool.takeRecord());
            shapes.push_back(pool.takeShape());
            returned = returned && static_cast<PooledSegmentRecord*>(records.back())->slot == i &&
                       static_cast<PooledSegmentShape*>(shapes.back())->slot == i;
        }
        for (SegmentRecord* r : records) {
            pool.giveRecord(r);
        }
        for (SegmentShape* s : shapes) {
            pool.giveShape(s);
        }
        return returned;
    }

    FakeClock clock;
    RouteData route{clock};
    ObjectSlotPool pool{kNoSegment};
    SegmentLength lengths;
    int32_t lastEndValue = 0;
};

struct Expected {
    int32_t kind;
    int32_t side;
    int32_t transition;
    int32_t code;
    int32_t alternateCode;
    int32_t announceLevel;
};

struct FixtureCase {
    std::string name;
    Graph graph;
    Expected expected;
};

struct JunctionCase {
    const char* name;
    JunctionLayout junction;
    Expected expected;
};

std::vector<JunctionCase> junctionCases() {
    const Road stem = named(0, "Stem Road");
    const Road main = named(0, "Main Street");
    std::vector<JunctionCase> cases;
    // Where the road ends at a crossing road, every way turns.
    cases.push_back({"T-junction right",
                     layout(stem, {named(90, "Cross Road"), named(270, "Cross Road")}, 0),
                     {MA::kEveryWayTurns, MA::kRight, MA::kMinorToMinor, 29, 29, MA::kAnnounced}});
    cases.push_back({"T-junction left",
                     layout(stem, {named(90, "Cross Road"), named(270, "Cross Road")}, 1),
                     {MA::kEveryWayTurns, MA::kLeft, MA::kMinorToMinor, 28, 28, MA::kAnnounced}});
    // Off a road that goes on, a turn.
    cases.push_back(
        {"crossroads right",
         layout(main,
                {named(90, "Side Street"), named(0, "Main Street"), named(270, "Side Street")}, 0),
         {MA::kTurn, MA::kRight, MA::kMinorToMinor, 2, 2, MA::kAnnounced}});
    cases.push_back(
        {"crossroads left",
         layout(main,
                {named(90, "Side Street"), named(0, "Main Street"), named(270, "Side Street")}, 2),
         {MA::kTurn, MA::kLeft, MA::kMinorToMinor, 1, 1, MA::kAnnounced}});
    // The road goes on by name: no decision there, the walk ends at the destination beyond it.
    cases.push_back(
        {"crossroads straight on",
         layout(main,
                {named(0, "Main Street"), named(90, "Side Street"), named(270, "Side Street")}, 0),
         {MA::kDestination, MA::kStraight, MA::kMinorToMinor, 23, 23, MA::kAnnounced}});
    // A special junction is always a decision point, but straight on is not announced: the
    // maneuver is undone and the walk goes on to the destination.
    JunctionLayout special = layout(
        main, {named(0, "Main Street"), named(90, "Side Street"), named(270, "Side Street")}, 0);
    special.specialJunction = true;
    cases.push_back({"special junction straight on",
                     special,
                     {MA::kDestination, MA::kStraight, MA::kMinorToMinor, 23, 23, MA::kAnnounced}});
    cases.push_back({"fork left",
                     layout(main, {named(340, "Left Branch"), named(20, "Right Branch")}, 0),
                     {MA::kFork, MA::kLeft, MA::kMinorToMinor, 26, 26, MA::kAnnounced}});
    cases.push_back({"fork right",
                     layout(main, {named(340, "Left Branch"), named(20, "Right Branch")}, 1),
                     {MA::kFork, MA::kRight, MA::kMinorToMinor, 27, 27, MA::kAnnounced}});
    cases.push_back({"fork of unequal roads",
                     layout(main, {named(340, "Left Branch", 3), named(20, "Right Branch", 4)}, 0),
                     {MA::kFork, MA::kLeft, MA::kMinorToMinor, 3, 3, MA::kAnnounced}});
    const Road motorway = named(0, "A1", 0);
    cases.push_back({"motorway exit right",
                     layout(motorway, {named(0, "A1", 0), named(15, "Exit Ramp", 3, 5)}, 1),
                     {MA::kFork, MA::kRight, MA::kMajorToMinor, 25, 25, MA::kAnnounced}});
    cases.push_back({"motorway exit left",
                     layout(motorway, {named(0, "A1", 0), named(345, "Exit Ramp", 3, 5)}, 1),
                     {MA::kFork, MA::kLeft, MA::kMajorToMinor, 24, 24, MA::kAnnounced}});
    // An exit where the motorway ends in another that bends off by 45 (the most a fork's branch
    // may), with a lane off to the side: no road goes on by name, so the exit's side is judged
    // against the other branch of the fork, on either side of the bound.
    cases.push_back(
        {"motorway exit left of a motorway bending right by 45",
         layout(motorway, {named(45, "M2", 0), named(30, "Exit Ramp", 3, 5), named(90, "Lane")}, 1),
         {MA::kFork, MA::kLeft, MA::kMajorToMinor, 24, 24, MA::kAnnounced}});
    cases.push_back(
        {"motorway exit right of a motorway bending left by 45",
         layout(motorway, {named(315, "M2", 0), named(330, "Exit Ramp", 3, 5), named(270, "Lane")},
                1),
         {MA::kFork, MA::kRight, MA::kMajorToMinor, 25, 25, MA::kAnnounced}});
    // A ramp that leads onto another major road keeps the driver on major roads.
    JunctionLayout onward = layout(motorway, {named(0, "A1", 0), named(15, "Exit Ramp", 3, 5)}, 1);
    onward.onward = {named(15, "Exit Ramp", 3, 5, 100), named(30, "B 7", 1, 0, 300)};
    cases.push_back({"motorway exit onto a major road",
                     onward,
                     {MA::kFork, MA::kRight, MA::kMajorToMajor, 4, 4, MA::kAnnounced}});
    cases.push_back({"motorway merge",
                     layout(named(0, "Slip Road", 3, 5), {named(330, "A1", 0, 1)}, 0),
                     {MA::kTurn, MA::kLeft, MA::kMinorToMajor, 1, 1, MA::kAnnounced}});
    cases.push_back({"major road to a minor one",
                     layout(named(0, "B 12", 2), {named(90, "Lane"), named(0, "B 12", 2)}, 0),
                     {MA::kTurn, MA::kRight, MA::kMajorToMinor, 25, 25, MA::kAnnounced}});
    cases.push_back({"minor road onto a major one",
                     layout(stem, {named(270, "A1", 1), named(90, "A1", 1)}, 0),
                     {MA::kEveryWayTurns, MA::kLeft, MA::kMinorToMajor, 28, 28, MA::kAnnounced}});
    // The major road turns off while a lane goes straight on: the road itself is no natural
    // continuation here.
    cases.push_back({"major road turning right off the straight",
                     layout(named(0, "A1", 1), {named(90, "A1", 1), named(0, "Farm Lane")}, 0),
                     {MA::kTurn, MA::kRight, MA::kMajorToMajor, 4, 4, MA::kAnnounced}});
    cases.push_back({"major road turning left off the straight",
                     layout(named(0, "A1", 1), {named(270, "A1", 1), named(0, "Farm Lane")}, 0),
                     {MA::kTurn, MA::kLeft, MA::kMajorToMajor, 3, 3, MA::kAnnounced}});
    // The major road bends and carries on as the straightest way: following it is the natural
    // continuation.
    cases.push_back({"major road bending right",
                     layout(named(0, "A1", 1), {named(65, "A1", 1), named(120, "Farm Lane")}, 0),
                     {MA::kTurn, MA::kRight, MA::kMajorToMajor, 31, 31, MA::kAnnounced}});
    cases.push_back({"major road bending left",
                     layout(named(0, "A1", 1), {named(295, "A1", 1), named(240, "Farm Lane")}, 0),
                     {MA::kTurn, MA::kLeft, MA::kMajorToMajor, 30, 30, MA::kAnnounced}});
    cases.push_back({"dead end",
                     layout(named(0, "Cul-de-sac"), {}, JunctionLayout::kBack),
                     {MA::kTurn, MA::kUTurn, MA::kMinorToMinor, 22, 21, MA::kAnnounced}});
    return cases;
}

std::vector<FixtureCase> fixtureCases() {
    std::vector<FixtureCase> cases;
    for (const JunctionCase& c : junctionCases()) {
        cases.push_back({c.name, test::junction(c.junction), c.expected});
    }
    // Roundabouts: the side is the number of exits passed; the code follows the roundabout
    // angle, 180 minus the turn from the entry to the exit arm.
    struct Exit {
        int32_t side;
        int32_t code;
        int32_t alternateCode;
    };
    const std::vector<int32_t> fourArms{90, 0, 270};
    const Exit fourExits[] = {{1, 10, 14}, {2, 8, 16}, {3, 6, 18}, {4, 12, 20}};
    const std::vector<int32_t> eightArms{135, 90, 45, 0, 315, 270, 225};
    const Exit eightExits[] = {{1, 11, 13}, {2, 10, 14}, {3, 9, 15}, {4, 8, 16},
                               {5, 7, 17},  {6, 6, 18},  {7, 5, 19}, {8, 12, 20}};
    for (int32_t k = 0; k < 4; ++k) {
        RoundaboutLayout r;
        r.arms = fourArms;
        r.exitIndex = k;
        const Exit& e = fourExits[k];
        cases.push_back({"four-arm roundabout, exit " + std::to_string(k + 1),
                         test::roundaboutJunction(r),
                         {MA::kRoundabout, e.side, MA::kMinorToMinor, e.code, e.alternateCode,
                          MA::kAnnounced}});
    }
    for (int32_t k = 0; k < 8; ++k) {
        RoundaboutLayout r;
        r.arms = eightArms;
        r.exitIndex = k;
        r.entryClass = 2;
        const Exit& e = eightExits[k];
        // The last exit leads back onto the major entry road.
        const int32_t transition = k == 7 ? MA::kMajorToMajor : MA::kMajorToMinor;
        cases.push_back(
            {"eight-arm roundabout, exit " + std::to_string(k + 1),
             test::roundaboutJunction(r),
             {MA::kRoundabout, e.side, transition, e.code, e.alternateCode, MA::kAnnounced}});
    }
    return cases;
}

// Each fixture walked from the start of its approach: the maneuver found and its codes. Route
// data yields every code but 0 (straight on is never announced).
TEST_F(ManeuverAnalyzerTest, FixturesAreClassified) {
    std::set<int32_t> codes;
    for (const FixtureCase& c : fixtureCases()) {
        SCOPED_TRACE(c.name);
        load(c.graph);
        MA analyzer(pool, route, 0, lengths);
        ASSERT_EQ(analyze(analyzer), MA::kFound);
        EXPECT_EQ(analyzer.kind(), c.expected.kind);
        EXPECT_EQ(analyzer.side(), c.expected.side);
        EXPECT_EQ(analyzer.transition(), c.expected.transition);
        EXPECT_EQ(analyzer.maneuverCode(false), c.expected.code);
        EXPECT_EQ(analyzer.maneuverCode(true), c.expected.alternateCode);
        EXPECT_EQ(analyzer.announceLevel(), c.expected.announceLevel);
        codes.insert(analyzer.maneuverCode(false));
        codes.insert(analyzer.maneuverCode(true));
        analyzer.reset();
        EXPECT_TRUE(everythingReturned());
    }
    std::set<int32_t> expected;
    for (int32_t code = 1; code <= 31; ++code) {
        expected.insert(code);
    }
    EXPECT_EQ(codes, expected);
}

TEST_F(ManeuverAnalyzerTest, ManeuverHoldsItsSegmentsAndDistances) {
    const Graph g = test::junction(
        layout(named(0, "Stem Road"), {named(90, "Cross Road"), named(270, "Cross Road")}, 0));
    load(g);
    MA analyzer(pool, route, 7, lengths);
    ASSERT_EQ(analyze(analyzer, 1, 30), MA::kFound);
    EXPECT_TRUE(analyzer.isValid());
    EXPECT_EQ(analyzer.contextValue(), 7);
    EXPECT_EQ(idsOf(analyzer.maneuverSegments()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(idsOf(analyzer.visitedSegments()), (std::vector<int32_t>{1, 2}));
    const int32_t approachLength = test::polylineLength(g.segments[0].points);
    const int32_t atApproach = analyzer.maneuverSegments()[0]->remainingDistance;
    EXPECT_EQ(analyzer.startRemaining(), atApproach);
    EXPECT_EQ(analyzer.approachRemaining(), atApproach);
    EXPECT_EQ(analyzer.junctionRemaining(), atApproach - approachLength);
    EXPECT_EQ(analyzer.exitRemaining(), analyzer.maneuverSegments()[1]->remainingDistance);
    EXPECT_EQ(analyzer.junctionAngle(), 90);
    EXPECT_EQ(analyzer.lowestRoadClass(), 4);
    // Remaining distance over remaining time (one tenth of it) plus one, in thousandths.
    EXPECT_EQ(analyzer.highestSpeed(),
              approachLength * 1000 / (atApproach / 10 - analyzer.exitRemaining() / 10 + 1));
    EXPECT_FALSE(analyzer.deadEndUTurn());
    EXPECT_TRUE(analyzer.leavesNaturalRoad());
}

TEST_F(ManeuverAnalyzerTest, DeadEndIsADeadEndUTurn) {
    load(test::junction(layout(named(0, "Cul-de-sac"), {}, JunctionLayout::kBack)));
    MA analyzer(pool, route, 0, lengths);
    ASSERT_EQ(analyze(analyzer), MA::kFound);
    EXPECT_EQ(idsOf(analyzer.maneuverSegments()), (std::vector<int32_t>{1, -1}));
    EXPECT_TRUE(analyzer.deadEndUTurn());
    EXPECT_EQ(analyzer.junctionAngle(), 180);
    EXPECT_FALSE(analyzer.leavesNaturalRoad());

    // A U-turn where another road leaves the junction is no dead end.
    load(test::junction(layout(named(0, "Main Street"), {named(170, "Back Lane")}, 0)));
    MA turn(pool, route, 0, lengths);
    ASSERT_EQ(analyze(turn), MA::kFound);
    EXPECT_EQ(turn.side(), MA::kUTurn);
    EXPECT_FALSE(turn.deadEndUTurn());
}

// A walk that starts on the route's end segment before its end point finds the destination at
// once; past it, the loaded data has nothing more.
TEST_F(ManeuverAnalyzerTest, DestinationOnTheStartSegment) {
    JunctionLayout t =
        layout(named(0, "Stem Road"), {named(90, "Cross Road"), named(270, "Cross Road")}, 0);
    t.endOffset = 50;
    Graph g = test::junction(t);
    g.mode31 = 2;
    load(g);
    MA analyzer(pool, route, 0, lengths);
    ASSERT_EQ(analyze(analyzer, 2, 50), MA::kFound);
    EXPECT_EQ(analyzer.kind(), MA::kDestination);
    EXPECT_EQ(analyzer.side(), MA::kStraight);
    EXPECT_EQ(analyzer.announceLevel(), MA::kAnnounced);
    EXPECT_EQ(analyzer.transition(), MA::kMinorToMinor);
    EXPECT_EQ(analyzer.maneuverCode(false), 23);
    EXPECT_EQ(lastEndValue, 2);
    EXPECT_EQ(idsOf(analyzer.maneuverSegments()), (std::vector<int32_t>{2}));
    const int32_t remaining = analyzer.maneuverSegments()[0]->remainingDistance;
    EXPECT_EQ(analyzer.startRemaining(), remaining);
    EXPECT_EQ(analyzer.sideRoadDistance(), remaining);
    EXPECT_EQ(analyzer.junctionRemaining(), remaining - 50);
    EXPECT_EQ(analyzer.approachRemaining(), remaining - 50);
    EXPECT_EQ(analyzer.exitRemaining(), remaining - 50);

    EXPECT_EQ(analyze(analyzer, 2, 51), MA::kDataEnds);
    EXPECT_FALSE(analyzer.isValid());

    // The end value follows the direction of travel: the route's end driven in reverse.
    load([] {
        Graph dead = test::junction(layout(named(0, "Cul-de-sac"), {}, JunctionLayout::kBack));
        dead.mode31 = 2;
        return dead;
    }());
    ASSERT_EQ(analyze(analyzer, -1), MA::kFound);
    EXPECT_EQ(analyzer.kind(), MA::kDestination);
    EXPECT_EQ(lastEndValue, 0);
}

// A straight line of segments 1..n, each leading on to the next, the last one the route's end.
Graph straightLine(const std::vector<int32_t>& remaining, int32_t shift1 = 0) {
    Graph g;
    g.shift1 = shift1;
    const auto n = static_cast<int32_t>(remaining.size());
    for (int32_t i = 0; i < n; ++i) {
        RouteRecordWriter::Segment s =
            test::segment(i + 1, {{1000 + 100 * i, 1000}, {1100 + 100 * i, 1000}});
        s.names = {test::name("Long Road")};
        test::leadsTo(s.forward, i + 1 < n ? std::vector<int32_t>{i + 2} : std::vector<int32_t>{},
                      i + 1 < n ? 0 : -1, remaining[static_cast<size_t>(i)], 0);
        g.segments.push_back(s);
    }
    g.endIds[0] = static_cast<int16_t>(n);
    return g;
}

struct Ending {
    std::string name;
    Graph graph;
    int32_t startId;
    int32_t limit;
    int32_t result;
};

std::vector<Ending> endings() {
    std::vector<Ending> cases;
    JunctionLayout through =
        layout(named(0, "Main Street"), {named(0, "Main Street"), named(90, "Side Street")}, 0);
    through.dataStops = true;
    cases.push_back({"data stop after a junction passed straight on", test::junction(through), 1,
                     kNoLimit, MA::kDataEnds});
    cases.push_back({"distance limit before any decision",
                     test::junction(layout(named(0, "Stem Road"),
                                           {named(90, "Cross Road"), named(270, "Cross Road")}, 0)),
                     1, 100, MA::kNoManeuver});
    cases.push_back(
        {"unknown start segment", straightLine({300, 200, 100}), 9, kNoLimit, MA::kNoManeuver});
    // Segments 1 -> 2 -> 3 -> 1 around a triangle: no junction asks for a decision.
    Graph triangle;
    const RouteRecordWriter::Point corners[3] = {{1000, 1000}, {1100, 1000}, {1050, 1087}};
    for (int32_t i = 0; i < 3; ++i) {
        RouteRecordWriter::Segment s = test::segment(i + 1, {corners[i], corners[(i + 1) % 3]});
        test::leadsTo(s.forward, {(i + 1) % 3 + 1}, 0, 300 - 100 * i, 30 - 10 * i);
        triangle.segments.push_back(s);
    }
    cases.push_back({"cyclic route", triangle, 1, kNoLimit, MA::kNoManeuver});
    // A ring whose segments only ever lead on round it.
    RoundaboutLayout r;
    r.arms = {90, 0, 270};
    Graph ring = test::roundaboutJunction(r);
    for (RouteRecordWriter::Segment& s : ring.segments) {
        if (s.id >= 100) {
            s.forward.nextIndex = 0;
            s.forward.hasRemaining = true;
            s.forward.remainingDistance = 100;
        }
    }
    cases.push_back({"roundabout without a way out", ring, 1, kNoLimit, MA::kNoManeuver});
    // Lengths that sum past the int32 range: the covered distance saturates.
    const int32_t big = 65535 << 15;
    cases.push_back({"lengths past the int32 range", straightLine({big, 0, big, 0, big}, 15), 1,
                     kNoLimit, MA::kFound});
    return cases;
}

TEST_F(ManeuverAnalyzerTest, WalksEnd) {
    for (const Ending& c : endings()) {
        SCOPED_TRACE(c.name);
        load(c.graph);
        MA analyzer(pool, route, 0, lengths);
        EXPECT_EQ(analyze(analyzer, c.startId, 0, c.limit), c.result);
        if (c.result != MA::kFound) {
            EXPECT_FALSE(analyzer.isValid());
            EXPECT_EQ(analyzer.kind(), -1);
            EXPECT_TRUE(analyzer.maneuverSegments().empty());
            EXPECT_TRUE(analyzer.visitedSegments().empty());
        }
        analyzer.reset();
        EXPECT_TRUE(everythingReturned());
    }
}

// The route turns back (a U-turn) beside a side street that is a route of its own, at a heading.
Graph uTurnBeside(int32_t heading) {
    Graph g = test::junction(
        layout(named(0, "Main Street"), {named(heading, "Side Street")}, JunctionLayout::kBack));
    RouteRecordWriter::Segment& side = g.segments[1];
    side.forward.successors = {{-2, true, true}};
    test::leadsTo(side.forward, {}, 0, 600, 60);
    side.reverse.successors = {{-1, true, true}};
    test::leadsTo(side.reverse, {}, 0, 400, 40);
    return g;
}

Graph throughLink(int32_t linkHeading, int32_t exitHeading) {
    Road link;
    link.heading = linkHeading;
    link.length = 50;
    link.roadType = 6;
    JunctionLayout s =
        layout(named(0, "Main Street"), {link, named(360 - exitHeading, "Other Road")}, 0);
    s.onward = {named(exitHeading, "Exit Road")};
    return test::junction(s);
}

struct Bound {
    std::string name;
    Graph graph;
    int32_t kind;
    int32_t side;  // -1: not checked
    std::vector<int32_t> segments;
};

std::vector<Bound> bounds() {
    std::vector<Bound> cases;
    // A single road on: a decision only for a U-turn, 170..190, where every way turns.
    for (const auto& [heading, decision] :
         {std::pair{169, false}, {170, true}, {190, true}, {191, false}}) {
        cases.push_back(
            {"U-turn at " + std::to_string(heading),
             test::junction(layout(named(0, "Main Street"), {named(heading, "Back Lane")}, 0)),
             decision ? MA::kEveryWayTurns : MA::kDestination,
             decision ? MA::kUTurn : MA::kStraight,
             decision ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{2}});
    }
    // A U-turn beside a road that goes on within 20 of straight is not reported: the walk
    // takes that road and meets the turn back at its end.
    for (const auto& [heading, followed] :
         {std::pair{20, true}, {21, false}, {339, false}, {340, true}}) {
        cases.push_back({"U-turn beside a road at " + std::to_string(heading), uTurnBeside(heading),
                         MA::kTurn, MA::kUTurn,
                         followed ? std::vector<int32_t>{2, -2} : std::vector<int32_t>{1, -1}});
    }
    // A junction-internal link counts as part of the junction unless it turns off by 70..290;
    // the junction's other roads turn off too.
    for (const auto& [heading, exit, inside] :
         {std::tuple{69, 90, true}, {70, 90, false}, {290, 270, false}, {291, 270, true}}) {
        cases.push_back({"link at " + std::to_string(heading), throughLink(heading, exit),
                         MA::kEveryWayTurns, -1,
                         inside ? std::vector<int32_t>{1, 2, 20} : std::vector<int32_t>{1, 2}});
    }
    // Two branches within 45 of each other make a fork.
    for (const auto& [heading, fork] :
         {std::pair{45, true}, {46, false}, {314, false}, {315, true}}) {
        cases.push_back(
            {"branch at " + std::to_string(heading),
             test::junction(layout(named(0, "Main Street"),
                                   {named(heading, "Branch A"), named(0, "Branch B")}, 0)),
             fork ? MA::kFork : MA::kTurn,
             -1,
             {1, 2}});
    }
    return cases;
}

TEST_F(ManeuverAnalyzerTest, AngleBounds) {
    for (const Bound& c : bounds()) {
        SCOPED_TRACE(c.name);
        load(c.graph);
        MA analyzer(pool, route, 0, lengths);
        ASSERT_EQ(analyze(analyzer), MA::kFound);
        EXPECT_EQ(analyzer.kind(), c.kind);
        if (c.side >= 0) {
            EXPECT_EQ(analyzer.side(), c.side);
        }
        EXPECT_EQ(idsOf(analyzer.maneuverSegments()), c.segments);
    }
}

// Segment 1 runs north to a crossing with a side street east (5) and, when asked, west (6); 2 goes
// on north to a junction where the route turns onto 3 (east, unless told otherwise) or 4 (west).
// Remaining distances: 600 at 1, 400 at 2, 200 at the turn's exit.
Graph sideStreetsThenTurn(bool westSideStreet, bool turnRight, int32_t rightHeading = 90,
                          int32_t leftHeading = 270) {
    using test::road;
    Graph g;
    const RouteRecordWriter::Point start{20000, 19600};
    RouteRecordWriter::Segment first = test::segment(1, road(start, 0, 200));
    const RouteRecordWriter::Point crossing = first.points.back();
    RouteRecordWriter::Segment second = test::segment(2, road(crossing, 0, 200));
    const RouteRecordWriter::Point junction = second.points.back();
    first.names = second.names = {test::name("Main Street")};
    RouteRecordWriter::Segment east = test::segment(5, road(crossing, 90, 200));
    RouteRecordWriter::Segment west = test::segment(6, road(crossing, 270, 200));
    east.names = west.names = {test::name("Side Street")};
    RouteRecordWriter::Segment right = test::segment(3, road(junction, rightHeading, 200));
    RouteRecordWriter::Segment left = test::segment(4, road(junction, leftHeading, 200));
    right.names = left.names = {test::name("Cross Road")};
    first.forward.successors = {{2, true, true}, {5, true, true}};
    if (westSideStreet) {
        first.forward.successors.push_back({6, true, true});
    }
    test::leadsTo(first.forward, {}, 0, 600, 60);
    second.forward.successors = {{3, true, true}, {4, true, true}};
    test::leadsTo(second.forward, {}, turnRight ? 0 : 1, 400, 40);
    test::leadsTo((turnRight ? right : left).forward, {}, -1, 200, 20);
    g.segments = {first, second, right, left, east, west};
    g.endIds[0] = static_cast<int16_t>(turnRight ? 3 : 4);
    return g;
}

// The side-road distance of a turn is where a road last left on its side before it.
TEST_F(ManeuverAnalyzerTest, SideRoadDistanceOfATurn) {
    struct Case {
        bool westSideStreet;
        bool turnRight;
        int32_t side;
        int32_t sideRoadDistance;
    };
    const Case cases[] = {
        {false, true, MA::kRight, 400},  // the east side street, at the crossing
        {false, false, MA::kLeft, 600},  // nothing left before: the start
        {true, false, MA::kLeft, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.westSideStreet << " " << c.turnRight);
        // The turn leaves a road that goes on.
        Graph g = sideStreetsThenTurn(c.westSideStreet, c.turnRight);
        RouteRecordWriter::Segment on =
            test::segment(7, test::road(g.segments[1].points.back(), 0, 200));
        on.names = {test::name("Main Street")};
        g.segments[1].forward.successors.push_back({7, true, true});
        g.segments.push_back(on);
        load(g);
        MA analyzer(pool, route, 0, lengths);
        ASSERT_EQ(analyze(analyzer), MA::kFound);
        EXPECT_EQ(analyzer.side(), c.side);
        EXPECT_EQ(idsOf(analyzer.maneuverSegments()),
                  (std::vector<int32_t>{2, c.turnRight ? 3 : 4}));
        EXPECT_EQ(analyzer.startRemaining(), 600);
        EXPECT_EQ(analyzer.sideRoadDistance(), c.sideRoadDistance);
    }
}

// Remaining times that rise by one between two segments leave no divisor: that pair gives no
// speed, and the others still do.
TEST_F(ManeuverAnalyzerTest, HighestSpeedSkipsPairsWithoutATimeDifference) {
    Graph g = sideStreetsThenTurn(false, true);
    g.segments[0].forward.remainingTime = 40;
    g.segments[1].forward.remainingTime = 41;
    load(g);
    MA analyzer(pool, route, 0, lengths);
    ASSERT_EQ(analyze(analyzer), MA::kFound);
    EXPECT_EQ(idsOf(analyzer.visitedSegments()), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(analyzer.highestSpeed(), (400 - 200) * 1000 / (41 - 20 + 1));
}

// The continuation judged at a junction passed straight on says nothing of the next junction:
// there the branches are equal, so the fork is of equal branches.
TEST_F(ManeuverAnalyzerTest, ForkTypeIsJudgedAtItsOwnJunction) {
    load(sideStreetsThenTurn(false, true, 65, 30));
    MA analyzer(pool, route, 0, lengths);
    ASSERT_EQ(analyze(analyzer), MA::kFound);
    EXPECT_EQ(idsOf(analyzer.maneuverSegments()), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(analyzer.kind(), MA::kFork);
    EXPECT_EQ(analyzer.forkType(), MA::kEqualBranches);
    EXPECT_EQ(analyzer.forkBranches(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(analyzer.forkAngle(), 35);
    EXPECT_EQ(analyzer.maneuverCode(false), 27);
}

// The approach heads north into the junction; B runs 10 m east and, when it carries its name on,
// continues into C.
Graph shortExit(int32_t followHeading, bool sameName) {
    Graph g;
    const RouteRecordWriter::Point c = test::kJunctionCentre;
    RouteRecordWriter::Segment approach = test::segment(1, {{c.x, c.y - 100}, c});
    approach.names = {test::name("Main Street")};
    test::leadsTo(approach.forward, {2}, 0, 500, 50);
    RouteRecordWriter::Segment b = test::segment(2, {c, {c.x + 10, c.y}});
    b.names = {test::name("Short Street")};
    test::leadsTo(b.forward, {3}, 0, 400, 40);
    b.forward.successors[0].flag2 = true;
    const RouteRecordWriter::Point end{c.x + 10, c.y + (followHeading == 0 ? 50 : -50)};
    RouteRecordWriter::Segment following = test::segment(3, {{c.x + 10, c.y}, end});
    following.names = {test::name(sameName ? "Short Street" : "Other Street")};
    test::leadsTo(following.forward, {}, -1, 390, 39);
    g.segments = {approach, b, following};
    g.endIds[0] = 3;
    return g;
}

TEST_F(ManeuverAnalyzerTest, TurnAngleSamplesFarAndNear) {
    struct Case {
        int32_t followHeading;
        bool sameName;
        bool preferNear;
        bool nearAllowed;
        int32_t coded;
    };
    // The far sample (20 m) runs past B's 10 m into the road that carries B's name on; the near
    // one (5 m) stays on B, heading east (90).
    const Case cases[] = {
        {180, true, false, false, 169 - 1000},  // far: to 10 m east, 50 m south
        {180, false, false, false, 90 - 1000},  // no road carries the name on: B's far end
        {0, true, false, false, 90 + 1000},     // far 11 is near straight, near 90 turns more
        {0, true, true, false, 11 - 1000},      // near preferred but not allowed
        {0, true, true, true, 90 + 1000},      {0, true, false, true, 90 + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.followHeading << " " << c.sameName << " "
                                        << c.preferNear << " " << c.nearAllowed);
        load(shortExit(c.followHeading, c.sameName));
        MA analyzer(pool, route, 0, lengths);
        EXPECT_EQ(analyzer.turnAngle(1, 2, MA::kArriveLeave, nullptr, nullptr, c.preferNear,
                                     c.nearAllowed),
                  c.coded);
        EXPECT_EQ(analyzer.searchDepth(), 0);
    }
    MA analyzer(pool, route, 0, lengths);
    EXPECT_EQ(analyzer.turnAngle(1, 99, MA::kArriveLeave, nullptr, nullptr, false, false),
              180 - 1000);
    EXPECT_EQ(analyzer.angle(1, 99), 180);
    EXPECT_EQ(MA::decodeAngle(1090), 90);
    EXPECT_EQ(MA::decodeAngle(-831), 169);
    EXPECT_TRUE(MA::tookNearSample(1000));
    EXPECT_FALSE(MA::tookNearSample(-1000));
    EXPECT_TRUE(everythingReturned());
}

TEST(ManeuverCodeTest, CodeTable) {
    struct Case {
        int32_t kind, side, transition, forkType;
        bool naturalIsRouteNext;
        int32_t code, alternateCode;
    };
    const Case cases[] = {
        {MA::kDestination, MA::kStraight, 1, 0, false, 23, 23},
        {MA::kTurn, MA::kUTurn, 4, 0, true, 22, 21},  // the U-turn row comes before the transitions
        {MA::kTurn, MA::kLeft, 2, 0, false, 1, 1},
        {MA::kTurn, MA::kStraight, 1, 0, false, 2, 2},
        {MA::kTurn, MA::kRight, 3, 0, false, 25, 25},
        {MA::kTurn, MA::kLeft, 4, 0, true, 30, 30},
        {MA::kTurn, MA::kRight, 4, 0, false, 4, 4},
        {MA::kTurn, MA::kStraight, -1, 0, false, 0, 0},
        {MA::kTurn, MA::kRight, -1, 0, false, -1, -1},
        {MA::kEveryWayTurns, MA::kLeft, 1, 0, false, 28, 28},
        {MA::kEveryWayTurns, MA::kRight, 2, 0, false, 29, 29},
        {MA::kEveryWayTurns, MA::kUTurn, 2, 0, false, 29,
         29},  // the transitions win over the U-turn
        {MA::kEveryWayTurns, MA::kLeft, 3, 0, false, 24, 24},
        {MA::kEveryWayTurns, MA::kRight, 4, 0, true, 31, 31},
        {MA::kEveryWayTurns, MA::kLeft, 4, 0, false, 3, 3},
        {MA::kEveryWayTurns, MA::kUTurn, 0, 0, false, 22, 21},
        {MA::kEveryWayTurns, MA::kStraight, 0, 0, false, 0, 0},
        {MA::kEveryWayTurns, MA::kLeft, 0, 0, false, -1, -1},
        {MA::kFork, MA::kLeft, 3, 1, false, 24, 24},
        {MA::kFork, MA::kRight, 1, 1, false, 27, 27},
        {MA::kFork, MA::kLeft, 2, 2, false, 3, 3},
        {MA::kFork, MA::kRight, 2, 0, false, -1, -1},  // no fork type
        {MA::kFork, MA::kStraight, 2, 0, false, 0, 0},
        {MA::kFork, MA::kRight, 4, 2, true, 31, 31},
        {0, MA::kStraight, 1, 0, false, 0, 0},
        {0, MA::kLeft, 1, 0, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " side " << c.side << " transition " << c.transition);
        EXPECT_EQ(MA::maneuverCodeFor(c.kind, c.side, c.transition, c.forkType,
                                      c.naturalIsRouteNext, 180, false),
                  c.code);
        EXPECT_EQ(MA::maneuverCodeFor(c.kind, c.side, c.transition, c.forkType,
                                      c.naturalIsRouteNext, 180, true),
                  c.alternateCode);
    }
}

TEST(ManeuverCodeTest, RoundaboutBands) {
    const std::pair<int32_t, std::pair<int32_t, int32_t>> cases[] = {
        {1, {11, 13}},   {22, {11, 13}},  {67, {11, 13}}, {68, {10, 14}},  {112, {10, 14}},
        {113, {9, 15}},  {157, {9, 15}},  {158, {8, 16}}, {202, {8, 16}},  {203, {7, 17}},
        {248, {6, 18}},  {293, {5, 19}},  {337, {5, 19}}, {338, {12, 20}}, {360, {12, 20}},
        {-30, {-1, -1}}, {383, {-1, -1}},
    };
    for (const auto& [angle, codes] : cases) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(MA::roundaboutCode(angle, false), codes.first);
        EXPECT_EQ(MA::roundaboutCode(angle, true), codes.second);
        EXPECT_EQ(MA::maneuverCodeFor(MA::kRoundabout, 3, 1, 0, false, angle, true), codes.second);
    }
}

TEST(ManeuverCodeTest, MergedTransitions) {
    // The road class before the junction from the first maneuver, after it from the second.
    const int32_t table[][3] = {{1, 1, 1}, {1, 2, 2}, {2, 3, 1}, {2, 4, 2}, {3, 1, 3}, {3, 2, 4},
                                {4, 3, 3}, {4, 4, 4}, {0, 2, 1}, {5, 4, 1}, {3, 0, 1}, {4, -1, 1}};
    for (const auto& row : table) {
        EXPECT_EQ(MA::mergedTransition(row[0], row[1]), row[2]) << row[0] << " then " << row[1];
    }
}

TEST_F(ManeuverAnalyzerTest, MergeFoldsTheFollowingManeuverIn) {
    load(test::junction(layout(
        named(0, "Stem Road", 4),
        {named(90, "Cross Road", 2), named(0, "Stem Road", 4), named(270, "Cross Road", 2)}, 2)));
    MA first(pool, route, 0, lengths);
    auto second = std::make_unique<MA>(pool, route, 0, lengths);
    ASSERT_EQ(analyze(first), MA::kFound);
    ASSERT_EQ(analyze(*second), MA::kFound);
    ASSERT_EQ(first.transition(), MA::kMinorToMajor);
    auto third = std::make_unique<MA>(pool, route, 0, lengths);
    MA* thirdAddress = third.get();
    second->setNext(std::move(third));

    first.mergeFollowing(*second);
    EXPECT_EQ(first.side(), MA::kUTurn);
    EXPECT_EQ(first.transition(),
              MA::kMinorToMajor);  // minor before the first, major after the second
    EXPECT_EQ(idsOf(first.maneuverSegments()), (std::vector<int32_t>{1, 4, 1, 4}));
    EXPECT_EQ(idsOf(first.visitedSegments()), (std::vector<int32_t>{1, 4, 1, 4}));
    EXPECT_EQ(first.sideRoadDistance(), first.startRemaining());
    EXPECT_EQ(first.announceLevel(), MA::kAnnounced);
    EXPECT_EQ(first.maneuverCode(false), 22);
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(first.next(), thirdAddress);
    EXPECT_EQ(second->next(), nullptr);
    EXPECT_TRUE(second->maneuverSegments().empty());
    EXPECT_TRUE(second->visitedSegments().empty());

    second.reset();
    first.releaseChain();
    EXPECT_EQ(first.next(), nullptr);
    EXPECT_TRUE(everythingReturned());
}

}  // namespace
}  // namespace kelvor
