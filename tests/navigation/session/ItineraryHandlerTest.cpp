// The itinerary: one entry per run of its task from the route's start to the destination, a
// start again after a stop or a restart, a changed route preference, and walks that end because
// the engine fails or the walk would not move on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guidance/GuidanceEngine.h"
#include "navigation/session/ItineraryHandler.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

class ItineraryScreen : public UiComponent {
public:
    ItineraryScreen(NavigatorCore& core, const ItineraryHandler& handler)
        : UiComponent(core, 405), handler_(handler) {}
    void refresh() override { entries.push_back(handler_.currentEntry()); }

    std::vector<ItineraryEntry> entries;

private:
    const ItineraryHandler& handler_;
};

// An engine that answers every piece with one result and a list of the test's making.
class ScriptedEngine : public GuidanceEngine {
public:
    using GuidanceEngine::GuidanceEngine;
    int32_t compute(const RoutePiece& piece, const ManeuverList&, ManeuverList& result, bool, bool,
                    int32_t) override {
        asked.push_back(piece);
        if (answer == kDone) {
            result.pieceIds = pieces;
            result.lastPieceLimit = limit;
        }
        return answer;
    }

    int32_t answer = kDone;
    std::vector<int32_t> pieces;
    int32_t limit = ManeuverList::kWholeSegment;
    std::vector<RoutePiece> asked;
};

class ItineraryHandlerTest : public ::testing::Test {
protected:
    ItineraryHandlerTest() {
        core.services.setUptime(100000);
        handler.setScreen(&screen);
    }

    // The route starts at the start of its segment 1, as the server's routes do.
    void loadRoute(test::Graph graph) {
        graph.value13 = 1;
        graph.total4 = 0;
        ASSERT_EQ(test::load(*session.route, graph), RouteData::kTaken);
        loop.prepare();
        handler.setEngine(&loop.engine());
    }

    // Runs the scheduler until the itinerary's task has ended (at most limit passes).
    void runToEnd(int32_t limit = 200) {
        for (int32_t i = 0; i < limit && handler.taskRegistered(); ++i) {
            (void)core.scheduler().runPass();
        }
        EXPECT_FALSE(handler.taskRegistered());
    }

    // Whether the entries are numbered 0, 1, ... from the route's start.
    static bool numberedFromTheStart(const std::vector<ItineraryEntry>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].index != static_cast<int32_t>(i)) {
                return false;
            }
        }
        return !entries.empty();
    }

    FakeCore core;
    test::PlainPlaces places;
    test::NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    test::FakeNavigationSettings settings;
    SoundTable sounds{1, nullptr, 250, 28000};
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    ItineraryHandler handler{ItineraryHandler::Parts{core, session, settings}};
    ItineraryScreen screen{core, handler};
};

TEST_F(ItineraryHandlerTest, EntriesRunFromTheStartToTheDestination) {
    ASSERT_TRUE(core.setTexts("581\tYou have arrived.\n")) << core.error();
    const test::ManeuverRoute route = test::maneuverRoute(test::tenManeuverLegs());
    loadRoute(route.graph);
    handler.start();
    EXPECT_TRUE(handler.taskRegistered());
    runToEnd();
    EXPECT_TRUE(handler.destinationReached());
    EXPECT_TRUE(numberedFromTheStart(screen.entries));
    int32_t total = 0;
    for (const ItineraryEntry& entry : screen.entries) {
        EXPECT_GE(entry.distance, 0);
        total += entry.distance;
    }
    EXPECT_LE(total, route.remaining.front());
    // One entry per maneuver, each named after the road it turns onto; the last one is the
    // destination on the last road.
    const std::vector<test::Leg> legs = test::tenManeuverLegs();
    ASSERT_EQ(screen.entries.size(), legs.size());
    for (size_t i = 0; i + 1 < legs.size(); ++i) {
        EXPECT_NE(screen.entries[i].names.indexOfStringFrom0(String(legs[i + 1].name.c_str())), -1)
            << test::narrow(screen.entries[i].names);
    }
    // The last road's name and the arrival each stand on a line of their own, not run together.
    EXPECT_EQ(test::narrow(screen.entries.back().names), legs.back().name + "\nYou have arrived.");
}

