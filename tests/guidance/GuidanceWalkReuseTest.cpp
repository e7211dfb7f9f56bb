// The guidance engine reuses its last walk to the next maneuver while the vehicle moves along the
// stretch before it, and reads the segments a walk passes straight through from a table of the
// route's plain segments. Engines over the same route data, with them and without, must give the
// same maneuver lists at every position of a drive.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "guidance/GuidanceEngine.h"
#include "guidance/ManeuverList.h"
#include "guidance/PlainSegmentTable.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/JunctionFixtures.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

using Position = std::pair<int32_t, int32_t>;  // segment id, metres into it

// Everything a maneuver list tells its users, as one text.
std::string describe(const ManeuverList& list, const std::vector<int32_t>& pictureSegments) {
    std::ostringstream out;
    out << "maneuvers " << list.maneuverCount << " at " << list.maneuverPosition << " margin "
        << list.exitMargin << " limit " << list.lastPieceLimit << " pieces";
    for (const int32_t id : list.pieceIds) {
        out << ' ' << id;
    }
    out << " picture";
    for (const int32_t id : pictureSegments) {
        out << ' ' << id;
    }
    out << '\n';
    for (int32_t i = 0; i < list.used; ++i) {
        const ManeuverRecord& e = list.entry(i);
        out << e.entryKind << " from " << e.validFrom << " to " << e.validTo << " trigger "
            << e.triggerAt << " lead " << e.leadTime << '/' << e.leadBase << " class "
            << e.voiceClass << " text '" << test::narrow(e.text) << "' clips";
        for (const int32_t clip : e.clips) {
            out << ' ' << clip;
        }
        out << " symbol " << e.symbol << " exits " << int{e.exitCount} << " sign " << e.signValue
            << '/' << e.signKind << " priority " << e.priority << " heading " << e.points.heading
            << " centre " << e.points.centreX << ',' << e.points.centreY << " back "
            << e.points.backSegmentId << " pieces";
        for (const PicturePiece& p : e.points.pieces) {
            out << ' ' << p.segmentId << ':' << p.role << ':' << p.fromOffset << ':' << p.toOffset
                << ':' << p.startMarkerOffset << ':' << p.startMarkerKind << ':'
                << p.endMarkerOffset << ':' << p.endMarkerKind << ':' << p.routeEndOffset;
        }
        out << '\n';
    }
    return out.str();
}

// One engine and the lists it hands from one computation to the next.
struct Driver {
    Driver(test::TestContext& context, const RouteData& route, bool reuse, bool table)
        : engine(context, projection, String("enus")) {
        engine.setRouteData(&route);
        engine.setWalkReuse(reuse);
        engine.setPlainTable(table);
        lists[0].reset();
        lists[1].reset();
    }

    // With carry, the last result is the previous list of the next computation, as in a drive;
    // without, every computation starts from an empty one.
    std::string at(const Position& position, bool carry) {
        const RoutePiece piece{RoutePiece::kOnSegment, position.first, position.second};
        ManeuverList& previous = lists[current];
        ManeuverList& next = lists[1 - current];
        next.reset();
        if (!carry) {
            previous.reset();
        }
        const int32_t status =
            engine.compute(piece, previous, next, true, true, GuidanceEngine::kAllEntries);
        if (status != GuidanceEngine::kDone) {
            return "status " + std::to_string(status);
        }
        current = 1 - current;
        return describe(next, engine.pictureSegments());
    }

    ProjectionHelper projection;
    GuidanceEngine engine;
    ManeuverList lists[2];
    int current = 0;
};

class GuidanceWalkReuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        sounds = test::englishPack();
        if (!sounds) {
            GTEST_SKIP() << "no English sound pack under " << KELVOR_RUNTIME_ROOT;
        }
        context = std::make_unique<test::TestContext>(*sounds);
    }

    // Drives the positions with reuse, and with reuse and the table (the engine's way), and
    // compares the lists position by position with those of an engine that walks afresh and
    // looks at every segment.
    void expectSameDrive(const test::Graph& graph, const std::vector<Position>& positions) {
        RouteData route(clock);
        ASSERT_EQ(test::load(route, graph, 8), RouteData::kTaken);
        for (const bool carry : {false, true}) {
            Driver fresh(*context, route, false, false);
            Driver reusing(*context, route, true, false);
            Driver both(*context, route, true, true);
            int32_t done = 0;
            for (const Position& p : positions) {
                const std::string expected = fresh.at(p, carry);
                const std::string where = "segment " + std::to_string(p.first) + " at " +
                                          std::to_string(p.second) + (carry ? " carried" : "");
                ASSERT_EQ(reusing.at(p, carry), expected) << where << " reusing";
                ASSERT_EQ(both.at(p, carry), expected) << where << " reusing, with the table";
                done += expected.rfind("status", 0) == 0 ? 0 : 1;
            }
            // The drive must have produced lists, not only failures, to compare anything.
            EXPECT_GT(done, 0);
        }
    }

    FakeClock clock;
    std::unique_ptr<SoundTable> sounds;
    std::unique_ptr<test::TestContext> context;
};

// Every `step` metres along the route's segments, then the same again backwards, then forwards
// in jumps of several segments: the reuse must notice each way of leaving its stretch.
std::vector<Position> driveAlong(const std::vector<int32_t>& ids,
                                 const std::vector<int32_t>& lengths, int32_t step) {
    std::vector<Position> out;
    for (size_t k = 0; k < ids.size(); ++k) {
        for (int32_t offset = 0; offset < lengths[k]; offset += step) {
            out.emplace_back(ids[k], offset);
        }
    }
    const size_t forward = out.size();
    for (size_t i = forward; i-- > 0;) {
        out.push_back(out[i]);
    }
    for (size_t i = 0; i < forward; i += 7) {
        out.push_back(out[i]);
    }
    return out;
}

TEST_F(GuidanceWalkReuseTest, GeneratedDrivesGiveTheSameListsWithAndWithoutReuse) {
    std::vector<test::Leg> mixed;
    const char* names[] = {"Oak Street", "RT 9", "A1", "HWY 101", "Elm Street", "95"};
    const int32_t classes[] = {5, 3, 0, 3, 4, 5};
    for (int32_t i = 0; i < 9; ++i) {
        test::Leg leg;
        leg.turn = i == 0 ? 0 : (i % 3 == 0 ? -90 : 90);
        leg.length = 150 + (i % 4) * 700;
        leg.roadClass = classes[i % 6];
        leg.name = names[i % 6];
        leg.nameKind = leg.roadClass < 4 ? 1 : 0;
        leg.recordedName = i % 2 == 0;
        mixed.push_back(leg);
    }
    // Short segments, so that the stretch before a maneuver spans many of them; close turns the
    // same way, which the chain folds into U-turns.
    struct Case {
        std::vector<test::Leg> legs;
        int32_t maxSegment;
    };
    std::vector<test::Leg> uTurns = {{0, 900, 4, "Oak Street"},
                                     {90, 20, 4, "Elm Street"},
                                     {90, 900, 4, "Oak Street"},
                                     {-90, 600, 3, "RT 9", 1}};
    const std::vector<Case> cases = {
        {test::tenManeuverLegs(), 400}, {test::tenManeuverLegs(), 90}, {mixed, 120}, {uTurns, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSegment);
        const test::ManeuverRoute r = test::maneuverRoute(c.legs, c.maxSegment);
        expectSameDrive(r.graph, driveAlong(r.routeIds, r.lengths, 30));
    }
}

TEST_F(GuidanceWalkReuseTest, ARouteTakenOverUnderWayGivesTheSameLists) {
    // The route data takes over another route while the engines guide, as an alternative route
    // is taken: the table no longer answers for it and is built again a slice per computation,
    // the walks looking at every segment meanwhile, and reading the new table once it is done.
    std::vector<test::Leg> longer = test::tenManeuverLegs();
    longer[0].length = 3000;
    const test::ManeuverRoute before = test::maneuverRoute(test::tenManeuverLegs(), 90);
    const test::ManeuverRoute after = test::maneuverRoute(longer, 150);
    RouteData route(clock);
    RouteData alternative(clock);
    ASSERT_EQ(test::load(route, before.graph, 8), RouteData::kTaken);
    ASSERT_EQ(test::load(alternative, after.graph, 8), RouteData::kTaken);
    Driver fresh(*context, route, false, false);
    Driver both(*context, route, true, true);
    for (const Position& p : driveAlong(before.routeIds, before.lengths, 300)) {
        ASSERT_EQ(both.at(p, true), fresh.at(p, true)) << p.first << " at " << p.second;
    }
    // The kept walk holds records of the table when the route changes.
    const Position start{before.routeIds[0], 0};
    ASSERT_EQ(both.at(start, false), fresh.at(start, false));
    route.copyFrom(alternative);
    // Not carried, so that every position is computed and the build goes on at each.
    for (const Position& p : driveAlong(after.routeIds, after.lengths, 30)) {
        ASSERT_EQ(both.at(p, false), fresh.at(p, false)) << p.first << " at " << p.second;
    }
}

