#pragma once
// One instruction of the itinerary: the road names of a stretch of the route, its sign, its
// length and its place in the list.

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ItineraryEntry {
public:
    static constexpr int32_t kNone = -1;

    virtual ~ItineraryEntry() = default;

    // Flag 0, sign value, distance 0, no names, index none.
    void reset(int32_t signValue = 0);

    uint8_t flag = 0;
    int32_t signValue = kNone;
    int32_t distance = 0;
    String names;
    int32_t index = kNone;
};

}  // namespace kelvor
