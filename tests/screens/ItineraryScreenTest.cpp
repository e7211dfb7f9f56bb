// The itinerary screen: its rows follow the handler's change bits, its highlight the entry the
// vehicle is on, and it ends the walk when popped or closed. The walks run on the real
// itinerary handler over a written route, with the main loop's guidance engine.
#include "screens/ItineraryScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/session/ItineraryEntry.h"
#include "navigation/session/ItineraryHandler.h"
#include "navigation/session/MainLoop.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/screens/RouteDataFixture.h"
#include "ui/CdeckIconItem.h"

namespace kelvor::screentest {
namespace {

struct ItineraryFixture : RouteDataFixture {
    ItineraryFixture() {
        EXPECT_TRUE(
            core.setTexts("146\tNot running\n169\tItinerary\n377\tBack\n564\tm\n566\tkm\n"));
        handler.setScreen(&screen);
        screen.setSize(240, 320);
        screen.init();
        screen.show();
    }
    ~ItineraryFixture() { handler.setScreen(nullptr); }

    void loadGraph(test::Graph graph) {
        graph.value13 = 1;
        graph.total4 = 0;
        ASSERT_EQ(test::load(*session.route, graph), RouteData::kTaken);
        loop.prepare();
        handler.setEngine(&loop.engine());
    }
    // Starts the walk and runs the scheduler until its task ends.
    void walk() {
        handler.start();
        for (int32_t i = 0; i < 200 && handler.taskRegistered(); ++i) {
            (void)core.scheduler().runPass();
        }
        ASSERT_FALSE(handler.taskRegistered());
    }
    // Puts the vehicle on the route, metres into segment id.
    void vehicleAt(int32_t id, int32_t metres) {
        session.trackerStatus.status = TrackerStatus::Kind::kOnRoute;
        session.trackerStatus.segmentId = id;
        session.trackerStatus.distanceIn = metres;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (CdeckItem* row = screen.headItem(); row != nullptr; row = row->next) {
            out.push_back(FakeCore::quoted(String(row->label)));
        }
        return out;
    }
    // The ids of the highlighted rows.
    std::vector<int32_t> highlighted() const {
        std::vector<int32_t> out;
        for (CdeckItem* row = screen.headItem(); row != nullptr; row = row->next) {
            if (static_cast<CdeckIconItem*>(row)->isHighlighted()) {
                out.push_back(row->itemId);
            }
        }
        return out;
    }

    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    ItineraryHandler handler{ItineraryHandler::Parts{core, session, settings}};
    ItineraryScreen screen{core, handler};
};

ItineraryEntry itineraryEntry(int32_t index, const char* names) {
    ItineraryEntry entry;
    entry.index = index;
    entry.names = String(names);
    entry.distance = 150;
    return entry;
}

// Each update: the change bits with the entry the handler holds.
struct ItineraryUpdate {
    int32_t bits;
    int32_t index;
    const char* names;
};

TEST(ItineraryScreenTest, RowsFollowTheChangeBits) {
    struct Case {
        const char* name;
        std::vector<ItineraryUpdate> updates;
        std::vector<std::string> rows;
        bool done;
    };
    const Case cases[] = {
        {"idle, then an entry before the idle row",
         {{2, -1, "Not running"}, {4, 0, "Oak Street"}},
         {"\"Oak Street\"", "\"Not running\""},
         false},
        {"three entries in order",
         {{4, 0, "Oak Street"}, {4, 1, "Elm Street"}, {4, 2, "Pine Road"}},
         {"\"Oak Street\"", "\"Elm Street\"", "\"Pine Road\""},
         false},
        {"the destination with no idle row removes nothing",
         {{4, 0, "Oak Street"}, {4 | 8, 1, "Elm Street"}},
         {"\"Oak Street\"", "\"Elm Street\""},
         true},
        {"2, 4 and 8 in one update: the first row goes last and is removed",
         {{2 | 4 | 8, 0, "Oak Street"}},
         {"\"Oak Street\""},
         true},
        {"a restart empties the list",
         {{4, 0, "Oak Street"}, {4, 1, "Elm Street"}, {1, -1, ""}, {4, 0, "Pine Road"}},
         {"\"Pine Road\""},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItineraryFixture f;
        for (const ItineraryUpdate& update : c.updates) {
            f.screen.applyChanges(update.bits, itineraryEntry(update.index, update.names));
        }
        EXPECT_EQ(f.labels(), c.rows);
        EXPECT_EQ(f.handler.done(), c.done);
        EXPECT_TRUE(f.handler.listReady());
        // With the handler holding no entries, the highlight falls on entry 0.
        EXPECT_EQ(f.screen.selectedIndex(), 0);
    }
}

TEST(ItineraryScreenTest, ARowShowsTheSignTheDistanceAndTheNames) {
    ItineraryFixture f;
    ItineraryEntry entry = itineraryEntry(0, "Oak Street");
    entry.signValue = 6;
    f.screen.applyChanges(4, entry);
    auto* row = dynamic_cast<CdeckIconItem*>(f.screen.headItem());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->itemId, 0);
    ASSERT_NE(row->image.get(), nullptr);
    EXPECT_EQ(row->image->getHeight(), 7);  // the maneuver picture of kind 6
    EXPECT_EQ(FakeCore::quoted(String(row->sideText())), "\"150 m\"");
}

// Over the real handler: one row per entry in route order, none left over at the destination,
// and the highlight on the entry the vehicle is on.
TEST(ItineraryScreenTest, TheWalkFillsTheListInRouteOrder) {
    ItineraryFixture f;
    const test::ManeuverRoute route = test::maneuverRoute(test::tenManeuverLegs());
    f.loadGraph(route.graph);
    f.walk();
    ASSERT_EQ(f.handler.entryCounter(), 10);
    ASSERT_EQ(f.screen.itemCount(), 10);
    EXPECT_EQ(f.screen.tailRow(), nullptr);
    EXPECT_TRUE(f.handler.done());
    const std::vector<std::string> rows = f.labels();
    const std::vector<test::Leg> legs = test::tenManeuverLegs();
    int32_t id = 0;
    for (CdeckItem* row = f.screen.headItem(); row != nullptr; row = row->next) {
        EXPECT_EQ(row->itemId, id++);
    }
    for (size_t i = 0; i + 1 < legs.size(); ++i) {
        EXPECT_NE(rows[i].find(legs[i + 1].name), std::string::npos) << rows[i];
    }

    // No tracker position: the first entry.
    EXPECT_EQ(f.handler.currentIndex(), -1);
    EXPECT_EQ(f.highlighted(), std::vector<int32_t>{0});
    // The vehicle moves along the route: the current entry never goes back, runs from the
    // first to the last, and the highlight follows it alone.
    int32_t before = 0;
    for (size_t s = 0; s < route.routeIds.size(); ++s) {
        SCOPED_TRACE(s);
        f.vehicleAt(route.routeIds[s], route.lengths[s] / 2);
        const int32_t current = f.handler.currentIndex();
        EXPECT_GE(current, before);
        before = current;
        f.screen.selectCurrent();
        EXPECT_EQ(f.highlighted(), std::vector<int32_t>{current});
        ASSERT_NE(f.screen.focusedItem(), nullptr);
        EXPECT_EQ(f.screen.focusedItem()->itemId, current);
    }
    f.vehicleAt(route.routeIds.front(), 0);
    EXPECT_EQ(f.handler.currentIndex(), 0);
    f.vehicleAt(route.routeIds.back(), route.lengths.back() - 1);
    EXPECT_EQ(f.handler.currentIndex(), 9);

    // An index at or past the count selects entry 0; -1 moves the highlight there too.
    f.screen.selectIndex(4);
    EXPECT_EQ(f.highlighted(), std::vector<int32_t>{4});
    f.screen.selectIndex(10);
    EXPECT_EQ(f.highlighted(), std::vector<int32_t>{0});
    f.screen.selectIndex(4);
    f.screen.selectIndex(-1);
    EXPECT_EQ(f.highlighted(), std::vector<int32_t>{0});
}

TEST(ItineraryScreenTest, OneEntryIsSelectedAtEverySelectCurrent) {
    ItineraryFixture f;
    f.loadGraph(test::straightRoad());
    f.walk();
    ASSERT_EQ(f.handler.entryCounter(), 1);
    f.vehicleAt(1, 0);
    ASSERT_EQ(f.handler.currentIndex(), 0);
    f.screen.selectCurrent();
    EXPECT_EQ(f.highlighted(), std::vector<int32_t>{0});
    // The same index again still moves the highlight when the itinerary holds one entry.
    static_cast<CdeckIconItem*>(f.screen.headItem())->setHighlighted(false);
    f.screen.selectCurrent();
    EXPECT_EQ(f.highlighted(), std::vector<int32_t>{0});
}

TEST(ItineraryScreenTest, PoppedTheWalkStopsAndTheListEmpties) {
    ItineraryFixture f;
    f.loadGraph(test::maneuverRoute(test::tenManeuverLegs()).graph);
    f.handler.start();
    (void)f.handler.step();
    ASSERT_EQ(f.screen.itemCount(), 1);
    f.screen.onPopped();
    EXPECT_TRUE(f.handler.stopRequested());
    (void)f.handler.step();
    EXPECT_FALSE(f.handler.taskRegistered());
    EXPECT_EQ(f.screen.itemCount(), 0);
}

TEST(ItineraryScreenTest, TheDialogResultClosesOnlyWhenConfirmed) {
    ItineraryFixture f;
    f.screen.applyChanges(4, itineraryEntry(0, "Oak Street"));
    f.core.calls.clear();
    f.screen.onClose();
    EXPECT_EQ(f.takeCalls(), "releaseHelper(0,0)\n");
    EXPECT_EQ(f.screen.itemCount(), 1);
    f.screen.onAnswer(0, 0);
    EXPECT_EQ(f.takeCalls(), "goBack(1)\nreleaseHelper(0,0)\n");
    EXPECT_EQ(f.screen.itemCount(), 0);
    EXPECT_EQ(f.screen.selectedIndex(), -1);
    EXPECT_EQ(f.screen.highlightedRow(), nullptr);
}

}  // namespace
}  // namespace kelvor::screentest
