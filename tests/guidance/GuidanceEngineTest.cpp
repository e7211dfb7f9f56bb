#include "guidance/GuidanceEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ManeuverList.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/JunctionFixtures.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/support/FakeClock.h"
#include "tools/navserver/CityRoute.h"
#include "tools/navserver/CityWorld.h"

namespace kelvor {
namespace {

using test::Leg;
using MR = ManeuverRecord;

class GuidanceEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        sounds = test::englishPack();
        if (!sounds) {
            GTEST_SKIP() << "no English sound pack under " << KELVOR_RUNTIME_ROOT;
        }
        context = std::make_unique<test::TestContext>(*sounds);
        engine = std::make_unique<GuidanceEngine>(*context, projection, String("enus"));
        engine->setRouteData(&route);
        previous.reset();
        result.reset();
    }

    void load(const test::Graph& graph) {
        route.clear();
        ASSERT_EQ(test::load(route, graph, 8), RouteData::kTaken);
    }

    int32_t compute(int32_t segmentId, int32_t distance, int32_t mode = GuidanceEngine::kAllEntries,
                    bool chain = true, bool metric = true) {
        result.reset();
        return engine->compute({RoutePiece::kOnSegment, segmentId, distance}, previous, result,
                               metric, chain, mode);
    }

    std::vector<int32_t> kinds() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < result.used; ++i) {
            out.push_back(result.entry(i).entryKind);
        }
        return out;
    }

    // (trigger distance, clip names) of the voice entries of the result.
    std::vector<std::pair<int32_t, std::string>> voices() const {
        std::vector<std::pair<int32_t, std::string>> out;
        for (int32_t i = 0; i < result.used; ++i) {
            const MR& e = result.entry(i);
            if (e.entryKind == MR::kVoice) {
                out.emplace_back(e.triggerAt, test::clipNames(*sounds, e.clips));
            }
        }
        return out;
    }

    const MR* firstOfKind(int32_t kind) const {
        for (int32_t i = 0; i < result.used; ++i) {
            if (result.entry(i).entryKind == kind) {
                return &result.entry(i);
            }
        }
        return nullptr;
    }

    // The drive along a generated route: positions every 10 m, a new result whenever the vehicle
    // leaves what the last one covers, and each voice entry played once when its distance comes.
    // Gives "trigger clips" of each entry played, and counts the computations.
    std::vector<std::string> driveAlong(const test::ManeuverRoute& r, int32_t& computations) {
        std::vector<std::string> heard;
        std::set<std::tuple<int32_t, int32_t, std::vector<int32_t>>> played;
        ManeuverList lists[2];
        int32_t current = 0;
        for (size_t k = 0; k < r.routeIds.size(); ++k) {
            for (int32_t offset = 0; offset < r.lengths[k]; offset += 10) {
                const RoutePiece piece{RoutePiece::kOnSegment, r.routeIds[k], offset};
                const int32_t remaining = r.remaining[k] - offset;
                if (!engine->isPieceDone(piece, lists[current])) {
                    ManeuverList& next = lists[1 - current];
                    next.reset();
                    EXPECT_EQ(engine->compute(piece, lists[current], next, true, true,
                                              GuidanceEngine::kAllEntries),
                              GuidanceEngine::kDone)
                        << "at " << remaining;
                    current = 1 - current;
                    ++computations;
                }
                const ManeuverList& list = lists[current];
                for (int32_t i = 0; i < list.used; ++i) {
                    const MR& e = list.entry(i);
                    if (e.entryKind != MR::kVoice || e.triggerAt < remaining ||
                        remaining < e.validTo || remaining > e.validFrom) {
                        continue;
                    }
                    if (played.insert({e.triggerAt, e.leadBase, e.clips}).second) {
                        heard.push_back(std::to_string(e.triggerAt) + " " +
                                        test::clipNames(*sounds, e.clips));
                    }
                }
            }
        }
        return heard;
    }

    FakeClock clock;
    RouteData route{clock};
    ProjectionHelper projection;
    std::unique_ptr<SoundTable> sounds;
    std::unique_ptr<test::TestContext> context;
    std::unique_ptr<GuidanceEngine> engine;
    ManeuverList previous;
    ManeuverList result;
};

