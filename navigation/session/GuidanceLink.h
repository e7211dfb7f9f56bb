#pragma once
// What the guidance screen asks of the drive behind it: the route session's operations, the
// NavHelper's screens and route events, and the traffic alternatives on offer. The route
// session's adapter implements it over the real objects; tests fake it. It is small on
// purpose: the screen needs a seam, and the route session, its helper and the alternatives
// controller give none of their own.

#include <cstdint>

#include "foundation/SharedRef.h"
#include "platform/Image.h"

namespace kelvor {

class GuidanceRenderer;

class GuidanceLink {
public:
    // The route event ahead of the current route position.
    struct EventAhead {
        int32_t kind = 0;
        int32_t metresAhead = 0;
        int32_t delayMinutes = 0;
        // The event's place on the route: metres from it to the route's end.
        int32_t remainingDistance = 0;
    };

    virtual ~GuidanceLink() = default;

    // The route session's.
    // The kind of the display record while guiding (0 guidance ... 4 plain driving).
    virtual int32_t guidanceState() const = 0;
    virtual void toggleMute() = 0;
    virtual bool promptsMuted() const = 0;
    virtual void recalculate(int32_t kind) = 0;
    // Flips the 2D/3D toggle and tells the renderer.
    virtual void toggleDisplayMode() = 0;
    // Flips the day-colour setting and tells the renderer's palette.
    virtual void toggleViewSetting() = 0;
    virtual void setViewSize(int32_t width, int32_t height, bool force) = 0;
    virtual void reportDisplayLimits(int32_t a, int32_t b) = 0;
    // The select key's hook.
    virtual void promptHook() = 0;
    // The guidance-start flags that ask screen 400 or 401 to open its panel once shown.
    virtual bool openPanelRequested(int32_t screenId) const = 0;
    virtual void clearOpenPanelRequest(int32_t screenId) = 0;
    // The route session's map view object, whose finished picture the map layouts show; null
    // while there is none.
    virtual GuidanceRenderer* mapView() const = 0;

    // The NavHelper's.
    virtual void showNavigationScreen() = 0;
    virtual void showItineraryList() = 0;
    virtual void showItinerary() = 0;
    virtual void showUpdateScreen() = 0;
    virtual void requestRouteUpdate() = 0;
    virtual void openPositionInfo() = 0;
    // The first route event after the current route position; false when there is none.
    virtual bool routeEventAhead(EventAhead& out) const = 0;
    virtual SharedRef<Image> maneuverImage(int32_t mark, bool day) = 0;
    virtual SharedRef<Image> routeEventImage(int32_t kind) = 0;
    // The core's large maneuver image of the arrow layouts, and its small next-maneuver image.
    virtual SharedRef<Image> largeManeuverImage(int32_t mark) = 0;
    virtual SharedRef<Image> nextManeuverImage(int32_t mark) = 0;

    // The traffic alternatives'.
    virtual int32_t alternativeCount() const = 0;
    // The uptime (ms) until which the offer stands; -1 for no deadline.
    virtual int32_t offerDeadline() const = 0;
    virtual void acceptFirstAlternative() = 0;
    virtual void showAlternatives() = 0;
};

}  // namespace kelvor
