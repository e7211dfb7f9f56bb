// Hands arbitrary bytes to the map views as the server's answers, as the request queue does. The
// first byte picks the navigation handler, whose map request (type 6) is answered with its view
// (9) and the view's places (7), or the route planning handler, whose route request is answered
// with the routes offered (31) and its step requests with the steps' views (9) and places (7).
// Whatever comes, every record that reads has its package, the request ends done or failed, and
// each route offered keeps a detail slot and a mark for each of its steps, which the answer's
// bytes can carry.
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/GpsFix.h"
#include "foundation/Location.h"
#include "foundation/LocationContext.h"
#include "foundation/Scheduler.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/messages/RoutePackage.h"
#include "navigation/messages/RouteResult.h"
#include "navigation/messages/RouteStep.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RoutePlanHandler.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "tests/fuzz/FuzzNetDoubles.h"
#include "tests/fuzz/FuzzSessionDoubles.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/UiComponent.h"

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
using fuzz::Sender;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The answers a record can be, by its kind byte (modulo the count).
constexpr int32_t kAnswers[] = {9, 7, 31};

// The user's settings as a first start has them.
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
    bool onlineConfiguration() const override { return false; }
    bool connectionChoiceEnabled() const override { return false; }
    bool routeSessionFlag() const override { return false; }
    int32_t idleTimeMs() const override { return 0; }
    int32_t reportPeriodMs() const override { return 60000; }
    int32_t mapOverlayMode() const override { return 0; }
    std::array<int32_t, 2> lastPosition() const override { return {52000000, 13000000}; }
    void storeLastPosition(int32_t, int32_t) override {}
    bool trafficOption() const override { return false; }
    bool trafficDisabled() const override { return false; }
    void switchTrafficOff() override {}
    bool trafficDetail() const override { return false; }
    int32_t routePreference() const override { return 0; }
    int32_t requestPreference() const override { return 0; }
    bool extraPreference() const override { return false; }
    std::array<bool, 2> reportOptions() const override { return {}; }
    bool firstRouteDone() const override { return true; }
    void setFirstRouteDone(bool) override {}
    void setViewDimension(int32_t) override {}
    void setDisplayOption(int32_t) override {}
    bool soundOption() const override { return false; }
    int32_t routeUpdatePreference() const override { return 1; }
    void setReportPeriodMs(int32_t) override {}
};

// The handlers over the core's double, with the screens they show and a request queue that
// keeps what is submitted and never sends it.
struct Rig {
    Rig() {
        core.manager = &manager;
        core.sender = &sender;
        for (UiComponent* screen : {&map, &details, &itinerary, &list, &one}) {
            core.components[screen->screenId()] = screen;
        }
        core.handlers[NavigationHandler::kHandlerId] = &guidance;
        guidance.init();
        guidance.setViewSize(240, 200);
        plan.init();
        plan.setViewSize(240, 200);
    }

    SharedRef<Location> place(int32_t latitude, int32_t longitude) {
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        location->latitude = latitude;
        location->longitude = longitude;
        return SharedRef<Location>(std::move(location));
    }
    // The request the queue would be answering: the oldest one waiting.
    SharedRef<ServerMessage> pending() const {
        return manager.pendingCount() > 0 ? manager.pendingAt(0)->message()
                                          : SharedRef<ServerMessage>();
    }

    QueueOwner owner;
    NetworManager manager{owner, String("http://nav.example/srv"), 2, 45000, 900000};
    FakeCore core;
    Places places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    Settings settings;
    testing::TableConfigReader netConfig;
    Sender sender;
    UiComponent map{core, 500};
    UiComponent details{core, 503};
    UiComponent itinerary{core, 504};
    UiComponent list{core, 505};
    UiComponent one{core, 506};
    NavigationHandler guidance{
        NavigationHandler::Parts{core, session, settings, netConfig, places}};
    RoutePlanHandler plan{NavigationHandler::Parts{core, session, settings, netConfig, places,
                                                   RoutePlanHandler::kMapScreen}};
};

void checkRecords(const NavigationHandler& handler) {
    check(handler.requestState() == NavigationHandler::kStateDone ||
          handler.requestState() == NavigationHandler::kStateFailed ||
          handler.requestState() == NavigationHandler::kStateSent ||
          handler.requestState() == NavigationHandler::kStateWaiting);
    for (int32_t i = 0; i < NavigationHandler::kRecordCount; ++i) {
        const RouteResult& record = handler.record(i);
        check(record.status() != RouteResult::kStatusRead || record.package()->isLoaded());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    Rig rig;
    const bool planning = (data[0] & 1) != 0;
    NavigationHandler& handler = planning ? rig.plan : rig.guidance;
    if (planning) {
        rig.plan.requestRoute((data[0] >> 1) & 1, rig.place(47000000, 8000000),
                              rig.place(47100000, 8100000));
    } else {
        handler.navigateTo(rig.place(51500000, -100000), false);
    }
    check(!rig.pending().isEmpty());

    // Each record: a kind byte, a 16-bit length and the payload, cut at the input's end; each
    // answers the request then waiting.
    size_t at = 1;
    int64_t planBytes = 0;
    while (at < size) {
        const int32_t type = kAnswers[data[at++] % std::size(kAnswers)];
        size_t length = 0;
        if (at + 2 <= size) {
            length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
            at += 2;
        }
        length = std::min(length, size - at);
        if (type == RoutePlanHandler::kAnswerAlternatives) {
            planBytes = std::max(planBytes, static_cast<int64_t>(length));
        }
        ByteStream in(data + at, static_cast<int32_t>(length));
        handler.onAnswer(rig.pending(), type, in, static_cast<int32_t>(length));
        at += length;
    }
    while (!rig.pending().isEmpty()) {
        const SharedRef<ServerMessage> message = rig.pending();
        rig.manager.cancelRequests(message);
        handler.onRequestDone(message);
    }

    checkRecords(rig.guidance);
    checkRecords(rig.plan);
    // A route offered takes at least its fixed fields; each step its own and two coordinates.
    int64_t steps = 0;
    for (const auto& alternative : rig.plan.alternatives()) {
        check(alternative != nullptr);
        // Only a route that was chosen has its steps indexed.
        const auto stepsOf = static_cast<size_t>(alternative->stepCount());
        check(alternative->details.empty() || alternative->details.size() == stepsOf);
        check(alternative->marks.size() == alternative->details.size());
        steps += alternative->stepCount();
    }
    check(rig.plan.alternatives().size() <= 127);
    check(steps * (RouteStep::kFixedBytes + 8) <= planBytes);
    if (const RouteAlternative* chosen = rig.plan.selected()) {
        const auto stepsOf = static_cast<size_t>(chosen->stepCount());
        check(chosen->details.size() == stepsOf && chosen->marks.size() == stepsOf);
        check(static_cast<int64_t>(stepsOf) * (RouteStep::kFixedBytes + 8) <= planBytes);
        for (size_t i = 0; i < stepsOf; ++i) {
            const RouteResult* detail = chosen->details[i].get();
            check(detail == nullptr || detail->status() != RouteResult::kStatusRead ||
                  detail->package()->isLoaded());
        }
    }
    return 0;
}
