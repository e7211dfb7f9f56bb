#include "screens/Screen404.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/AppLocation.h"
#include "screens/ScreenFonts.h"
#include "tests/screens/RouteDataFixture.h"
#include "tests/screens/SearchedPlace.h"
#include "tools/replay/TrackRoute.h"
#include "ui/text/UiConfig.h"
#include "ui/text/WrappedText.h"

namespace kelvor::screentest {
namespace {

// Route data whose segments' shapes (or records) of the chosen ids cannot be read.
class PatchyRoute final : public RouteData {
public:
    using RouteData::RouteData;
    LookupResult fillShape(int32_t id, SegmentShape& shape) const override {
        return unreadableShapes.count(id) != 0 ? kNotAvailable : RouteData::fillShape(id, shape);
    }
    LookupResult fillSegment(int32_t id, SegmentRecord& record) const override {
        return noRecords ? kNotAvailable : RouteData::fillSegment(id, record);
    }
    std::set<int32_t> unreadableShapes;
    bool noRecords = false;
};

// A straight route of three 700 m segments (2100, 1400 and 700 m left at their starts) with
// 3000, 1800 and 600 s left: the first segment takes 1200 s.
struct SummaryFixture : RouteDataFixture {
    explicit SummaryFixture(const std::vector<RouteRecordWriter::Event>& events = {},
                            int32_t height = 320)
        : RouteDataFixture(240, height) {
        EXPECT_TRUE(core.setTexts(
            "245\tTo\n249\tMap point\n294\tHeading\n297\tArrival\n327\tleft\n330\tDistance\n"
            "331\tTime\n345\t+<minutes> min\n377\tBack\n496\tMy position\n564\tm\n566\tkm\n"
            "552\tN\n553\tNE\n"));
        auto patchy = std::make_unique<PatchyRoute>(core.services);
        route = patchy.get();
        session.route = std::move(patchy);
        RouteRecordWriter::Route written;
        std::vector<RouteRecordWriter::Point> points;
        for (int32_t y = 0; y <= 2100; y += 100) {
            points.push_back({0, y});
        }
        EXPECT_EQ(TrackRoute::alongPoints(points, 52000000, 13000000, written), TrackRoute::kOk);
        EXPECT_EQ(written.segments.size(), 3u);
        const int32_t times[] = {3000, 1800, 600};
        for (size_t i = 0; i < written.segments.size() && i < 3; ++i) {
            written.segments[i].forward.remainingTime = times[i];
        }
        written.events = events;
        loadWritten(written);
        core.services.clock().secondsOfDay = 86000;  // 23:53:20
        screen.setSize(240, height);
        screen.init();
    }
    // The vehicle on segment id, metres into it, moving north.
    void vehicleAt(int32_t id, int32_t metres) {
        session.trackerStatus.status = TrackerStatus::Kind::kOnRoute;
        session.trackerStatus.segmentId = id;
        session.trackerStatus.distanceIn = metres;
        session.trackerStatus.heading = 0;
        session.trackerStatus.speed = 100;
    }
    static std::string text(const SharedString& s) { return FakeCore::quoted(String(s)); }

