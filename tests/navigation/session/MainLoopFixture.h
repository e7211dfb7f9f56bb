/*
 * Replaces the neighbours of a main loop with hand-written doubles, so that a test decides what
 * the loop is told and can read back what it asked for. Questions are answered from constants or
 * public fields that a test may change between steps; many of the commands are kept as text lines
 * in call order. In the fixture a position goes from the scripted source, owned by the session, to
 * the loop, while routes are encoded into records and fed to the session's route data. The
 * itinerary tests build their own fixture from the same settings and place doubles, so a changed
 * default here reaches them too.
 */
#pragma once
// What the main loop's tests share: settings and a route session that record what they are
// asked, a renderer that records its calls, a position source the test feeds fix by fix, and a
// fixture that builds a main loop over FakeCore and a navigation session.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LocationContext.h"
#include "foundation/PositionSource.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "guidance/SoundTable.h"
#include "navigation/session/GuidanceRenderer.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSessionLink.h"
#include "platform/Image.h"
#include "tests/support/ui/FakeCore.h"
#include "tools/replay/TrackRoute.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor::test {

class PlainPlaces : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    // Resetting out drops whatever image the caller's reference held before, so an old picture
    // cannot pass for an answer.
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class NoStoredPosition : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    // A default-built fix, in contrast to FakeNavigationSettings::lastPosition(), which does start
    // with coordinates. The session and the loop's settings therefore disagree about a last
    // position unless a test changes one of them.
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// Getters read their field at the moment of the call, so a test can change a setting between two
// steps and the next question sees it. Getters that return a literal have no field behind them; a
// test that needs another answer there has to add one.
class FakeNavigationSettings : public NavigationSettings {
public:
    int32_t unitSetting() const override { return unit; }
    int32_t keepBacklight() const override { return backlight; }
    bool autoRerouteOff() const override { return rerouteOff; }
    bool testDriveMode() const override { return testDrive; }
    bool gpsConfigured() const override { return gps; }
    bool nightMode() const override { return night; }
    int32_t viewMode() const override { return view; }
    int32_t viewDimension() const override { return dimension; }
    int32_t displayOption() const override { return display; }
    int32_t guidanceScreenId() const override { return screenId; }
    // Writes the field that guidanceScreenId() reads, so a later question gets the new id.
    void setGuidanceScreenId(int32_t id) override { screenId = id; }
    bool siblingScreens() const override { return siblings; }
    int32_t streetIndent() const override { return indent; }
    bool sharedConfirmCommand() const override { return sharedConfirm; }
    bool edgeKeys() const override { return edge; }
    bool onlineConfiguration() const override { return online; }
    bool connectionChoiceEnabled() const override { return false; }
    bool routeSessionFlag() const override { return false; }
    int32_t idleTimeMs() const override { return idleMs; }
    int32_t reportPeriodMs() const override { return reportMs; }
    int32_t mapOverlayMode() const override { return 0; }
    std::array<int32_t, 2> lastPosition() const override { return stored; }
    // Replaces the pair that lastPosition() returns, latitude first, and counts the call, so a
    // test can tell a second store of the same position from no store at all.
    void storeLastPosition(int32_t latitude, int32_t longitude) override {
        stored = {latitude, longitude};
        ++stores;
    }
    bool trafficOption() const override { return traffic; }
    bool trafficDisabled() const override { return trafficOff; }
    // Clears the option and the preference but leaves trafficOff alone, so trafficDisabled()
    // answers the same before and after. No getter reads trafficPreference; a test looks at the
    // field itself.
    void switchTrafficOff() override {
        traffic = false;
        trafficPreference = false;
    }
    bool trafficDetail() const override { return detail; }
    int32_t routePreference() const override { return preference; }
    int32_t requestPreference() const override { return 0; }
    bool extraPreference() const override { return false; }
    std::array<bool, 2> reportOptions() const override { return reports; }
    bool firstRouteDone() const override { return firstRoute; }
    void setFirstRouteDone(bool done) override { firstRoute = done; }
    // Goes to a field of its own, so viewDimension() keeps its old answer: after
    // setViewDimension(1) dimensionSet is 1 and dimension is still 0. setDisplayOption() works the
    // same way with optionSet, while setNightMode() does change what nightMode() returns.
    void setViewDimension(int32_t dimension) override { dimensionSet = dimension; }
    void setDisplayOption(int32_t option) override { optionSet = option; }
    void setNightMode(bool on) override { night = on; }
    bool soundOption() const override { return sound; }
    int32_t routeUpdatePreference() const override { return updatePreference; }
    void setReportPeriodMs(int32_t ms) override { reportMs = ms; }
    bool storedPositionOption() const override { return storedPosition; }
    String applicationName() const override { return String("Kelvor"); }

