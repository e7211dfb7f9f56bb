#pragma once
// One step of a planned route as the server lists it: a junction with its name, and the index
// of the step's detailed view (-1 for a step without one, which the itinerary leaves out).

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

struct RouteStep {
    // The least a step takes on the wire besides its two counts: id 2, name length 2, flag 1,
    // value 4 (17 bytes in all with counts of 4).
    static constexpr int32_t kFixedBytes = 9;
    static constexpr int32_t kNoDetails = -1;

    uint16_t id = 0;
    String name;
    bool flag = false;
    int32_t value = kNoDetails;
    // Millionths of a degree.
    int32_t longitude = 0;
    int32_t latitude = 0;
};

}  // namespace kelvor
