#pragma once
// The route tracker's verdict on one position fix: where on the route the vehicle is, how it
// moves, how far and how long is left, and, when it is beside the route, the way back to it.

#include <cstdint>

namespace kelvor {

class TrackerStatus {
public:
    // The verdict. Its numbers are the ones the replay prints; nothing stores or sends them.
    enum class Kind : int32_t {
        kNone = 0,  // cleared
        kOnRoute = 1,
        kNearRoute = 2,  // near the route without a matched leg
        kOffRoute = 3,
        kCarriedOn = 4,  // carried along the route without a fix
        kLost = 5,       // not tracking the route
        kNoFix = 6,      // no usable fix while still tracking
        kNoRoute = 7,
    };
    using enum Kind;

    virtual ~TrackerStatus() = default;

    // Every field 0.
    void clear();
    // Copies all fourteen fields.
    void assign(const TrackerStatus& other);

    Kind status = kNone;
    int32_t segmentId = 0;          // matched segment; 0 none
    int32_t distanceIn = 0;         // metres into the matched segment; -1 none
    int32_t x = 0;                  // matched (or projected) position, local metres
    int32_t y = 0;                  // local metres
    int32_t heading = 0;            // degrees
    int32_t speed = 0;              // decimetres per second
    // The way left to the route's end, on the route or carried along it only (0 with every
    // other verdict).
    int32_t remainingDistance = 0;  // metres
    int32_t remainingTime = 0;      // in the route's time unit (seconds)
    int32_t carriedWord = 0;        // copied along with the rest, never set by the tracker
    // The way back to the route, near or off it only (0 with every other verdict).
    int32_t bearingToRoute = 0;     // degrees, towards the route point 50 m ahead
    int32_t distanceToRoute = 0;    // metres
    int32_t routeOffset = 0;        // metres along the nearest route segment
    int32_t nearestSegmentId = 0;

    bool operator==(const TrackerStatus& other) const = default;
};

}  // namespace kelvor