    int32_t unit = 0;
    int32_t backlight = 0;
    bool rerouteOff = false;
    bool testDrive = false;
    bool gps = false;
    bool night = false;
    int32_t view = 2;
    bool online = false;
    int32_t idleMs = 0;
    int32_t reportMs = 60000;
    // The same latitude and longitude that loadTrack() uses as the origin of its routes.
    std::array<int32_t, 2> stored{52000000, 13000000};
    int32_t stores = 0;
    bool traffic = false;
    bool trafficOff = false;
    bool trafficPreference = true;
    bool detail = false;
    int32_t preference = 0;
    std::array<bool, 2> reports{};
    bool firstRoute = false;
    // With -1 as the start value, a test can tell a setter that was not called from one called
    // with 0.
    int32_t dimensionSet = -1;
    int32_t optionSet = -1;
    int32_t updatePreference = 1;
    bool sound = false;
    int32_t dimension = 0;
    int32_t screenId = 400;
    bool siblings = false;
    int32_t indent = 0;
    bool sharedConfirm = false;
    bool edge = true;
    int32_t display = 0;
    bool storedPosition = true;
};

// Records every call as a line; flags and answers are fields.
class RecordingRouteSession : public RouteSessionLink {
public:
    bool requestCancelled() const override { return cancelled; }
    void clearRequestCancelled() override { cancelled = false; }
    void setRequestFinished() override { calls.push_back("requestFinished"); }
    int32_t savedState() const override { return saved; }
    // Only records the call. It does not raise cancelled, so requestCancelled() turns true only
    // when the test sets the field.
    void cancelRequest() override { calls.push_back("cancelRequest"); }
    bool alternativeRoutePending() const override { return pending; }
    void cancelRoute(int32_t a, int32_t b) override {
        calls.push_back("cancelRoute(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void recalculate(int32_t kind) override {
        calls.push_back("recalculate(" + std::to_string(kind) + ")");
    }
    // Of the arguments only the flag is kept, as 1 or 0; the two locations leave no trace.
    void startRoute(const SharedRef<Location>&, const SharedRef<Location>&, bool t) override {
        calls.push_back(std::string("startRoute(") + (t ? "1" : "0") + ")");
    }
    void arrive() override { calls.push_back("arrive"); }
    void setGuidanceStartFlags() override { calls.push_back("guidanceStartFlags"); }
    void lowerRequestPriority(int32_t p) override {
        calls.push_back("lowerRequestPriority(" + std::to_string(p) + ")");
    }
    // This call and itineraryChanged() are dropped without a line, so calls cannot show whether
    // they happened.
    void expireAlternatives(int32_t) override {}
    void itineraryChanged(int32_t) override {}
    // Reports success each time, and records the trigger but not the status it came with.
    bool sendRouteUpdate(const TrackerStatus&, int32_t trigger) override {
        calls.push_back("sendRouteUpdate(" + std::to_string(trigger) + ")");
        return true;
    }
    // The enum value is the index into notices, which has five slots. A Notice value of 5 or more
    // would read past the array, so the array has to grow with the enum.
    bool notice(Notice which) const override { return notices[static_cast<size_t>(which)]; }
    void clearNotice(Notice which) override { notices[static_cast<size_t>(which)] = false; }
    void announceTraffic() override { calls.push_back("announceTraffic"); }
    void replayModePrompt() override { calls.push_back("replayModePrompt"); }
    void guidanceStarts(NavSession&) override { ++starts; }
    // Distances go to a list of their own, in order of arrival; their place among the lines in
    // calls is not kept.
    void remainingDistance(int32_t metres) override { remaining.push_back(metres); }

    // Compares whole lines, arguments included. With recalculate(1), recalculate(2) and
    // recalculate(1) recorded, count("recalculate(1)") gives 2 and count("recalculate") gives 0.
    int32_t count(const std::string& call) const {
        int32_t n = 0;
        for (const std::string& c : calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    bool cancelled = false;
    bool pending = false;
    int32_t saved = 0;
    std::array<bool, 5> notices{};
    std::vector<std::string> calls;
    int32_t starts = 0;
    std::vector<int32_t> remaining;
};

// Writes into a vector it only refers to, which must outlive the renderer; the lines can still be
// read once the renderer is gone. Calls with an empty body or a bare return value, such as
// paintTo() and tiltBy(), add no line.
class RecordingRenderer : public GuidanceRenderer {
public:
    explicit RecordingRenderer(std::vector<std::string>& calls) : calls_(calls) {}
    int32_t requestRender(const RouteData*, ProjectionHelper*, const IdHistory*) override {
        calls_.push_back("requestRender");
        return 1;
    }
    void setLayer(int32_t layer, SharedRef<Image>) override {
        calls_.push_back("setLayer(" + std::to_string(layer) + ")");
    }
    void setRenderListener(RenderListener*) override { calls_.push_back("setRenderListener"); }
    void resize(int32_t, int32_t) override { calls_.push_back("resize"); }
    bool isBusy() const override { return false; }
    void setManeuvers(const ManeuverPicture*) override { calls_.push_back("setManeuvers"); }
    void setPalette(bool day) override {
        calls_.push_back(std::string("setPalette(") + (day ? "day" : "night") + ")");
    }
    void clearView() override { calls_.push_back("clearView"); }
    void paintTo(Graphics&, int32_t, int32_t) override {}
    bool routePlaceInPicture(int32_t, int32_t&, int32_t&) override { return false; }
    void showMap(int32_t, int32_t, int32_t) override { calls_.push_back("showMap"); }
    void setCoveredAreas(const CoveredAreas&) override {}
    void setDisplayOption(int32_t) override { calls_.push_back("setDisplayOption"); }
    int32_t tiltBy(int32_t) override { return 0; }
    void setViewMode(int32_t) override { calls_.push_back("setViewMode"); }
    void createOverlays() override {}
    void createPalettes() override { calls_.push_back("createPalettes"); }
    void renderMap(const TrackerStatus*, int32_t overview) override {
        // Any overview value other than 0 gives the same line, so the value itself cannot be
        // checked.
        calls_.push_back(overview != 0 ? "renderMap(overview)" : "renderMap");
    }
    void showManeuver(int32_t, int32_t) override { calls_.push_back("showManeuver"); }
    void renderManeuver() override { calls_.push_back("renderManeuver"); }
    void updateManeuverMarker(const TrackerStatus&) override { calls_.push_back("marker"); }

private:
    std::vector<std::string>& calls_;
};

// A source whose fixes the test hands over one at a time.
class ScriptedSource : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return available; }
    // Hands out the latest fix as often as it is asked; only the returned count tells a new fix
    // from a repeated one. Before the first deliver() that is a default fix with count 0.
    uint32_t getFix(GpsFix& out) override {
        out = fix;
        return count;
    }
    uint32_t fixCount() override { return count; }
    int32_t sourceKind() const override { return kind; }

    // A new fix completed at stamp.
    void deliver(int32_t status, uint32_t stamp) {
        // Starting from a default fix keeps fields of the previous delivery from leaking into this
        // one.
        fix = GpsFix();
        fix.status = status;
        // Only a valid status carries coordinates. Two valid deliveries in a row give the same
        // place, differing in stamp and count, so a test that needs movement must write to fix
        // itself.
        fix.latitude = status == GpsFix::kStatusValid ? 52100000 : GpsFix::kNoCoordinate;
        fix.longitude = status == GpsFix::kStatusValid ? 13100000 : GpsFix::kNoCoordinate;
        fix.stamp = static_cast<int32_t>(stamp);
        ++count;
    }

    GpsFix fix;
    uint32_t count = 0;
    bool available = true;
    int32_t kind = kKindSerial;
};

// Hands a route's header, data blocks and point table to route; the first refusal, or kTaken.
inline RouteData::RecordResult loadRouteRecords(RouteData& data,
                                                const RouteRecordWriter::Route& route) {
    RouteRecordWriter writer(route);
    std::vector<std::vector<uint8_t>> blocks;
    // A route that cannot be encoded returns before clear(), so data keeps the route it had. The
    // caller sees kMalformed, the same value a refused record may give.
    if (writer.status() != RouteRecordWriter::kOk ||
        writer.dataBlocks(16, blocks) != RouteRecordWriter::kOk) {
        return RouteData::kMalformed;
    }
    data.clear();
    RouteData::RecordResult result = data.receiveRecord(RouteData::kHeaderRecord, writer.header());
    // The header goes first and the blocks follow in order; the loop stops at the first result
    // other than kTaken, which is then returned unchanged. Records taken before it stay in data.
    for (size_t i = 0; i < blocks.size() && result == RouteData::kTaken; ++i) {
        result = data.receiveRecord(RouteData::kDataBlock, blocks[i]);
    }
    // A route without a point table is complete after its blocks; no empty record is sent for it.
    if (result == RouteData::kTaken && !writer.pointTable().empty()) {
        result = data.receiveRecord(RouteData::kPointTable, writer.pointTable());
    }
    return result;
}

class MainLoopFixture : public ::testing::Test {
protected:
    MainLoopFixture() {
        // The members, the loop among them, are already built when this body runs, so the clock is
        // set only after the loop's constructor has finished.
        core.services.setUptime(100000);
        auto owned = std::make_unique<ScriptedSource>();
        // The raw pointer is taken before the move because owned is null afterwards. The session
        // owns the source, so source dangles if a test replaces session.positionSource.
        source = owned.get();
        session.positionSource = std::move(owned);
        loop.attachRouteSession(&link);
    }

