// What the suites of the guided route's screens (404, 405, 800) share: a navigation session on
// a FakeCore with a route written by the route record writer along a straight track (segments
// of eight 10 m points, remaining distances and times at 10 m/s), its event entries, and the
// real NavHelper over it. The general handler's traffic picture of kind k is (10 k) x 8; kind 0
// has none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/api/CommonScreenHandler.h"
#include "foundation/LocationContext.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "navigation/session/NavHelper.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/NetFakes.h"
#include "tools/replay/TrackRoute.h"
#include "tools/routecodec/RouteRecordWriter.h"
#include "ui/HandlerBase.h"

namespace kelvor::screentest {

class RoutePlaces final : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class RouteSessionSettings final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

class TrafficPictures final : public HandlerBase, public CommonScreenHandler {
public:
    explicit TrafficPictures(NavigatorCore& core) : HandlerBase(core, -1) {}
    void setMessage(ProgressCancelListener*, const String&, bool) override {}
    void setChoice(DialogListener*, const String&, bool, int32_t, int32_t, bool, Font*) override {}
    void setProgress(const String&, const StringList&, int32_t, int32_t) override {}
    void setText(const String&) override {}
    void setStatusText(const String&) override {}
    void askExit(const String&) override {}
    ProgressCancelListener* messageListener() const override { return nullptr; }
    void setFlag(uint8_t) override {}
    uint8_t flag() const override { return 0; }
    void getTrafficImage(SharedRef<Image>& out, int32_t kind) override {
        if (kind > 0) {
            out = SharedRef<Image>(std::make_unique<FakeImage>(10 * kind, 8));
        }
    }
    void getManeuverImage(SharedRef<Image>& out, int32_t kind, bool) override {
        out = SharedRef<Image>(std::make_unique<FakeImage>(1, kind + 1));
    }
};

// An event entry: where it lies (remaining distance), kind, text, flags and delay in minutes.
inline RouteRecordWriter::Event routeEvent(int32_t remaining, int16_t kind,
                                           const std::string& text, int16_t flags,
                                           int16_t delayMinutes) {
    RouteRecordWriter::Event event;
    event.index1 = remaining;
    event.index2 = remaining;
    event.word1 = kind;
    event.word2 = flags;
    event.text = text;
    event.values[0] = delayMinutes;
    return event;
}

struct RouteDataFixture : ScreenFixture {
    explicit RouteDataFixture(int32_t width = 240, int32_t height = 320,
                              const Prepare& prepare = nullptr)
        : ScreenFixture(width, height, prepare) {
        core.handlers[-1] = &pictures;
        core.navigation = &session;
    }

    // A straight route north of metres (a segment per 70 m) with events and a time stamp.
    void loadRoute(int32_t metres, const std::vector<RouteRecordWriter::Event>& events,
                   int32_t timeStamp = 0) {
        RouteRecordWriter::Route route;
        std::vector<RouteRecordWriter::Point> points;
        for (int32_t y = 0; y <= metres; y += 10) {
            points.push_back({0, y});
        }
        ASSERT_EQ(TrackRoute::alongPoints(points, 52000000, 13000000, route), TrackRoute::kOk);
        route.events = events;
        route.timeStamp = timeStamp;
        loadWritten(route);
    }

    // Writes route and loads it into the session's route data.
    void loadWritten(const RouteRecordWriter::Route& route) {
        RouteRecordWriter writer(route);
        std::vector<std::vector<uint8_t>> blocks;
        ASSERT_EQ(writer.status(), RouteRecordWriter::kOk);
        ASSERT_EQ(writer.dataBlocks(16, blocks), RouteRecordWriter::kOk);
        RouteData& data = *session.route;
        data.clear();
        ASSERT_EQ(data.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
        for (const std::vector<uint8_t>& block : blocks) {
            ASSERT_EQ(data.receiveRecord(RouteData::kDataBlock, block), RouteData::kTaken);
        }
        if (!writer.pointTable().empty()) {
            ASSERT_EQ(data.receiveRecord(RouteData::kPointTable, writer.pointTable()),
                      RouteData::kTaken);
        }
    }

    TrafficPictures pictures{core};
    RoutePlaces places;
    RouteSessionSettings noStored;
    NavSession session{core.services, places, noStored};
    testing::TableConfigReader netConfig;
    SoundTable sounds{1, nullptr, 250, 28000};
    NavHelper helper{
        NavHelper::Parts{core, session, settings, netConfig, places, core.services, sounds}};
};

}  // namespace kelvor::screentest
