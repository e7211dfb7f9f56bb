#pragma once
// Plugs a route tracker into a replayed drive: each fix the session takes goes through the
// tracker, whose verdict becomes the session's tracker status (and so the replay's trace line).

#include <cstdint>

#include "guidance/ProjectionHelper.h"
#include "guidance/RouteTracker.h"
#include "tools/replay/DriveObserver.h"

namespace kelvor {

class TrackerObserver : public DriveObserver {
public:
    // Radii (metres) of the near-route search, the route's start and its end.
    struct Radii {
        int32_t nearRoute = 50;
        int32_t start = 100;
        int32_t end = 100;
    };

    TrackerObserver();
    // Arms the tracker on the session's route, with no start position.
    void startOn(NavSession& session, const Radii& radii);
    // Arms it again with a start position (microdegrees).
    void startAt(NavSession& session, int32_t latitude, int32_t longitude, const Radii& radii);

    void onFix(int32_t index, NavSession& session) override;

    RouteTracker& tracker() { return tracker_; }

private:
    ProjectionHelper projection_;
    RouteTracker tracker_;
};

}  // namespace kelvor