TEST_F(ItineraryHandlerTest, ADestinationOnTheFirstPieceGivesOneEntry) {
    loadRoute(test::straightRoad());
    handler.start();
    runToEnd();
    ASSERT_EQ(screen.entries.size(), 1u);
    EXPECT_EQ(screen.entries[0].index, 0);
    EXPECT_TRUE(handler.destinationReached());
}

TEST_F(ItineraryHandlerTest, AChangedRoutePreferenceStartsFromTheBeginning) {
    loadRoute(test::maneuverRoute(test::tenManeuverLegs()).graph);
    handler.start();
    runToEnd();
    ASSERT_TRUE(handler.destinationReached());
    screen.entries.clear();

    // The same preference: the finished itinerary stays as it is.
    handler.start();
    EXPECT_FALSE(handler.taskRegistered());
    settings.preference = 2;
    handler.start();
    runToEnd();
    EXPECT_TRUE(numberedFromTheStart(screen.entries));
    EXPECT_TRUE(handler.destinationReached());
}

TEST_F(ItineraryHandlerTest, AStopEndsTheWalkAtOnce) {
    loadRoute(test::maneuverRoute(test::tenManeuverLegs()).graph);
    handler.start();
    // One step is one entry (a scheduler pass would run the task to its end).
    EXPECT_EQ(handler.step(), Task::kRunAgain);
    const size_t seen = screen.entries.size();
    ASSERT_EQ(seen, 1u);
    handler.stop();
    EXPECT_FALSE(handler.taskRegistered());
    EXPECT_FALSE(handler.running());
    for (int32_t i = 0; i < 5; ++i) {
        (void)core.scheduler().runPass();
    }
    EXPECT_EQ(screen.entries.size(), seen);
    EXPECT_NE(core.callText().find("goBack(1)"), std::string::npos);
}

TEST_F(ItineraryHandlerTest, AStartAfterAStopOrARestartMakesTheItineraryAgain) {
    loadRoute(test::maneuverRoute(test::tenManeuverLegs()).graph);
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "stop");
        handler.start();
        EXPECT_EQ(handler.step(), Task::kRunAgain);
        if (restart) {
            handler.restart();
        } else {
            handler.stop();
        }
        screen.entries.clear();
        handler.start();
        runToEnd();
        EXPECT_TRUE(numberedFromTheStart(screen.entries));
        EXPECT_TRUE(handler.destinationReached());
        handler.restart();
    }
}

TEST_F(ItineraryHandlerTest, WalksThatCannotGoOnEnd) {
    loadRoute(test::straightRoad());
    ScriptedEngine engine(loop, loop.projection(), String("enus"));
    handler.setEngine(&engine);
    struct Case {
        const char* name;
        int32_t answer;
        std::vector<int32_t> pieces;
        int32_t limit;
        size_t entries;
    };
    const Case cases[] = {
        {"the engine fails", GuidanceEngine::kWalkFailed, {}, ManeuverList::kWholeSegment, 0},
        {"no route data", GuidanceEngine::kNoRouteData, {}, ManeuverList::kWholeSegment, 0},
        {"nothing new", GuidanceEngine::kCovered, {}, ManeuverList::kWholeSegment, 0},
        {"a list of no pieces", GuidanceEngine::kDone, {}, ManeuverList::kWholeSegment, 0},
        {"a piece that stands still", GuidanceEngine::kDone, {1}, 0, 1},
        {"back to a piece passed",
         GuidanceEngine::kDone,
         {1, 2, 1},
         ManeuverList::kWholeSegment,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.answer = c.answer;
        engine.pieces = c.pieces;
        engine.limit = c.limit;
        engine.asked.clear();
        screen.entries.clear();
        handler.restart();
        handler.start();
        runToEnd(20);
        EXPECT_LE(engine.asked.size(), 2u);
        EXPECT_EQ(screen.entries.size(), c.entries);
        EXPECT_FALSE(handler.destinationReached());
    }
}

}  // namespace
}  // namespace kelvor
