/*
 * Resets a verdict by assigning a default-constructed one over it, so the class's initialisers
 * define the cleared state.
 */
#include "guidance/TrackerStatus.h"

namespace kelvor {

void TrackerStatus::clear() { assign(TrackerStatus()); }

// A field added to the class must be copied here too, or clear() would leave its old value.
void TrackerStatus::assign(const TrackerStatus& other) {
    status = other.status;
    segmentId = other.segmentId;
    distanceIn = other.distanceIn;
    x = other.x;
    y = other.y;
    heading = other.heading;
    speed = other.speed;
    remainingDistance = other.remainingDistance;
    remainingTime = other.remainingTime;
    carriedWord = other.carriedWord;
    bearingToRoute = other.bearingToRoute;
    distanceToRoute = other.distanceToRoute;
    routeOffset = other.routeOffset;
    nearestSegmentId = other.nearestSegmentId;
}

}  // namespace kelvor
