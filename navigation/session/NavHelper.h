#pragma once
// Keeps a guided drive's route current (handler 402, made by the route session): it sends the
// route update requests (periodic position reports and the driver's own requests), patches the
// route data in place from their answers, switches to a changed route, fetches the background
// map of the route, opens the screens of a drive and speaks the route-kind prompt. The main loop
// works off its notice flags.
//
// The route patch answers name the route data's operations otherwise:
//   setTimeReference -> setTimeStamp, resizeRouteEntries -> resetEventEntries,
//   resizePointEntries -> resetMarks, readRouteEntries -> readEventEntries,
//   readPointEntries -> readMarks, readLinkRecords -> readNameClips,
//   readValueBlock -> readClipIndex, setComplete(1) -> setUserFlag(1).
// Every length and count of a patch is checked against the answer before anything is applied:
// a patch that runs past its answer is refused whole and logged.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "foundation/SharedRef.h"
#include "navigation/session/RouteSessionLink.h"
#include "net/RequestListener.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class ItineraryHandler;
class Location;
class LocationContext;
class NavSession;
class NavigationHandlerLink;
class NavigationSettings;
class NavigatorCore;
class NetConfigReader;
class RouteData;
class RouteEventRecord;
class RouteResult;
class RouteSession;
class SoundTable;
class TimeServices;
class TrackerStatus;
class TrafficRoutesController;
class UiComponent;

class NavHelper final : public HandlerBase, public RequestListener {
public:
    static constexpr int32_t kHandlerId = 402;
    static constexpr int32_t kItineraryHandlerId = 405;
    static constexpr int32_t kNavigationHandlerId = 499;
    static constexpr int32_t kScreenItineraryList = 404;
    static constexpr int32_t kScreenItinerary = 405;
    static constexpr int32_t kScreenNavigation = 499;
    static constexpr int32_t kScreenUpdate = 800;
    static constexpr int32_t kScreenPositionInfo = 101;
    static constexpr int32_t kNoDeadline = 0x7fffffff;

    // Answer types.
    static constexpr int32_t kAnswerLocations = 7;
    static constexpr int32_t kAnswerRouteMap = 9;
    static constexpr int32_t kAnswerPatchHeader = 27;
    static constexpr int32_t kAnswerPatchTables = 28;
    static constexpr int32_t kAnswerUpdateEnd = 32;
    static constexpr int32_t kAnswerAlternatives = 33;
    static constexpr int32_t kAnswerChangeRoute = 34;
    // Reason of answer 34 that is the traffic's.
    static constexpr int32_t kReasonTraffic = 2;

    // Route modes, as the server gives them for a route and its alternatives: 0 any route it
    // computed (a new route is announced so, whatever was asked for), 1 the shortest, 3 and 4
    // routes around traffic, 5 a walking route; 2 and the rest have no words of their own.
    static constexpr int32_t kModeNewRoute = 0;
    static constexpr int32_t kModeShortest = 1;
    static constexpr int32_t kModeLeadInOnly = 2;
    static constexpr int32_t kModeAroundTrafficFirst = 3;
    static constexpr int32_t kModeAroundTrafficLast = 4;
    static constexpr int32_t kModeWalking = 5;

    // Sounds: the route-kind prompt's lead-in ("route calculated") and the words of modes 0, 1,
    // and 3 and 4 ("follow the route", "shortest route", "avoiding traffic").
    static constexpr int32_t kSoundModePrompt = 13;
    static constexpr int32_t kSoundNewRoute = 24;
    static constexpr int32_t kSoundShortest = 25;
    static constexpr int32_t kSoundAroundTraffic = 26;
    static constexpr int32_t kSoundUpdateRequested = 27;
    // Titles of the mode: "Route", "Walking route" (mode 5), "Route overview" (modes 3 and 4).
    static constexpr int32_t kTitleRoute = 308;
    static constexpr int32_t kTitleWalkingRoute = 309;
    static constexpr int32_t kTitleRouteOverview = 310;

    // Bits of the suppression flags: while either is set no change notice is raised.
    static constexpr uint8_t kSuppressionMask = 0x6;

    struct Parts {
        NavigatorCore& core;
        NavSession& session;
        NavigationSettings& settings;
        const NetConfigReader& netConfig;
        LocationContext& places;
        TimeServices& time;
        const SoundTable& sounds;
    };

    explicit NavHelper(Parts parts);
    ~NavHelper() override;
    NavHelper(const NavHelper&) = delete;
    NavHelper& operator=(const NavHelper&) = delete;

