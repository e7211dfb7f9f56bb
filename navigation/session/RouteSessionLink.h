#pragma once
// What the main loop asks of the route session and of its NavHelper during a guided drive. The
// route session implements it; tests record it. The maneuver count of a new maneuver list is not
// asked for: the NavHelper never wants it.

#include <cstdint>

#include "foundation/SharedRef.h"

namespace kelvor {

class Location;
class NavSession;
class TrackerStatus;

class RouteSessionLink {
public:
    // The NavHelper's notice flags, each set until the main loop's action for it succeeds.
    enum class Notice : int32_t {
        kRouteChanged,    // sound 28
        kRouteUnchanged,  // sound 29
        kTrafficReroute,  // sound 41
        kTrafficAlert,    // announceTraffic again
        kModePrompt,      // replayModePrompt
    };

    virtual ~RouteSessionLink() = default;

    // The user cancelled the route request.
    virtual bool requestCancelled() const = 0;
    virtual void clearRequestCancelled() = 0;
    virtual void setRequestFinished() = 0;
    // The main loop's state when the request was made (a request made while guiding returns
    // there when it is cancelled).
    virtual int32_t savedState() const = 0;
    // Drops the request in flight.
    virtual void cancelRequest() = 0;
    // A second route is being fetched.
    virtual bool alternativeRoutePending() const = 0;
    // Stops the route (the route session's stop operation).
    virtual void cancelRoute(int32_t first, int32_t second) = 0;
    // Asks for a new route from the current position (1: the vehicle left the route).
    virtual void recalculate(int32_t kind) = 0;
    // Plans the route again between the two places (the test drive's restart).
    virtual void startRoute(const SharedRef<Location>& origin,
                            const SharedRef<Location>& destination, bool testDrive) = 0;
    // The vehicle arrived: the arrival screen.
    virtual void arrive() = 0;
    // The two flags that open the guidance screen's panel once it shows.
    virtual void setGuidanceStartFlags() = 0;
    virtual void lowerRequestPriority(int32_t priority) = 0;
    // The vehicle entered the route piece; alternatives that start behind it expire.
    virtual void expireAlternatives(int32_t pieceId) = 0;
    // The road ahead changed (the itinerary is out of date).
    virtual void itineraryChanged(int32_t pieceId) = 0;

    // The NavHelper: the periodic position report (true when it was sent).
    virtual bool sendRouteUpdate(const TrackerStatus& status, int32_t trigger) = 0;
    virtual bool notice(Notice which) const = 0;
    virtual void clearNotice(Notice which) = 0;
    virtual void announceTraffic() = 0;
    virtual void replayModePrompt() = 0;
    virtual void guidanceStarts(NavSession& session) = 0;
    virtual void remainingDistance(int32_t metres) = 0;
};

}  // namespace kelvor
