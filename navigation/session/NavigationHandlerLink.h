#pragma once
// What the NavHelper asks of the navigation handler (handler 499): the route result of the
// background map of a route, the target the driver may choose from it, and its screen. The
// navigation handler implements it; until the core has one, every use is skipped.

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"

namespace kelvor {

class Location;
class MapRequestMessage;
class RouteResult;

class NavigationHandlerLink {
public:
    virtual ~NavigationHandlerLink() = default;

    // Sets up message for a map of the route to destination and makes the route result that
    // its answers fill; null when no map is wanted.
    virtual std::unique_ptr<RouteResult> prepareRouteRequest(
        MapRequestMessage& message, const SharedRef<Location>& destination) = 0;
    // The driver chose the route's map: the result and its destination.
    virtual void onTargetChosen(RouteResult& result, const SharedRef<Location>& destination) = 0;
    virtual void resetRouteState(int32_t flag) = 0;
    virtual void startWithTarget(int32_t target, int32_t flag) = 0;
    virtual bool hasCurrentTarget() const = 0;
    virtual void setTargetReady(bool ready) = 0;
    // Repaints the navigation screen (499).
    virtual void refreshScreen() = 0;
};

}  // namespace kelvor