// The kept walk holds records of the table, which a build for a route taken over would free:
// the engine lets the walk go so that the build starts at once.
TEST_F(GuidanceWalkReuseTest, ARouteTakenOverStartsTheTableAgainAtOnce) {
    const test::ManeuverRoute before = test::maneuverRoute(test::tenManeuverLegs(), 90);
    const test::ManeuverRoute after = test::maneuverRoute(test::tenManeuverLegs(), 150);
    RouteData route(clock);
    RouteData alternative(clock);
    ASSERT_EQ(test::load(route, before.graph, 8), RouteData::kTaken);
    ASSERT_EQ(test::load(alternative, after.graph, 8), RouteData::kTaken);
    Driver both(*context, route, true, true);
    ASSERT_EQ(both.at({before.routeIds[0], 0}, false).rfind("status", 0), std::string::npos);
    EXPECT_GT(both.engine.plainTable().holders(), 0);
    route.copyFrom(alternative);
    ASSERT_EQ(both.at({after.routeIds[0], 0}, false).rfind("status", 0), std::string::npos);
    EXPECT_EQ(both.engine.plainTable().holders(), 0);
    // Started for the new route, not yet through it.
    EXPECT_FALSE(both.engine.plainTable().isComplete());
}

TEST_F(GuidanceWalkReuseTest, JunctionsGiveTheSameListsWithAndWithoutReuse) {
    std::vector<test::Graph> graphs;
    {
        test::JunctionLayout s;  // a right turn, a side road to the left on the way
        s.approach = {0, 600, 4, 0, "Oak Street"};
        s.exits = {{0, 200, 4, 0, "Oak Street"}, {90, 300, 3, 0, "RT 9", 1}, {270, 200, 4, 0, ""}};
        s.routeExit = 1;
        s.onward = {{90, 400, 3, 0, "RT 9", 1}};
        graphs.push_back(test::junction(s));
    }
    {
        test::JunctionLayout s;  // a motorway exit onto a ramp
        s.approach = {0, 500, 0, 0, "A1"};
        s.exits = {{0, 200, 0, 0, "A1"}, {15, 200, 3, 5, "Exit Ramp"}};
        s.routeExit = 1;
        s.onward = {{15, 100, 3, 5, "Exit Ramp"}, {30, 300, 1, 0, "B 7"}};
        graphs.push_back(test::junction(s));
    }
    {
        test::JunctionLayout s;  // back the way it came, at a special junction
        s.approach = {0, 400, 4, 0, "Elm Street"};
        s.exits = {{80, 200, 4, 0, ""}, {280, 200, 4, 0, ""}};
        s.routeExit = test::JunctionLayout::kBack;
        s.specialJunction = true;
        graphs.push_back(test::junction(s));
    }
    {
        test::JunctionLayout s;  // straight on, the route ending 50 m into its last road
        s.approach = {0, 300, 3, 0, "RT 9", 1};
        s.exits = {{0, 300, 3, 0, "RT 9", 1}, {90, 200, 4, 0, ""}};
        s.routeExit = 0;
        s.endOffset = 50;
        graphs.push_back(test::junction(s));
    }
    test::RoundaboutLayout ring;
    ring.arms = {90, 0, 270};
    ring.exitIndex = 1;
    graphs.push_back(test::roundaboutJunction(ring));
    for (size_t g = 0; g < graphs.size(); ++g) {
        SCOPED_TRACE(g);
        std::vector<int32_t> ids;
        std::vector<int32_t> lengths;
        for (const RouteRecordWriter::Segment& s : graphs[g].segments) {
            ids.push_back(s.id);
            lengths.push_back(test::polylineLength(s.points));
        }
        expectSameDrive(graphs[g], driveAlong(ids, lengths, 15));
    }
}

}  // namespace
}  // namespace kelvor