    PatchyRoute* route = nullptr;
    Screen404 screen{core, helper};
};

// Part way into a segment the distance is what is left of it and the time shrinks with the
// share of the segment driven; the arrival is the local clock on, past midnight.
TEST(Screen404Test, RecomputePartWayIntoASegment) {
    SummaryFixture f;
    const struct {
        int32_t into;
        const char* distance;
        const char* time;
        const char* arrival;
    } cases[] = {
        {0, "\"2.1 km\"", "\"00:50 left\"", "\"00:43\""},
        {350, "\"1.8 km\"", "\"00:40 left\"", "\"00:33\""},
        {700, "\"1.4 km\"", "\"00:30 left\"", "\"00:23\""},
        // Past the segment's end (a late tracker): never less than the next segment's time.
        {900, "\"1.2 km\"", "\"00:30 left\"", "\"00:23\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.into);
        f.vehicleAt(1, c.into);
        f.screen.onForwardedEvent(0, 0);
        EXPECT_EQ(SummaryFixture::text(f.screen.distanceText()), c.distance);
        EXPECT_EQ(SummaryFixture::text(f.screen.timeText()), c.time);
        EXPECT_EQ(SummaryFixture::text(f.screen.arrivalText()), c.arrival);
    }
}

// The delay line needs the online configuration and an event ahead of the vehicle; an event
// behind it does not count.
TEST(Screen404Test, TheTrafficLineWantsOnlineAndAnEventAhead) {
    const struct {
        const char* name;
        bool online;
        std::vector<RouteRecordWriter::Event> events;
        const char* traffic;
        int32_t delay;
    } cases[] = {
        {"online, an event ahead", true, {routeEvent(1000, 3, "Jam", 0, 12)}, "\"+12 min\"", 12},
        {"offline", false, {routeEvent(1000, 3, "Jam", 0, 12)}, "null", 0},
        {"only an event behind", true, {routeEvent(2000, 3, "Jam", 0, 12)}, "null", 0},
        {"no events", true, {}, "null", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryFixture f(c.events);
        f.settings.online = c.online;
        f.vehicleAt(1, 350);  // 1750 m left
        f.screen.refresh();
        EXPECT_EQ(SummaryFixture::text(f.screen.trafficText()), c.traffic);
        EXPECT_EQ(f.screen.trafficDelay(), c.delay);
    }
}

TEST(Screen404Test, HeadingFromTheFreshOrThePreviousStatus) {
    SummaryFixture f;
    f.vehicleAt(1, 0);
    f.session.previousTrackerStatus.heading = 45;
    f.session.previousTrackerStatus.speed = 50;
    f.core.currentFix = true;
    f.screen.recompute();
    EXPECT_EQ(SummaryFixture::text(f.screen.headingText()), "\"N\"");
    // Without a fresh fix the previous status counts.
    f.core.currentFix = false;
    f.screen.recompute();
    EXPECT_EQ(SummaryFixture::text(f.screen.headingText()), "\"NE\"");
    // Standing still: no heading.
    f.session.previousTrackerStatus.speed = 0;
    f.screen.recompute();
    EXPECT_EQ(SummaryFixture::text(f.screen.headingText()), "\"--\"");
}

// On foot (mode 6) the values come once, at onShow: the walking distance and the local clock;
// position updates leave them.
TEST(Screen404Test, OnFootTheWalkingDistanceAndTheClock) {
    const struct {
        const char* name;
        int32_t legSegment;  // 0: no tracker position
        int32_t legDistance;
        std::set<int32_t> unreadableShapes;
        bool noRecords;
        int32_t metres;
        const char* distance;
    } cases[] = {
        {"the leg on the first segment", 1, 250, {}, false, 250, "\"250 m\""},
        {"the segments' lengths", 0, 0, {}, false, 2100, "\"2.1 km\""},
        // The last segment is measured by its shape alone: unreadable, it adds nothing.
        {"an unreadable shape", 0, 0, {3}, false, 1400, "\"1.4 km\""},
        {"nothing measurable", 0, 0, {}, true, -1, "\"--\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryFixture f;
        f.helper.announceMode(Screen404::kModeNoRoute);
        f.route->unreadableShapes = c.unreadableShapes;
        f.route->noRecords = c.noRecords;
        if (c.legSegment != 0) {
            f.vehicleAt(c.legSegment, c.legDistance);
        }
        EXPECT_EQ(f.screen.walkingDistance(), c.metres);
        f.screen.onShow();
        EXPECT_EQ(SummaryFixture::text(f.screen.clockText()), "\"23:53\"");
        RecordingGraphics g(240, 320);
        f.screen.paintBody(g);
        const std::vector<std::string> texts = drawnTexts(g, "drawString");
        bool shown = false;
        for (const std::string& t : texts) {
            shown = shown || "\"" + t.substr(0, t.find('@')) + "\"" == c.distance;
        }
        EXPECT_TRUE(shown) << c.distance;
        // A position update changes nothing on foot.
        f.vehicleAt(2, 100);
        f.screen.onForwardedEvent(0, 0);
        EXPECT_EQ(SummaryFixture::text(f.screen.distanceText()), "null");
    }
}

TEST(Screen404Test, TheDestinationByKindAndCutToFourLines) {
    SummaryFixture f;
    const struct {
        int32_t kind;
        const char* title;
        const char* shown;
    } cases[] = {
        {11, "Somewhere", "\"Map point\""},
        {12, "Somewhere", "\"My position\""},
        {1, "Main Street 5", "\"Main Street 5\""},
    };
    for (const auto& c : cases) {
        auto place = std::make_unique<AppLocation>(f.places, c.kind);
        place->title = String(c.title);
        f.session.destination = SharedRef<Location>(std::move(place));
        f.screen.onShow();
        EXPECT_EQ(FakeCore::quoted(f.screen.destinationName()), c.shown);
    }
    // Guided to a house the address search found: the session's destination is emptied for
    // the next target once guidance starts, and the route keeps its own. The house has no
    // name: its description stands for it.
    f.session.destination = searchedHouse(f.places, "13", "Church Lane", "Tarnmouth");
    f.session.routeDestination.assign(f.session.destination);
    f.session.adoptPendingTarget();
    f.screen.onShow();
    EXPECT_EQ(FakeCore::quoted(f.screen.destinationName()), "\"13 Church Lane, Tarnmouth\"");
    f.session.routeDestination.reset();
    auto place = std::make_unique<AppLocation>(f.places, 1);
    place->title = String("One\nTwo\nThree\nFour\nFive");
    f.session.destination = SharedRef<Location>(std::move(place));
    f.screen.onShow();
    RecordingGraphics g(240, 320);
    f.screen.paintBody(g);
    EXPECT_EQ(f.screen.destinationLines().lineCount(), 4);
}

// The boxes fill the text height: the spare height (after four rows of boxes, the destination's
// further lines and the delay line) is spread over the four rows and a third of each row's
// growth goes to its margins; nothing is spread where there is no spare height.
TEST(Screen404Test, BoxGeometry) {
    const struct {
        int32_t height;
        const char* destination;
        bool delay;
        bool spare;  // whether the case has spare height
    } cases[] = {
        {320, "Main Street 5", false, true},
        {400, "Main Street 5", false, true},
        {400, "Main Street 5", true, true},
        {200, "One\nTwo\nThree\nFour", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + c.destination);
        SummaryFixture f(c.delay ? std::vector{routeEvent(1000, 3, "Jam", 0, 12)}
                                 : std::vector<RouteRecordWriter::Event>{},
                         c.height);
        f.settings.online = true;
        auto place = std::make_unique<AppLocation>(f.places, 1);
        place->title = String(c.destination);
        f.session.destination = SharedRef<Location>(std::move(place));
        f.vehicleAt(1, 0);
        f.screen.onShow();
        int32_t labelMargin = 0;
        int32_t gap = 0;
        const auto b = f.screen.layoutBoxes(labelMargin, gap);

        const UiConfig& config = f.core.uiConfig();
        const int32_t unit = ScreenFonts::baseSizeUnit(config);
        const int32_t value = ScreenFonts::text(config)->getHeight();
        const int32_t label = ScreenFonts::label(config)->getHeight();
        const int32_t m2 = (unit + 25) * 2 / 100;
        const int32_t h = m2 + 2 * m2 + value + label;
        const int32_t n = f.screen.destinationLines().lineCount();
        const int32_t extra = c.delay ? value : 0;
        const int32_t spare = f.screen.viewportHeight() - 4 * h - (n - 1) * value - extra - 2;
        EXPECT_EQ(spare > 0, c.spare) << spare;
        const int32_t growth = spare > 0 ? spare / 4 : 0;
        const int32_t row = h + growth;
        const int32_t w = f.screen.textWidth();
        EXPECT_EQ(labelMargin, (unit + 5) * 10 / 100);
        EXPECT_EQ(gap, m2 + growth / 3);
        EXPECT_EQ(b[0].left, 2);
        EXPECT_EQ(b[0].top, 1);
        EXPECT_EQ(b[0].right, w - 3);
        EXPECT_EQ(b[0].bottom, (n - 1) * value + row);
        EXPECT_EQ(b[1].top, b[0].bottom + 1);
        EXPECT_EQ(b[1].bottom, b[0].bottom + row);
        EXPECT_EQ(b[2].top, b[1].bottom + 1);
        EXPECT_EQ(b[2].bottom, b[1].bottom + row + extra);
        EXPECT_EQ(b[3].top, b[2].bottom + 1);
        EXPECT_EQ(b[3].bottom, b[2].bottom + row);
        EXPECT_EQ(b[3].right, w / 2);
        EXPECT_EQ(b[4].left, b[3].right + 1);
        EXPECT_EQ(b[4].top, b[3].top);
        EXPECT_EQ(b[4].right, w - 3);
        EXPECT_EQ(b[4].bottom, b[3].bottom);
        // What paintContent answers: the last box's bottom + 2.
        RecordingGraphics g(240, c.height);
        f.screen.paintBody(g);
        EXPECT_EQ(f.screen.paintContent(g), b[4].bottom + 2);
    }
}

}  // namespace
}  // namespace kelvor::screentest
