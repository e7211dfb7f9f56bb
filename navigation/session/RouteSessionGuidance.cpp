/*
 * Passes on what the guidance screens ask during a drive to the object that can answer, keeping no
 * state beyond its two references. Calls go straight to the route session, or through it to the
 * NavHelper and on to the traffic alternatives controller, and both of those can be null. They are
 * looked up again on each call, and a missing one turns a command into nothing and a query into
 * false, 0, -1 or null. Pictures bypass the session and come from the core. Only routeEventAhead
 * computes something of its own, from the tracker's status and the NavHelper's route entries.
 */
#include "navigation/session/RouteSessionGuidance.h"

#include "core/api/NavigatorCore.h"
#include "guidance/NavSession.h"
#include "guidance/RouteEventRecord.h"
#include "guidance/TrackerStatus.h"

#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/TrafficRoutesController.h"

namespace kelvor {

namespace {

// The two screens for which the route session holds an open-panel flag. They are compared with
// screen ids here, although 400 is also the session's handler id.
constexpr int32_t kScreenPanel = 400;
constexpr int32_t kScreenArrows = 401;

}  // namespace

RouteSessionGuidance::RouteSessionGuidance(RouteSession& session, NavigatorCore& core)
    : session_(session), core_(core) {}

int32_t RouteSessionGuidance::guidanceState() const { return session_.guidanceState(); }

void RouteSessionGuidance::toggleMute() { session_.toggleMute(); }

bool RouteSessionGuidance::promptsMuted() const { return session_.playerMuted(); }

void RouteSessionGuidance::recalculate(int32_t kind) { session_.recalculate(kind); }

void RouteSessionGuidance::toggleDisplayMode() { session_.toggleDisplayMode(); }

void RouteSessionGuidance::toggleViewSetting() { session_.toggleViewSetting(); }

void RouteSessionGuidance::setViewSize(int32_t width, int32_t height, bool force) {
    session_.setViewSize(width, height, force);
}

void RouteSessionGuidance::reportDisplayLimits(int32_t a, int32_t b) {
    session_.reportDisplayLimits(a, b);
}

void RouteSessionGuidance::promptHook() {
    if (session_.settings().soundOption()) {
        (void)session_.playerIdle();
    }
}

// Asking leaves the flag up, so the screen has to call clearOpenPanelRequest once it has acted on
// it. Any other id, 408 for instance, fails both comparisons and gives false.
bool RouteSessionGuidance::openPanelRequested(int32_t screenId) const {
    if (screenId == kScreenPanel) {
        return session_.openPanelOn400();
    }
    return screenId == kScreenArrows && session_.openPanelOn401();
}

// Takes down only the flag of the screen named, so the other screen's request stays until that
// screen handles it.
void RouteSessionGuidance::clearOpenPanelRequest(int32_t screenId) {
    if (screenId == kScreenPanel) {
        session_.clearOpenPanelOn400();
    } else if (screenId == kScreenArrows) {
        session_.clearOpenPanelOn401();
    }
}

GuidanceRenderer* RouteSessionGuidance::mapView() const { return session_.mapView(); }

// Like the commands below that go through the NavHelper, this does nothing while the session has
// none.
void RouteSessionGuidance::showNavigationScreen() {
    if (NavHelper* helper = session_.helper(); helper != nullptr) {
        helper->showNavigationScreen();
    }
}

void RouteSessionGuidance::showItineraryList() {
    if (NavHelper* helper = session_.helper(); helper != nullptr) {
        helper->showItineraryList();
    }
}

void RouteSessionGuidance::showItinerary() {
    if (NavHelper* helper = session_.helper(); helper != nullptr) {
        helper->showItinerary();
    }
}

void RouteSessionGuidance::showUpdateScreen() {
    if (NavHelper* helper = session_.helper(); helper != nullptr) {
        helper->showUpdateScreen(false);
    }
}

void RouteSessionGuidance::requestRouteUpdate() {
    if (NavHelper* helper = session_.helper(); helper != nullptr) {
        helper->requestRouteUpdate(false);
    }
}

void RouteSessionGuidance::openPositionInfo() {
    if (NavHelper* helper = session_.helper(); helper != nullptr) {
        helper->openPositionInfo(0, 0);
    }
}

// Only a position matched to the route (or carried along it) has a place on the route to look
// ahead from. Event entries lie by remaining distance, as the tracker's status does, so the
// first entry with less left than the vehicle is the next one ahead and the difference is how
// far ahead it lies.
bool RouteSessionGuidance::routeEventAhead(EventAhead& out) const {
    NavHelper* helper = session_.helper();
    const TrackerStatus& status = session_.session().trackerStatus;
    // On a false return, here or below, `out` is left untouched, so the caller must not read it.
    if (helper == nullptr ||
        (status.status != TrackerStatus::kOnRoute && status.status != TrackerStatus::kCarriedOn)) {
        return false;
    }
    RouteEventRecord event;
    // A 0 means no entry was found and `event` holds nothing to use.
    if (helper->routeEntryAfter(status.remainingDistance, &event) == 0) {
        return false;
    }
    out.kind = event.kind();
    // With 12000 m left for the vehicle and 9500 m left at the event, the event lies 2500 m ahead.
    out.metresAhead = status.remainingDistance - event.remainingDistance();
    out.remainingDistance = event.remainingDistance();
    out.delayMinutes = event.delayMinutes();
    return true;
}

TrafficRoutesController* RouteSessionGuidance::trafficRoutes() const {
    NavHelper* helper = session_.helper();
    return helper != nullptr ? helper->trafficRoutes() : nullptr;
}

// A 0 covers both an empty offer and no controller at all.
int32_t RouteSessionGuidance::alternativeCount() const {
    const TrafficRoutesController* routes = trafficRoutes();
    return routes != nullptr ? routes->count() : 0;
}

// The controller sets its deadline in milliseconds of device uptime, not time of day. -1 means
// there is no controller.
int32_t RouteSessionGuidance::offerDeadline() const {
    const TrafficRoutesController* routes = trafficRoutes();
    return routes != nullptr ? routes->validityEnd() : -1;
}

// The controller withdraws the whole offer after the pick, so a second call finds an empty list
// and requests nothing.
void RouteSessionGuidance::acceptFirstAlternative() {
    if (TrafficRoutesController* routes = trafficRoutes(); routes != nullptr) {
        routes->acceptFirst();
    }
}

// An empty offer opens no screen, so callers need not check alternativeCount first.
void RouteSessionGuidance::showAlternatives() {
    if (TrafficRoutesController* routes = trafficRoutes(); routes != nullptr) {
        routes->showList();
    }
}

// The field box's icon is the maneuver picture by day or night, the arrow layouts' large arrow
// the simple one, and route events are pictured by their traffic kind.
SharedRef<Image> RouteSessionGuidance::maneuverImage(int32_t mark, bool day) {
    // The core fills the reference; if it puts nothing in, the caller receives an empty one.
    SharedRef<Image> image;
    core_.getManeuverImage(image, mark, day);
    return image;
}

SharedRef<Image> RouteSessionGuidance::routeEventImage(int32_t kind) {
    SharedRef<Image> image;
    core_.getTrafficImage(image, kind);
    return image;
}

// Unlike maneuverImage, this picture and the next-maneuver one are asked for by mark alone,
// without day or night.
SharedRef<Image> RouteSessionGuidance::largeManeuverImage(int32_t mark) {
    SharedRef<Image> image;
    core_.getSimpleManeuverImage(image, mark);
    return image;
}

SharedRef<Image> RouteSessionGuidance::nextManeuverImage(int32_t mark) {
    SharedRef<Image> image;
    core_.getNextManeuverImage(image, mark);
    return image;
}

}  // namespace kelvor
