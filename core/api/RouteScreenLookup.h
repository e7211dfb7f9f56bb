// The part of the route session that answers the core's lookups of the screens it owns: the
// route's screens 404, 405, 499, 503 and 504, and for lookups also screen 800. The route session
// that the component registry holds implements it; the core asks it only outside the
// route-planning mode that keeps those screens shut.
#pragma once

#include <cstdint>

namespace kelvor {

class UiComponent;

class RouteScreenLookup {
public:
    virtual ~RouteScreenLookup() = default;

    // The screen of id, made on first need; null when the route session has none for it.
    virtual UiComponent* lookupRouteScreen(int32_t id, int32_t value) = 0;
    // Shows the screen of id.
    virtual void showRouteScreen(int32_t id, int32_t value) = 0;
};

}  // namespace kelvor
