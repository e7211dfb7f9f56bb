#pragma once
// The one record of the current navigation that the core keeps from start-up to shutdown: the
// route's end points, the newest and the last valid position fix, a stored fallback position,
// the tracker's last two verdicts, the recent segment ids and the route itself (with a second
// route when traffic alternatives are enabled). The main loop and the navigation handlers read
// and write most fields directly.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/GeoPoint.h"
#include "foundation/GpsFix.h"
#include "foundation/Location.h"
#include "foundation/PositionSource.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "guidance/IdHistory.h"
#include "guidance/NavStateRecord.h"
#include "guidance/RouteData.h"
#include "guidance/SessionItemGroup.h"
#include "guidance/TrackerStatus.h"

namespace kelvor {

class LocationContext;
class NavSessionSettings;
class TimeServices;

class NavSession {
public:
    // currentFix without an age limit.
    static constexpr uint32_t kNoAgeLimit = 0xffffffff;
    // Kind of the location that stands for the current position.
    static constexpr int32_t kKindCurrentPosition = 12;

    // time is the clock of fix ages and the time of day of the route objects; places makes
    // the end points; settings tells whether a second route is kept and gives the last known
    // position. All three must outlive the session.
    NavSession(TimeServices& time, LocationContext& places, const NavSessionSettings& settings);
    virtual ~NavSession();
    NavSession(const NavSession&) = delete;
    NavSession& operator=(const NavSession&) = delete;

    // Fills out with the newest valid fix; else with the last valid one, marked not valid
    // (status 0) once older than maxAgeSeconds; and marks it not valid as long as fewer than
    // minFixCount fixes were taken. Leaves out untouched when there is no fix at all.
    void currentFix(GpsFix& out, uint32_t maxAgeSeconds, int32_t minFixCount) const;
    // True while a stored position exists and its valid-until time lies ahead.
    bool hasStoredPosition() const;
    bool isNavigating() const { return state == 1 || state == 2; }
    // Empties the route objects between routes.
    void clearRouteData();
    // Each holder that holds a place becomes the matching end point; an empty one keeps the
    // current end point. Both holders are emptied.
    void takeEndPoints(SharedRef<Location>& first, SharedRef<Location>& second);
    // The current position becomes the first end point and the second is emptied.
    void adoptPendingTarget();

    SharedRef<Location> origin;
    SharedRef<Location> destination;
    SharedRef<Location> startLocation;  // the current position as a place (kind 12)
    // The newest fix as it came, and the last valid one (at first the last run's position).
    std::optional<GpsFix> lastFix;
    std::optional<GpsFix> previousFix;
    // Fallback position; its time is the clock's ms until which it holds.
    std::optional<GeoPoint> storedPosition;
    TrackerStatus trackerStatus;
    TrackerStatus previousTrackerStatus;
    uint32_t createdAt = 0;
    IdHistory idHistory;
    std::unique_ptr<RouteData> route;
    std::unique_ptr<RouteData> alternativeRoute;  // null unless traffic alternatives are enabled
    // Sent with a guidance route request (its session flag).
    int32_t sessionFlag = 0;
    uint8_t hasAlternativeRoute = 0;
    // Two states live here and stay apart. `state` is the route session's: 0 none, 1 starting,
    // 2 route received; isNavigating (1 or 2) is true while a route is requested or guided, and
    // the screens that must not open new messages during a drive read it. `mainLoopState` is
    // the main loop's: 0 idle, 1 route requested, 2 route received, 3 waiting for the first
    // simulated fix, 4 starting guidance, 5 guiding, 6 arrived.
    int32_t state = 0;
    int32_t mainLoopState = 0;
    // 1 while the user is guided on foot; nothing sets it yet, so it stays 0. The keep-alive
    // reports it to the server.
    int32_t pedestrianState = 0;
    // Set when the server mode changed, so that the server state starts afresh.
    bool serverRestart = false;
    // Set when the position source must be chosen again from the settings.
    bool sourceChanged = false;
    // The clip ids of the prompts spoken on this route piece, and whether one was spoken since
    // the flag was cleared.
    std::vector<int32_t> spokenClips;
    int32_t spokenCount = 0;
    bool spoken = false;
    // Clock values (ms) of the arrival and of the guidance start.
    uint32_t arrivalClock = 0;
    uint32_t startClock = 0;
    // Notices the server sent with the route, shown when guidance starts.
    int32_t noticeCount = 0;
    String noticeText;
    // While set, the idle close leaves the network session open.
    uint8_t networkHold = 0;
    // The two route-activity words that decide whether the route question is asked before a
    // screen change: a guided route is active, a planned route is active. Ending a route
    // clears both.
    int32_t guidanceActive = 0;
    int32_t routePlanActive = 0;
    // The kinds of the avoidance notices the server reported and the user has not seen yet,
    // oldest first.
    std::vector<int8_t> avoidanceNotices;
    // Set when the maneuver lists must be computed again even on a covered piece.
    bool recompute = false;
    // Copies of the two route options that ask for periodic position reports, taken when the
    // route was requested.
    bool reportOptionA = false;
    bool reportOptionB = false;
    String routeTitle;
    // The copy of the main loop's display record that the guidance screens read (the main loop
    // copies its own into it at the end of each guidance tick).
    NavStateRecord displayState;
    // Fixes taken in this session.
    int32_t fixCount = 0;
    // The source of the fixes; the main loop replaces it.
    std::unique_ptr<PositionSource> positionSource;

    // The route session's. The end points waiting to be put in place (takeEndPoints), and
    // the end points of the route being driven, with the destination of a second route.
    SharedRef<Location> pendingOrigin;
    SharedRef<Location> pendingDestination;
    SharedRef<Location> routeOrigin;
    SharedRef<Location> routeDestination;
    SharedRef<Location> alternativeDestination;
    // The user's home and work places, when known; the map shows the view around them.
    SharedRef<Location> homePlace;
    SharedRef<Location> workPlace;
    // Routes received in this program run.
    int32_t routeCounter = 0;
    // The server sends traffic for the route being driven; traffic points came with its
    // last update.
    bool trafficOnRoute = false;
    bool trafficPoints = false;
    uint8_t trafficShown = 0;
    // The route ids the server sent with the route.
    std::vector<uint8_t> routeIds;
    // Set when this installation's first route was computed in this run.
    bool firstRoute = false;
    // Set while the map screens keep the position in view; the map screens share it.
    bool followPosition = false;
    // Positions waiting to be reported with the next route.
    std::vector<GeoPoint> pendingPositions;
    // What the server's session reply hands the navigation session: a byte, two texts and the
    // item groups, each reply replacing the earlier ones.
    uint8_t sessionByte = 0;
    String sessionTexts[2];
    std::vector<std::unique_ptr<SessionItemGroup>> itemGroups;

private:
    std::unique_ptr<Location> newPlace(int32_t kind) const;

    TimeServices& time_;
    LocationContext& places_;
};

}  // namespace kelvor