    // Hands the route along the points (metres of the origin) to the session, with its tile
    // table, as the route session would.
    void loadTrack(const std::vector<RouteRecordWriter::Point>& points) {
        RouteRecordWriter::Route route;
        // A failed ASSERT leaves only this function, not the test that called it; a test that
        // cannot go on without a route has to check for the failure itself.
        ASSERT_EQ(TrackRoute::alongPoints(points, 52000000, 13000000, route), TrackRoute::kOk);
        ASSERT_EQ(loadRouteRecords(*session.route, route), RouteData::kTaken);
    }

    // Runs one step with the clock at now.
    int32_t stepAt(uint32_t now) {
        // The clock is set before the step so that the step runs at now. The value is absolute:
        // stepAt(100500) is 500 after the constructor's 100000.
        core.services.setUptime(now);
        return loop.step();
    }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse.
    // The session needs core, places and stored, and the loop needs the session, settings and
    // sounds, so loop has to stay below them; link also outlives the loop that holds its address.
    FakeCore core;
    PlainPlaces places;
    NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    FakeNavigationSettings settings;
    SoundTable sounds{1, nullptr, 250, 28000};
    RecordingRouteSession link;
    std::vector<std::string> rendererCalls;
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    ScriptedSource* source = nullptr;
};

}  // namespace kelvor::test
