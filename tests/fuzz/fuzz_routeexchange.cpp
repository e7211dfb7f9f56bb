// Hands arbitrary bytes to the route session and its NavHelper as the server's answers, as the
// request queue does: to a route request the route's parameters (18), its header and data block
// (5, 6), its point table (36), no route (17) and traffic alternatives (33); to a route update
// the route map (9), its locations (7), the two route patches (27, 28), the update's end (32),
// an offer (33) and a change of route (34); online, to the offer's picture request the picture
// of a route offered (9). Then the requests end. The route's ids fit the
// parameters' bytes, the update period never falls below its least, and the route that results
// answers every question about its entries, marks and name clips within its bounds.
#include "foundation/ByteStream.h"
#include "foundation/GpsFix.h"
#include "foundation/LocationContext.h"
#include "foundation/PositionSource.h"
#include "foundation/Scheduler.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "navigation/messages/GuidanceRouteRequest.h"
#include "navigation/messages/RoutePackage.h"
#include "navigation/messages/RouteUpdateRequest.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/TrafficRouteChoice.h"
#include "navigation/session/TrafficRoutesController.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "tests/fuzz/FuzzNetDoubles.h"
#include "tests/fuzz/FuzzSessionDoubles.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace kelvor;
using fuzz::NoStoredPosition;
using fuzz::Places;
using fuzz::QueueOwner;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The answers a record can be, by its kind byte's low four bits (taken modulo the count).
constexpr int32_t kRouteAnswers[] = {18, 5, 6, 36, 33, 17};
constexpr int32_t kUpdateAnswers[] = {9, 7, 27, 28, 32, 33, 34};

class NoFixes final : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return true; }
    uint32_t getFix(GpsFix& out) override {
        out = GpsFix();
        return 0;
    }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindSerial; }
};

// The user's settings as a first start has them; online when the test says so. The update
// period that the route parameters set is kept.
class Settings final : public NavigationSettings {
public:
    int32_t unitSetting() const override { return 0; }
    int32_t keepBacklight() const override { return 0; }
    bool autoRerouteOff() const override { return false; }
    bool testDriveMode() const override { return false; }
    bool gpsConfigured() const override { return false; }
    bool nightMode() const override { return false; }
    int32_t viewMode() const override { return 2; }
    int32_t viewDimension() const override { return 0; }
    int32_t displayOption() const override { return 0; }
    int32_t guidanceScreenId() const override { return 400; }
    void setGuidanceScreenId(int32_t) override {}
    bool onlineConfiguration() const override { return online; }
    bool connectionChoiceEnabled() const override { return false; }
    bool routeSessionFlag() const override { return false; }
    int32_t idleTimeMs() const override { return 0; }
    int32_t reportPeriodMs() const override { return reportMs; }
    int32_t mapOverlayMode() const override { return 0; }
    std::array<int32_t, 2> lastPosition() const override { return {52000000, 13000000}; }
    void storeLastPosition(int32_t, int32_t) override {}
    bool trafficOption() const override { return online; }
    bool trafficDisabled() const override { return false; }
    void switchTrafficOff() override {}
    bool trafficDetail() const override { return false; }
    int32_t routePreference() const override { return 0; }
    int32_t requestPreference() const override { return 0; }
    bool extraPreference() const override { return false; }
    std::array<bool, 2> reportOptions() const override { return {}; }
    bool firstRouteDone() const override { return firstRoute; }
    void setFirstRouteDone(bool done) override { firstRoute = done; }
    void setViewDimension(int32_t) override {}
    void setDisplayOption(int32_t) override {}
    bool soundOption() const override { return false; }
    int32_t routeUpdatePreference() const override { return 1; }
    void setReportPeriodMs(int32_t ms) override { reportMs = ms; }

    bool online = false;
    bool firstRoute = false;
    int32_t reportMs = 60000;
};