TEST_F(GuidanceEngineTest, DriveAnnouncesEveryManeuverFarNearAndAtTheTurn) {
    const test::ManeuverRoute r = test::maneuverRoute(test::tenManeuverLegs());
    load(r.graph);
    int32_t computations = 0;
    const std::vector<std::string> heard = driveAlong(r, computations);
    const std::vector<std::string> expected = {
        "13700 dist_500_m turn_right conn_onto road:0:4",
        "13400 dist_200_m turn_right conn_onto road:0:4",
        "13240 turn_right conn_onto road:0:4",
        "12500 dist_500_m turn_left conn_onto word_route num_9",
        "12200 dist_200_m turn_left conn_onto word_route num_9",
        "12040 turn_left conn_onto word_route num_9",
        "11300 dist_500_m turn_right conn_onto word_highway num_1 num_0 num_1 dir_north",
        "11000 dist_200_m turn_right conn_onto word_highway num_1 num_0 num_1 dir_north",
        "10875 turn_right conn_onto word_highway num_1 num_0 num_1 dir_north",
        "10100 dist_500_m turn_left conn_onto letter_a num_1",
        "9800 dist_200_m turn_left conn_onto letter_a num_1",
        "9675 turn_left conn_onto letter_a num_1",
        // Fast roads: announced 2 km ahead, and at the turn 200 m before it.
        "9200 dist_2_km turn_right conn_onto word_route num_90 num_5 dir_south",
        "7700 dist_500_m turn_right conn_onto word_route num_90 num_5 dir_south",
        "7400 turn_right conn_onto word_route num_90 num_5 dir_south",
        // A street without a recording is not named.
        "6800 dist_2_km turn_left",
        "5300 dist_500_m turn_left",
        "5000 turn_left",
        "4100 dist_500_m turn_right conn_onto road:0:28",
        "3800 dist_200_m turn_right conn_onto road:0:28",
        "3640 turn_right conn_onto road:0:28",
        "2900 dist_500_m turn_left conn_onto road:0:31",
        "2600 dist_200_m turn_left conn_onto road:0:31",
        "2440 turn_left conn_onto road:0:31",
        "1700 dist_500_m turn_right conn_onto road:0:34",
        "1400 dist_200_m turn_right conn_onto road:0:34",
        "1240 turn_right conn_onto road:0:34",
        "500 dist_500_m dest_ahead",
        "200 dist_200_m dest_ahead",
        "20 dest_reached",
    };
    EXPECT_EQ(heard, expected);
    // Each result holds until the vehicle turns into its maneuver's exit: one computation per
    // maneuver.
    EXPECT_EQ(computations, 10);
}

