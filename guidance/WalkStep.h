#pragma once
// One step of a maneuver walk: the segment it stood on and what that segment added. The walk
// keeps them to start again from a later segment; the plain-segment table keeps them ready for
// the segments a walk passes straight through.

#include <cstdint>

namespace kelvor {

struct WalkStep {
    int32_t id = 0;
    int32_t remaining = 0;
    int32_t roadClass = 6;
    // The remaining distance at the junction at the segment's end, where a side road branches.
    int32_t atJunction = 0;
    bool leftSideRoad = false;
    bool rightSideRoad = false;
};

}  // namespace kelvor