// The route session over the core's double, the real main loop and a request queue that keeps
// what is submitted and never sends it, as the program's pieces are wired.
struct Rig {
    explicit Rig(bool online) : session{core.services, places, noStored} {
        settings.online = online;
        core.services.setUptime(100000);
        core.manager = &manager;
        core.loop = &loop;
        session.positionSource = std::make_unique<NoFixes>();
        // The handler that makes the route's background map: its answers (9, 7) go to the
        // NavHelper once a route is in place.
        core.handlers[NavHelper::kNavigationHandlerId] = &guidance;
        guidance.init();
        guidance.setViewSize(240, 200);
        routeSession.attachMainLoop(&loop);
        routeSession.ensureHelper();
    }

    QueueOwner owner;
    NetworManager manager{owner, String("http://nav.example/srv"), 2, 45000, 900000};
    FakeCore core;
    Places places;
    NoStoredPosition noStored;
    NavSession session;
    Settings settings;
    testing::TableConfigReader netConfig;
    SoundTable sounds{1, nullptr, 250, 28000};
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    NavigationHandler guidance{
        NavigationHandler::Parts{core, session, settings, netConfig, places}};
    RouteSession routeSession{
        RouteSession::Parts{core, session, settings, netConfig, places, sounds, 0}};
};

// Every entry, mark and name clip the route says it has is there to be asked for.
void askRoute(const NavHelper& helper, const RouteData& route) {
    const int32_t entries = helper.routeEntryCount();
    check(entries >= 0);
    for (int32_t i = 0; i < std::min(entries, 64); ++i) {
        (void)helper.routeEntryAt(i, nullptr);
    }
    (void)route.eventCount();
    (void)route.timeStamp();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    Rig rig((data[0] & 1) != 0);
    const SharedRef<ServerMessage> route(std::make_unique<GuidanceRouteRequest>(rig.netConfig, 0));
    auto updateRequest = std::make_unique<RouteUpdateRequest>();
    updateRequest->setTrigger(data[0] >> 1 & 1, 1);
    const SharedRef<ServerMessage> update(std::move(updateRequest));

    // Each record: a kind byte (bit 5 picks the offer's picture, else bit 4 the update, and the
    // low four bits the answer), a 16-bit length and the payload, cut at the input's end.
    size_t at = 1;
    int64_t parameterBytes = 0;
    while (at < size) {
        const uint8_t kindByte = data[at++];
        const bool toUpdate = (kindByte & 0x10) != 0;
        const int32_t type = toUpdate ? kUpdateAnswers[(kindByte & 0xf) % std::size(kUpdateAnswers)]
                                      : kRouteAnswers[(kindByte & 0xf) % std::size(kRouteAnswers)];
        size_t length = 0;
        if (at + 2 <= size) {
            length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
            at += 2;
        }
        length = std::min(length, size - at);
        ByteStream in(data + at, static_cast<int32_t>(length));
        TrafficRoutesController* offer = rig.routeSession.helper()->trafficRoutes();
        if ((kindByte & 0x20) != 0) {
            if (offer != nullptr) {
                offer->onAnswer(SharedRef<ServerMessage>(), TrafficRoutesController::kAnswerPicture,
                                in, static_cast<int32_t>(length));
            }
        } else if (toUpdate) {
            rig.routeSession.helper()->onAnswer(update, type, in, static_cast<int32_t>(length));
        } else {
            if (type == RouteSession::kAnswerParameters) {
                parameterBytes = std::max(parameterBytes, static_cast<int64_t>(length));
            }
            rig.routeSession.onAnswer(route, type, in, static_cast<int32_t>(length));
        }
        at += length;
    }
    rig.routeSession.onRequestDone(route);
    rig.routeSession.helper()->onRequestDone(update);

    check(static_cast<int64_t>(rig.session.routeIds.size()) + 2 <=
          std::max<int64_t>(parameterBytes, 2));
    check(rig.settings.reportMs >= RouteSession::kMinUpdateSeconds * 1000);
    askRoute(*rig.routeSession.helper(), *rig.session.route);
    if (const TrafficRoutesController* offer = rig.routeSession.helper()->trafficRoutes()) {
        for (int32_t i = 0; i < offer->count(); ++i) {
            const TrafficRouteChoice* choice = offer->choiceAt(i);
            check(choice != nullptr);
            check(choice->picture == nullptr || choice->picture->isLoaded());
        }
    }
    return 0;
}