// A maneuver at the end of the last one's exit, beyond the chain's look-ahead, and the route's
// end there: each is announced before the vehicle reaches it.
TEST_F(GuidanceEngineTest, AManeuverOneBlockAfterTheLastIsAnnouncedBeforeIt) {
    struct Case {
        const char* what;
        std::vector<Leg> legs;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"left, then right 250 m on (junctions at 850 and 600)",
         {{0, 1200, 4, "Oak Street"}, {-90, 250, 4, "Hill Street"}, {90, 600, 4, "Ash Street"}},
         {"1350 dist_500_m turn_left", "1050 dist_200_m turn_left", "890 turn_left",
          "800 dist_200_m turn_right", "640 turn_right", "500 dist_500_m dest_ahead",
          "200 dist_200_m dest_ahead", "20 dest_reached"}},
        {"right, then the destination 250 m on",
         {{0, 1200, 4, "Oak Street"}, {90, 250, 4, "Hill Street"}},
         {"750 dist_500_m turn_right", "450 dist_200_m turn_right", "290 turn_right",
          "200 dist_200_m dest_ahead", "20 dest_reached"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(test::maneuverRoute(c.legs).graph);
        int32_t computations = 0;
        EXPECT_EQ(driveAlong(test::maneuverRoute(c.legs), computations), c.heard);
    }
}

TEST_F(GuidanceEngineTest, PieceCoverageAndResults) {
    const test::ManeuverRoute r = test::maneuverRoute(test::tenManeuverLegs());
    load(r.graph);
    // Not a piece kind that the engine answers for.
    result.reset();
    EXPECT_EQ(engine->compute({RoutePiece::kNone, 1, 0}, previous, result, true, true, 63),
              GuidanceEngine::kBadPieceKind);
    EXPECT_FALSE(engine->isPieceDone({RoutePiece::kNone, 1, 0}, previous));
    // A segment that the route does not hold.
    EXPECT_EQ(compute(999, 0), GuidanceEngine::kWalkFailed);
    EXPECT_EQ(result.used, 0);
    // No route data at all, also when it is set so.
    GuidanceEngine unset(*context, projection, String("enus"));
    unset.setRouteData(nullptr);
    result.reset();
    EXPECT_EQ(unset.compute({RoutePiece::kOnSegment, 1, 0}, previous, result, true, true, 63),
              GuidanceEngine::kNoRouteData);

    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    // The walk covers the approach leg and reaches the exit of the first turn; the result holds
    // up to the turn, not along its exit.
    EXPECT_EQ(result.pieceIds, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(result.lastPieceLimit, 0);
    EXPECT_EQ(result.exitMargin, 20);
    EXPECT_EQ(result.maneuverCount, 1);
    for (const RoutePiece piece :
         {RoutePiece{RoutePiece::kOnSegment, 1, 0}, RoutePiece{RoutePiece::kCarriedOn, 3, 399}}) {
        EXPECT_TRUE(engine->isPieceDone(piece, result));
        ManeuverList again;
        EXPECT_EQ(engine->compute(piece, result, again, true, true, 63), GuidanceEngine::kCovered);
    }
    for (const RoutePiece piece :
         {RoutePiece{RoutePiece::kOnSegment, 4, 0}, RoutePiece{RoutePiece::kOnSegment, 5, 0}}) {
        EXPECT_FALSE(engine->isPieceDone(piece, result));
    }
    // The route's end holds its segment whole.
    const int32_t last = r.routeIds.back();
    ASSERT_EQ(compute(last, 0), GuidanceEngine::kDone);
    EXPECT_EQ(result.lastPieceLimit, ManeuverList::kWholeSegment);
    EXPECT_TRUE(engine->isPieceDone({RoutePiece::kOnSegment, last, 5000}, result));
}

// The entries at positions along the generated route, in list order: (kind, trigger).
TEST_F(GuidanceEngineTest, EntriesAlongTheRoute) {
    const test::ManeuverRoute r = test::maneuverRoute(test::tenManeuverLegs());
    load(r.graph);
    using Entries = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t segment;
        int32_t maneuverPosition;
        const char* text;
        Entries entries;
    };
    const Case cases[] = {
        // Start: picture, symbol, text, far, near, at the turn; a street gives no sign. The
        // position lies half the average junction size (two class-4 roads: 40) past the junction.
        {1,
         13220,
         "Elm Street",
         {{4, 14400}, {8, 14400}, {1, 14400}, {2, 13700}, {2, 13400}, {2, 13240}}},
        // A numbered road gives a sign entry of kind 1 on its segment.
        {5,
         12022,
         "RT 9",
         {{4, 12800}, {8, 12800}, {1, 12800}, {2, 12500}, {2, 12200}, {2, 12040}, {32, 12800}}},
        // 1200 before a fast turn: too near for the far announcement.
        {16,
         7225,
         "Route 95-N south",
         {{4, 8400}, {8, 8400}, {1, 8400}, {2, 7700}, {2, 7400}, {32, 8400}}},
        // 400 before the destination: near, the arrival text, arrival.
        {36,
         0,
         "Cedar Court",
         {{4, 400}, {8, 400}, {1, 400}, {1, 20}, {2, 200}, {2, 20}, {16, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        ASSERT_EQ(compute(c.segment, 0), GuidanceEngine::kDone);
        Entries got;
        for (int32_t i = 0; i < result.used; ++i) {
            got.emplace_back(result.entry(i).entryKind, result.entry(i).triggerAt);
        }
        EXPECT_EQ(got, c.entries);
        EXPECT_EQ(result.maneuverPosition, c.maneuverPosition);
        EXPECT_EQ(test::narrow(firstOfKind(MR::kRoadText)->text), c.text);
    }
    ASSERT_EQ(compute(5, 0), GuidanceEngine::kDone);
    const MR* sign = firstOfKind(MR::kSign);
    EXPECT_EQ(sign->signKind, 1);
    EXPECT_EQ(sign->signValue, 7);
    const MR* at = &result.entry(5);
    EXPECT_EQ(at->leadTime, 7000);
    EXPECT_EQ(at->leadBase, 12000);
    EXPECT_EQ(at->priority, 9);
    EXPECT_EQ(result.entry(3).priority, 5);
    EXPECT_EQ(result.entry(4).priority, 1);
    EXPECT_EQ(result.entry(1).symbol, 1);

    // The picture of the first turn: 80 m either side of the junction, the arrow from 40 m before
    // it to 40 m after, heading north into it.
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    const ManeuverPicture& picture = firstOfKind(MR::kPicture)->points;
    ASSERT_EQ(picture.pieces.size(), 2u);
    const PicturePiece& before = picture.pieces[0];
    const PicturePiece& after = picture.pieces[1];
    EXPECT_EQ(std::make_tuple(before.segmentId, before.role, before.fromOffset, before.toOffset),
              std::make_tuple(3, 3, 320, -1));
    EXPECT_EQ(std::make_tuple(before.startMarkerOffset, before.startMarkerKind),
              std::make_tuple(360, 3));
    EXPECT_EQ(std::make_tuple(after.segmentId, after.fromOffset, after.toOffset),
              std::make_tuple(4, -1, 80));
    EXPECT_EQ(std::make_tuple(after.endMarkerOffset, after.endMarkerKind), std::make_tuple(40, 2));
    EXPECT_EQ(picture.heading, 0);
    EXPECT_EQ(std::make_pair(picture.centreX, picture.centreY), std::make_pair(20000, 21200));
    EXPECT_EQ(picture.backSegmentId, 3);
    EXPECT_EQ(engine->pictureSegments(), (std::vector<int32_t>{3, 4}));
}

// On a long first leg of short segments, the picture of the first turn is the same wherever the
// vehicle is on the leg: its first piece begins 80 m before the junction, and its back segment
// is the one in which the way back from the approach's end reaches 400 m; neither reaches back
// behind the vehicle's own segment.
TEST_F(GuidanceEngineTest, PictureOfATurnAtTheEndOfALongLeg) {
    struct Case {
        int32_t legLength;
        int32_t maxSegment;
    };
    const Case cases[] = {{1500, 30}, {1500, 70}, {1500, 400}, {250, 30}, {3000, 45}};
    for (const Case& c : cases) {
        std::vector<Leg> legs(2);
        legs[0].length = c.legLength;
        legs[1].turn = 90;
        const test::ManeuverRoute r = test::maneuverRoute(legs, c.maxSegment);
        load(r.graph);
        const auto approach = static_cast<size_t>(r.legStarts[1] - 1);
        std::vector<int32_t> starts{0};
        for (const int32_t length : r.lengths) {
            starts.push_back(starts.back() + length);
        }
        const int32_t from = starts[approach + 1] - 80;
        size_t firstPiece = 0;
        while (starts[firstPiece + 1] <= from) {
            ++firstPiece;
        }
        size_t back = approach;
        while (back > 0 && starts[approach + 1] - starts[back] < 400) {
            --back;
        }
        for (const size_t vehicle : {size_t{0}, approach / 2, approach}) {
            SCOPED_TRACE(testing::Message() << c.legLength << " m in " << c.maxSegment
                                            << " m segments, vehicle on " << vehicle);
            ASSERT_EQ(compute(r.routeIds[vehicle], 0), GuidanceEngine::kDone);
            const ManeuverPicture& picture = firstOfKind(MR::kPicture)->points;
            ASSERT_FALSE(picture.pieces.empty());
            const size_t first = std::max(firstPiece, vehicle);
            EXPECT_EQ(picture.pieces.front().segmentId, r.routeIds[first]);
            EXPECT_EQ(picture.pieces.front().fromOffset,
                      std::max(from, starts[vehicle]) - starts[first]);
            EXPECT_EQ(picture.backSegmentId, r.routeIds[std::max(back, vehicle)]);
        }
    }
}

TEST(UTurnPairTest, CloseTurnsTheSameWayMakeOneUTurn) {
    using P = GuidanceEngine::PairPart;
    const P a{ManeuverAnalyzer::kTurn, ManeuverAnalyzer::kRight, 1000, 4, true, 90, 0, 0};
    const P b{ManeuverAnalyzer::kTurn, ManeuverAnalyzer::kRight, 971, 4, true, 90, 1100, 1050};
    struct Case {
        const char* what;
        P a;
        P b;
        bool flag31;
        bool pair;
    };
    const auto with = [](P p, auto change) {
        change(p);
        return p;
    };
    const auto apart = [&](int32_t distance, int32_t roadClass) {
        return with(b, [&](P& p) {
            p.junctionRemaining = a.junctionRemaining - distance;
            p.lowestRoadClass = roadClass;
        });
    };
    const auto angle = [&](int32_t degrees) {
        return with(b, [&](P& p) { p.junctionAngle = degrees; });
    };
    const P leftA = with(a, [](P& p) {
        p.side = ManeuverAnalyzer::kLeft;
        p.junctionAngle = 270;
    });
    const P leftB = with(b, [](P& p) {
        p.side = ManeuverAnalyzer::kLeft;
        p.junctionAngle = 270;
    });
    const Case cases[] = {
        {"29 apart, class 3 or 4", a, apart(29, 3), false, true},
        {"30 apart, class 3 or 4", a, apart(30, 4), false, false},
        {"34 apart, class 1 or 2", a, apart(34, 2), false, true},
        {"35 apart, class 1 or 2", a, apart(35, 1), false, false},
        {"24 apart, other classes", a, apart(24, 5), false, true},
        {"25 apart, other classes", a, apart(25, 0), false, false},
        {"angles sum to 169", a, angle(79), false, false},
        {"angles sum to 170", a, angle(80), false, true},
        {"angles sum to 190", a, angle(100), false, true},
        {"angles sum to 191", a, angle(101), false, false},
        {"two lefts with the flag", leftA, leftB, true, true},
        {"two lefts without it", leftA, leftB, false, false},
        {"two rights with the flag", a, b, true, false},
        {"sides differ", a, leftB, false, false},
        {"a fork", with(a, [](P& p) { p.kind = ManeuverAnalyzer::kFork; }), b, false, false},
        {"every way turns", with(a, [](P& p) { p.kind = ManeuverAnalyzer::kEveryWayTurns; }), b,
         false, true},
        {"second not valid", a, with(b, [](P& p) { p.valid = false; }), false, false},
        {"a side road before the second", a, with(b, [](P& p) { p.sideRoadDistance = 1049; }),
         false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuidanceEngine::formsUTurnPair(c.a, c.b, c.flag31), c.pair) << c.what;
    }
}

std::vector<Leg> legs(std::initializer_list<Leg> list) { return list; }

TEST_F(GuidanceEngineTest, ChainsUpToThreeManeuversAndStopsAtTheDestination) {
    struct Case {
        const char* what;
        std::vector<Leg> legs;
        bool chain;
        int32_t count;
        std::vector<int32_t> symbols;
        std::vector<std::pair<int32_t, std::string>> voices;
    };
    const Leg start{0, 600, 4, "Oak Street"};
    const Case cases[] = {
        {"three close turns",
         legs({start,
               {90, 100, 4, "Elm Street"},
               {-90, 100, 4, "Birch Lane"},
               {90, 100, 4, "Pine Road"},
               {-90, 600, 4, "Cedar Court"}}),
         true,
         3,
         {2, 1, 2},
         // Each prompt at a turn goes on with "then" and the next turn; a turn followed by
         // another is announced a quarter earlier.
         {{1400, "dist_500_m turn_right"},
          {1100, "dist_200_m turn_right"},
          {950, "turn_right conn_then turn_left"},
          {850, "turn_left conn_then turn_right"},
          {740, "turn_right"}}},
        {"a turn and the destination",
         legs({start, {90, 100, 4, "Elm Street"}}),
         true,
         2,
         {2, 23},
         {{600, "dist_500_m turn_right"},
          {300, "dist_200_m turn_right"},
          {150, "turn_right conn_then dest_reached"},
          {20, "dest_reached"}}},
        {"no chain asked for",
         legs({start, {90, 100, 4, "Elm Street"}}),
         false,
         1,
         {2},
         {{600, "dist_500_m turn_right"}, {300, "dist_200_m turn_right"}, {140, "turn_right"}}},
        {"29 m apart: one U-turn",
         legs({start, {90, 29, 4, "Elm Street"}, {90, 600, 4, "Pine Road"}}),
         true,
         1,
         {22},
         {{1129, "dist_500_m make_u_turn"}, {829, "dist_200_m make_u_turn"}, {669, "make_u_turn"}}},
        {"30 m apart: two turns",
         legs({start, {90, 30, 4, "Elm Street"}, {90, 600, 4, "Pine Road"}}),
         true,
         2,
         {2, 2},
         {{1130, "dist_500_m turn_right"},
          {830, "dist_200_m turn_right"},
          {680, "turn_right conn_then turn_right"},
          {630, "turn_right"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(test::maneuverRoute(c.legs).graph);
        ASSERT_EQ(compute(1, 0, GuidanceEngine::kAllEntries, c.chain), GuidanceEngine::kDone);
        EXPECT_EQ(result.maneuverCount, c.count);
        std::vector<int32_t> symbols;
        for (int32_t i = 0; i < result.used; ++i) {
            if (result.entry(i).entryKind == MR::kSymbol) {
                symbols.push_back(result.entry(i).symbol);
            }
        }
        EXPECT_EQ(symbols, c.symbols);
        EXPECT_EQ(voices(), c.voices);
    }
    // The chained prompt of the first turn holds until the second turn and wins over others.
    load(test::maneuverRoute(cases[0].legs).graph);
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    const MR& chained = result.entry(7);
    ASSERT_EQ(chained.triggerAt, 950);
    EXPECT_EQ(chained.priority, 18);
    EXPECT_EQ(chained.validTo, 800);
    const MR& second = result.entry(9);
    ASSERT_EQ(second.triggerAt, 850);
    EXPECT_EQ(second.validFrom, 900);
    EXPECT_EQ(second.priority, 17);
}

TEST_F(GuidanceEngineTest, AnnouncementDistances) {
    struct Case {
        const char* what;
        std::vector<Leg> legs;
        bool metric;
        const char* language;
        std::vector<std::pair<int32_t, std::string>> voices;
    };
    const Case cases[] = {
        {"fast approach of exactly 2000",
         legs({{0, 2000, 1, "A1", 1}, {90, 600, 1, "B 2", 1}}),
         true,
         "enus",
         {{2600, "dist_2_km turn_right conn_onto letter_b num_2"},
          {1100, "dist_500_m turn_right conn_onto letter_b num_2"},
          {800, "turn_right conn_onto letter_b num_2"}}},
        {"minor approach of 150",
         legs({{0, 150, 4, "Oak Street"}, {90, 600, 4, "Elm Street"}}),
         true,
         "enus",
         {{700, "dist_shortly turn_right"}, {640, "turn_right"}}},
        {"minor approach of 99",
         legs({{0, 99, 4, "Oak Street"}, {90, 600, 4, "Elm Street"}}),
         true,
         "enus",
         {{640, "turn_right"}}},
        {"destination 150 ahead",
         legs({{0, 150, 4, "Oak Street"}}),
         true,
         "enus",
         {{20, "dest_reached"}}},
        {"imperial, enus",
         legs({{0, 1200, 4, "Oak Street"}, {90, 600, 4, "Elm Street"}}),
         false,
         "enus",
         {{1244, "dist_0_4_mi turn_right"}, {922, "dist_0_2_mi turn_right"}, {640, "turn_right"}}},
        {"imperial, enuk",
         legs({{0, 1200, 4, "Oak Street"}, {90, 600, 4, "Elm Street"}}),
         false,
         "enuk",
         {{1244, "dist_0_4_mi turn_right"}, {874, "dist_0_2_mi turn_right"}, {640, "turn_right"}}},
        {"short approach before a close turn",
         legs({{0, 120, 1, "A1", 1}, {90, 100, 1, "A2", 1}, {-90, 600, 1, "A3", 1}}),
         true,
         "enus",
         // At the start of the approach, not 250 before the turn.
         {{820, "turn_right conn_onto letter_a num_2 conn_then turn_left conn_onto letter_a num_3"},
          {700, "turn_left conn_onto letter_a num_3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(test::maneuverRoute(c.legs).graph);
        GuidanceEngine local(*context, projection, String(c.language));
        local.setRouteData(&route);
        result.reset();
        ASSERT_EQ(local.compute({RoutePiece::kOnSegment, 1, 0}, previous, result, c.metric, true,
                                GuidanceEngine::kAllEntries),
                  GuidanceEngine::kDone);
        EXPECT_EQ(voices(), c.voices);
    }
}

// Route data that knows no length for some segments: they have no shape and no remaining
// distance to measure by.
class LengthlessRoute : public RouteData {
public:
    using RouteData::RouteData;
    LookupResult fillShape(int32_t id, SegmentShape& shape) const override {
        return lengthless.count(std::abs(id)) != 0 ? kNotAvailable
                                                   : RouteData::fillShape(id, shape);
    }
    LookupResult fillSegment(int32_t id, SegmentRecord& record) const override {
        const LookupResult found = RouteData::fillSegment(id, record);
        if (found == kFound && lengthless.count(std::abs(id)) != 0) {
            record.remainingDistance = -1;
        }
        return found;
    }
    std::set<int32_t> lengthless;
};

TEST_F(GuidanceEngineTest, ASegmentOfUnknownLengthCountsAsNoneInTheRunOutAndThePicture) {
    // A motorway exit onto a 50 m ramp, on along 30 m of ramp whose length is unknown, then a
    // major road.
    test::JunctionLayout s;
    s.approach = {0, 200, 0, 0, "A1"};
    s.exits = {{0, 200, 0, 0, "A1"}, {15, 50, 3, 5, "Exit Ramp"}};
    s.routeExit = 1;
    s.onward = {{15, 30, 3, 5, "Exit Ramp"}, {30, 300, 1, 0, "B 7"}};
    const test::Graph g = test::junction(s);
    const int32_t exitLength = test::polylineLength(g.segments[2].points);
    LengthlessRoute lengthless(clock);
    ASSERT_EQ(test::load(lengthless, g, 8), RouteData::kTaken);
    lengthless.lengthless = {20};
    GuidanceEngine local(*context, projection, String("enus"));
    local.setRouteData(&lengthless);
    // Without the chain: with it, the junction into a segment without a shape reads as a U-turn
    // and the chain's next maneuver makes the run-out needless.
    ASSERT_EQ(local.compute({RoutePiece::kOnSegment, 1, 0}, previous, result, true, false,
                            GuidanceEngine::kAllEntries),
              GuidanceEngine::kDone);
    // The run-out passes the ramp (0 m) and ends 130 m into the major road.
    EXPECT_EQ(result.exitMargin, 60);
    EXPECT_EQ(result.pieceIds, (std::vector<int32_t>{1, 3, 20, 21}));
    EXPECT_EQ(result.lastPieceLimit, 130);
    // The picture reaches 130 m past the fork, the arrow 65 m: both into the major road.
    const MR* picture = firstOfKind(MR::kPicture);
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->points.pieces.empty());
    const PicturePiece& last = picture->points.pieces.back();
    EXPECT_EQ(last.segmentId, 21);
    EXPECT_EQ(last.toOffset, 130 - exitLength);
    EXPECT_EQ(last.endMarkerOffset, 65 - exitLength);

    // A turn whose exit has no known length: the road after it starts at the junction.
    test::JunctionLayout t;
    t.approach = {0, 200, 4, 0, "Oak Street"};
    t.exits = {{90, 200, 4, 0, "Elm Street"}, {-90, 200, 4, 0, "Ash Street"}};
    t.routeExit = 0;
    t.onward = {{90, 300, 4, 0, "Elm Street"}};
    LengthlessRoute noExit(clock);
    ASSERT_EQ(test::load(noExit, test::junction(t), 8), RouteData::kTaken);
    noExit.lengthless = {2};
    local.setRouteData(&noExit);
    result.reset();
    ASSERT_EQ(local.compute({RoutePiece::kOnSegment, 1, 0}, previous, result, true, false,
                            GuidanceEngine::kPictureEntries),
              GuidanceEngine::kDone);
    const MR* turn = firstOfKind(MR::kPicture);
    ASSERT_NE(turn, nullptr);
    ASSERT_FALSE(turn->points.pieces.empty());
    // A street's picture reaches 80 m past the junction, the arrow 40 m.
    EXPECT_EQ(turn->points.pieces.back().segmentId, 20);
    EXPECT_EQ(turn->points.pieces.back().toOffset, 80);
    EXPECT_EQ(turn->points.pieces.back().endMarkerOffset, 40);
}

// A motorway exit onto a ramp that leads on to a major road: a fork with no maneuver close
// behind it, so the result holds for 130 m past the fork.
test::Graph motorwayExit() {
    test::JunctionLayout s;
    s.approach = {0, 200, 0, 0, "A1"};
    s.exits = {{0, 200, 0, 0, "A1"}, {15, 200, 3, 5, "Exit Ramp"}};
    s.routeExit = 1;
    s.onward = {{15, 100, 3, 5, "Exit Ramp"}, {30, 300, 1, 0, "B 7"}};
    return test::junction(s);
}

TEST_F(GuidanceEngineTest, RunOutPastAFork) {
    const test::Graph g = motorwayExit();
    load(g);
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    EXPECT_EQ(result.maneuverCount, 1);
    EXPECT_EQ(result.exitMargin, 60);
    EXPECT_EQ(result.pieceIds, (std::vector<int32_t>{1, 3, 20, 21}));
    const int32_t limit = 130 - test::polylineLength(g.segments[3].points);
    EXPECT_EQ(result.lastPieceLimit, limit);
    EXPECT_TRUE(engine->isPieceDone({RoutePiece::kOnSegment, 21, limit - 1}, result));
    EXPECT_FALSE(engine->isPieceDone({RoutePiece::kOnSegment, 21, limit}, result));
    EXPECT_TRUE(engine->isPieceDone({RoutePiece::kCarriedOn, 20, 5000}, result));
    // The fork's picture reaches 130 m either side.
    const ManeuverPicture& picture = firstOfKind(MR::kPicture)->points;
    ASSERT_FALSE(picture.pieces.empty());
    EXPECT_EQ(picture.pieces.front().segmentId, 1);
    EXPECT_EQ(picture.pieces.front().fromOffset, test::polylineLength(g.segments[0].points) - 130);

    // A result computed after this one starts its entries 60 m later.
    ManeuverList before;
    before.reset();
    before.pieceIds = {99};
    before.exitMargin = 60;
    result.reset();
    ASSERT_EQ(engine->compute({RoutePiece::kOnSegment, 1, 0}, before, result, true, true,
                              GuidanceEngine::kAllEntries),
              GuidanceEngine::kDone);
    SegmentRecord approach;
    ASSERT_EQ(route.fillSegment(1, approach), RouteData::kFound);
    EXPECT_EQ(firstOfKind(MR::kPicture)->triggerAt, approach.remainingDistance - 60);
}

// Past the fork the route data runs round in a circle of segments without length: the chain
// walk and the run-out both end.
TEST_F(GuidanceEngineTest, RunOutEndsOnARouteThatLoops) {
    test::Graph g = motorwayExit();
    const RouteRecordWriter::Point at = g.segments[2].points.back();
    for (size_t k = 3; k < 5; ++k) {
        g.segments[k].points = {at};
        g.segments[k].forward.successors = {{k == 3 ? 21 : 20, true, true}};
        g.segments[k].forward.nextIndex = 0;
        g.segments[k].forward.remainingDistance = 100;
    }
    g.endIds[0] = 0;
    load(g);
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    EXPECT_EQ(result.exitMargin, 60);
    EXPECT_EQ(result.pieceIds, (std::vector<int32_t>{1, 3, 20, 21}));
}

// A route of the stand-in server's city that turns at the crossroads of two avenues (major
// roads both): the first prompt says "turn", never "keep" or "take the exit".
TEST_F(GuidanceEngineTest, PromptWordsAtACityCrossroadsOfAvenues) {
    const CityWorld world(7);
    // North on the western avenue from its southern end, then east along the northern one.
    const std::string northward = world.streets()[10].name;
    const std::string eastward = world.streets()[5].name;
    ASSERT_NE(northward.find("Avenue"), std::string::npos);
    ASSERT_NE(eastward.find("Avenue"), std::string::npos);
    CityWorld::Place from;
    CityWorld::Place to;
    ASSERT_EQ(world.findAddress(northward, 5, from), CityWorld::kOk);
    ASSERT_EQ(world.findAddress(eastward, 130, to), CityWorld::kOk);
    std::vector<CityWorld::Piece> pieces;
    ASSERT_EQ(world.findRoute(from, to, pieces), CityWorld::kOk);
    test::Graph graph;
    ASSERT_EQ(CityRoute::build(world, pieces, graph), CityRoute::kOk);
    load(graph);
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    const std::vector<std::pair<int32_t, std::string>> heard = voices();
    ASSERT_FALSE(heard.empty());
    for (const auto& [at, words] : heard) {
        EXPECT_EQ(words.find("keep"), std::string::npos) << words;
        EXPECT_EQ(words.find("take_exit"), std::string::npos) << words;
    }
    EXPECT_NE(heard.back().second.find("turn_right"), std::string::npos) << heard.back().second;
}

// The sign of a turn off a major road into a minor one follows the junction: the exit's sign
// where the way leaves at a slight angle, the turn's where it leaves at a clear one, as the
// prompt says "turn" there.
TEST_F(GuidanceEngineTest, AMajorRoadsExitSignOnlyWhereTheWayLeavesAtASlightAngle) {
    const auto symbols = [&]() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < result.used; ++i) {
            if (result.entry(i).entryKind == MR::kSymbol) {
                out.push_back(result.entry(i).symbol);
            }
        }
        return out;
    };
    struct Case {
        int32_t heading;  // of the minor road, leaving the junction
        int32_t symbol;
    };
    for (const Case& c : {Case{90, 2}, Case{270, 1}, Case{30, 25}, Case{330, 24}}) {
        SCOPED_TRACE(c.heading);
        test::JunctionLayout j;
        j.approach = {0, 400, 2, 0, "Poplar Avenue"};
        j.exits = {{0, 400, 2, 0, "Poplar Avenue"}, {c.heading, 400, 4, 0, "Castle Road"}};
        j.routeExit = 1;
        load(test::junction(j));
        previous.reset();
        ASSERT_EQ(compute(1, 0, GuidanceEngine::kAllEntries, false), GuidanceEngine::kDone);
        ASSERT_FALSE(symbols().empty());
        EXPECT_EQ(symbols().front(), c.symbol);
    }

    // The demo's main road in the stand-in server's town: east along Poplar Avenue to its end,
    // where Castle Road leaves at a right angle to the south (right), and left into Church Lane.
    const CityWorld world(7);
    CityWorld::Place from;
    CityWorld::Place to;
    ASSERT_EQ(world.findAddress("Church Road", 97, from), CityWorld::kOk);
    ASSERT_EQ(world.findAddress("Church Lane", 13, to), CityWorld::kOk);
    std::vector<CityWorld::Piece> pieces;
    ASSERT_EQ(world.findRoute(from, to, pieces), CityWorld::kOk);
    ASSERT_GE(pieces.size(), 3u);
    const auto& avenue = world.edges()[static_cast<size_t>(pieces[pieces.size() - 3].edge)];
    const auto& castle = world.edges()[static_cast<size_t>(pieces[pieces.size() - 2].edge)];
    ASSERT_EQ(world.streets()[static_cast<size_t>(avenue.street)].name, "Poplar Avenue");
    ASSERT_EQ(world.streets()[static_cast<size_t>(castle.street)].name, "Castle Road");
    // The avenue runs east to x 4750, where the road runs south from it.
    EXPECT_EQ(avenue.shape.back().x, 4750);
    EXPECT_EQ(avenue.shape.front().y, avenue.shape.back().y);
    EXPECT_EQ(castle.shape.front().x, castle.shape.back().x);
    test::Graph graph;
    ASSERT_EQ(CityRoute::build(world, pieces, graph), CityRoute::kOk);
    load(graph);
    previous.reset();
    // From the avenue's last block: Castle Road's turn, then Church Lane's.
    ASSERT_EQ(compute(static_cast<int32_t>(pieces.size()) - 2, 0), GuidanceEngine::kDone);
    EXPECT_EQ(symbols(), (std::vector<int32_t>{2, 1}));
    const std::vector<std::pair<int32_t, std::string>> heard = voices();
    ASSERT_FALSE(heard.empty());
    EXPECT_NE(heard.front().second.find("turn_right"), std::string::npos) << heard.front().second;
}

TEST_F(GuidanceEngineTest, EventWarningsBeforeTheManeuver) {
    test::ManeuverRoute r = test::maneuverRoute(test::tenManeuverLegs());
    // Events 650 and 900 after the start of the first approach (remaining 14400).
    RouteRecordWriter::Mark near;
    near.distance = 13750;
    RouteRecordWriter::Mark far;
    far.distance = 13500;
    r.graph.marks = {near, far};
    load(r.graph);
    const auto warnings = [&] {
        std::vector<std::tuple<int32_t, int32_t, int32_t, std::string>> out;
        for (int32_t i = 0; i < result.used; ++i) {
            const MR& e = result.entry(i);
            if (e.voiceClass == MR::kEventWarning) {
                out.emplace_back(e.triggerAt, e.validTo, e.priority,
                                 test::clipNames(*sounds, e.clips));
            }
        }
        return out;
    };
    using W = std::vector<std::tuple<int32_t, int32_t, int32_t, std::string>>;
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    EXPECT_EQ(warnings(), (W{{14150, 13950, 2, "event_400_m"},
                             {13850, 13650, 1, "event_ahead"},
                             {14300, 14100, 3, "event_800_m"},
                             {13900, 13700, 2, "event_400_m"},
                             {13600, 13400, 1, "event_ahead"}}));
    ASSERT_EQ(compute(1, 0, GuidanceEngine::kAllEntries, true, false), GuidanceEngine::kDone);
    EXPECT_EQ(warnings(), (W{{14150, 13950, 2, "event_quarter_mile"},
                             {13850, 13650, 1, "event_ahead"},
                             {14300, 14100, 3, "event_half_mile"},
                             {13900, 13700, 2, "event_quarter_mile"},
                             {13600, 13400, 1, "event_ahead"}}));
    context->warnings = false;
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(GuidanceEngineTest, RoundaboutPictureHoldsTheWholeRing) {
    test::RoundaboutLayout layout;
    layout.arms = {90, 0, 270};
    layout.exitIndex = 1;
    load(test::roundaboutJunction(layout));
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    const MR* symbol = firstOfKind(MR::kSymbol);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->exitCount, 2);
    std::vector<int32_t> route;
    std::vector<int32_t> ring;
    for (const PicturePiece& piece : firstOfKind(MR::kPicture)->points.pieces) {
        (piece.role == PicturePiece::kRingRole ? ring : route).push_back(piece.segmentId);
    }
    EXPECT_EQ(route, (std::vector<int32_t>{1, 100, 101, 11}));
    EXPECT_EQ(ring, (std::vector<int32_t>{102, 103}));
}

// Corrupt route data: a square of four 20 m segments driven round and round, every one with the
// same remaining distance and a side street straight on, so each turn pairs with the next into
// a U-turn. The chain still ends.
TEST_F(GuidanceEngineTest, ChainEndsOnARouteThatCirclesInUTurnPairs) {
    test::Graph g;
    const RouteRecordWriter::Point corners[4] = {
        {20000, 20000}, {20000, 20020}, {20020, 20020}, {20020, 20000}};
    for (int32_t i = 0; i < 4; ++i) {
        const RouteRecordWriter::Point from = corners[i];
        const RouteRecordWriter::Point to = corners[(i + 1) % 4];
        RouteRecordWriter::Segment s = test::segment(i + 1, {from, to});
        s.names = {test::name("Square")};
        RouteRecordWriter::Segment side =
            test::segment(10 + i, {to, {to.x + 2 * (to.x - from.x), to.y + 2 * (to.y - from.y)}});
        side.names = {test::name("Side Street")};
        s.forward.successors = {{(i + 1) % 4 + 1, true, true}, {side.id, true, true}};
        s.forward.nextIndex = 0;
        s.forward.hasRemaining = true;
        s.forward.remainingDistance = 100;
        s.forward.remainingTime = 10;
        g.segments.push_back(s);
        g.segments.push_back(side);
    }
    load(g);
    ASSERT_EQ(compute(1, 0), GuidanceEngine::kDone);
    EXPECT_EQ(result.maneuverCount, GuidanceEngine::kMaxChain);
    EXPECT_EQ(firstOfKind(MR::kSymbol)->symbol, 22);
}

}  // namespace
}  // namespace kelvor
