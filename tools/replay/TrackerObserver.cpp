/*
 * Arms a route tracker on the route the session holds at that moment, so a newly loaded route
 * needs a new start, and then passes it the session's latest fix.
 */
#include "tools/replay/TrackerObserver.h"

#include "foundation/GpsFix.h"
#include "guidance/NavSession.h"

namespace kelvor {

TrackerObserver::TrackerObserver() : tracker_(projection_) {}

void TrackerObserver::startOn(NavSession& session, const Radii& radii) {
    startAt(session, GpsFix::kNoCoordinate, GpsFix::kNoCoordinate, radii);
}

void TrackerObserver::startAt(NavSession& session, int32_t latitude, int32_t longitude,
                              const Radii& radii) {
    tracker_.setGraph(session.route.get());
    // kNoCoordinate as the latitude marks a start without a position.
    tracker_.start(latitude, longitude, radii.nearRoute, radii.start, radii.end,
                   latitude == GpsFix::kNoCoordinate);
}

void TrackerObserver::onFix(int32_t, NavSession& session) {
    if (session.lastFix) {
        (void)tracker_.onPosition(*session.lastFix, session.trackerStatus);
    }
}

}  // namespace kelvor
