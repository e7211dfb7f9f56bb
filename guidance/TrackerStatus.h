#pragma once
// The route tracker's verdict on one position fix: where on the route the vehicle is, how it
// moves, how far and how long is left, and, when it is beside the route, the way back to it.

#include <cstdint>

namespace kelvor {

class TrackerStatus {
public:
    static constexpr int32_t kOnRoute = 1;
    static constexpr int32_t kNearRoute = 2;  // near the route without a matched leg
    static constexpr int32_t kOffRoute = 3;
    static constexpr int32_t kCarriedOn = 4;  // carried along the route without a fix
    static constexpr int32_t kLost = 5;       // not tracking the route
    static constexpr int32_t kNoFix = 6;      // no usable fix while still tracking
    static constexpr int32_t kNoRoute = 7;

    virtual ~TrackerStatus() = default;

    // Every field 0.
    void clear();
    // Copies all fourteen fields.
    void assign(const TrackerStatus& other);

    int32_t status = 0;
    int32_t segmentId = 0;   // matched segment; 0 none
    int32_t distanceIn = 0;  // metres into the matched segment; -1 none
    int32_t x = 0;           // matched (or projected) position, local metres
    int32_t y = 0;
    int32_t heading = 0;            // degrees
    int32_t speed = 0;              // decimetres per second
    int32_t remainingDistance = 0;  // metres to the route's end
    int32_t remainingTime = 0;      // to the route's end
    int32_t carriedWord = 0;        // copied along with the rest, never set by the tracker
    int32_t bearingToRoute = 0;     // near or off the route: towards the route 50 m ahead
    int32_t distanceToRoute = 0;
    int32_t routeOffset = 0;  // distance along the nearest route segment
    int32_t nearestSegmentId = 0;

    bool operator==(const TrackerStatus& other) const = default;
};

}  // namespace kelvor