    void setSession(RouteSession* session);
    UiComponent* itineraryListScreen();
    UiComponent* itineraryScreen();
    UiComponent* navigationScreen();
    UiComponent* updateScreen();
    void reset();
    void requestItinerary();
    void itineraryChanged(int32_t a, int32_t b);
    void addItineraryDistance(int32_t a, int32_t b);
    void showRouteResult();
    bool hasItineraryHandler() const { return itinerary_ != nullptr; }
    void showItineraryList();
    void showItinerary();
    void showNavigationScreen();
    void openPositionInfo(int32_t a, int32_t b);

    void ensureNavigationHandler();
    // The driver asks whether the route changed; with goBackAfter the screen is left.
    void requestRouteUpdate(bool goBackAfter);
    // Triggers: 0 the driver's, 1 the periodic position report, 2 a traffic update. True
    // when a request went out.
    bool sendRouteUpdate(const TrackerStatus& status, int32_t trigger);
    void dropUpdateRequest();
    void showUpdateScreen(bool popFirst);
    void announceTraffic();
    void announceMode(int32_t mode);
    void replayModePrompt() { announceMode(mode_); }
    int32_t modeTitle() const;
    // Refreshes the itinerary screen when there is one.
    void refreshItineraryScreen();

    // The first route data's route entries.
    int32_t routeEntryAt(int32_t index, RouteEventRecord* out) const;
    int32_t routeEntryAfter(int32_t value, RouteEventRecord* out) const;
    int32_t routeEntryCount() const;
    // The time of day of the route data's last traffic update (its time stamp).
    int32_t trafficUpdateTime() const;

    // The main loop's notices.
    bool notice(RouteSessionLink::Notice which) const {
        return notices_[static_cast<size_t>(which)];
    }
    void clearNotice(RouteSessionLink::Notice which) {
        notices_[static_cast<size_t>(which)] = false;
    }
    void setNotice(RouteSessionLink::Notice which) { notices_[static_cast<size_t>(which)] = true; }
    void guidanceStarts(NavSession& session) { guided_ = &session; }
    void setRemainingDistance(int32_t metres) { remaining_ = metres; }

    // RequestListener.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;

    // The traffic alternatives (handler 408); none without the online configuration.
    TrafficRoutesController* trafficRoutes() const { return trafficRoutes_.get(); }

    // What tests and the route session read.
    const SharedRef<ServerMessage>& updateHeld() const { return update_; }
    const SharedRef<ServerMessage>& backgroundHeld() const { return background_; }
    RouteResult* routeResult() const { return result_.get(); }
    bool updateAllowed() const { return updateAllowed_; }
    bool pointDataFollows() const { return pointDataFollows_; }
    void setSuppression(uint8_t flags) { suppression_ = flags; }
    int32_t mode() const { return mode_; }
    int32_t deadline() const { return deadline_; }
    int32_t remainingDistance() const { return remaining_; }
    std::array<int32_t, 2> positionPair() const { return {positionA_, positionB_}; }
    // The settings it was made with (the route summary reads the online configuration).
    const NavigationSettings& settings() const { return settings_; }

private:
    void applyPatchHeader(const SharedRef<ServerMessage>& message, std::span<const uint8_t> body);
    void applyPatchTables(std::span<const uint8_t> body);
    void changeRoute(ByteStream& stream);
    void readLocations(ByteStream& stream);
    ItineraryHandler* itineraryHandler();
    void logLine(const char* text) const;

    NavigatorCore& core_;
    NavSession& session_;
    NavigationSettings& settings_;
    const NetConfigReader& netConfig_;
    LocationContext& places_;
    const SoundTable& sounds_;

    RouteSession* routeSession_ = nullptr;
    ItineraryHandler* itinerary_ = nullptr;
    NavigationHandlerLink* navigation_ = nullptr;
    UiComponent* listScreen_ = nullptr;
    UiComponent* itineraryScreen_ = nullptr;
    UiComponent* navigationScreen_ = nullptr;
    UiComponent* updateScreen_ = nullptr;
    SharedRef<ServerMessage> update_;
    SharedRef<ServerMessage> background_;
    SharedRef<Location> destination_;
    std::unique_ptr<RouteResult> result_;
    std::unique_ptr<TrafficRoutesController> trafficRoutes_;
    int32_t positionA_ = 0;
    int32_t positionB_ = 0;
    uint8_t suppression_ = 0;
    bool pointDataFollows_ = false;
    int32_t mode_ = 0;
    bool updateAllowed_ = false;
    std::array<bool, 5> notices_{};
    int32_t deadline_ = kNoDeadline;
    NavSession* guided_ = nullptr;
    int32_t remaining_ = 0;
};

}  // namespace kelvor
