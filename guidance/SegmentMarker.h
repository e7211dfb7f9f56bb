#pragma once
// The marker record that the guidance engine keeps per junction segment; init() clears it
// before the engine fills it.

#include <cstdint>

namespace kelvor {

struct SegmentMarker {
    void init();

    int32_t segmentId = 0;
    int32_t kind = -1;
    int16_t firstShorts[2] = {-1, -1};
    int32_t values[4] = {-1, -1, -1, -1};
    int16_t lastShorts[2] = {-1, -1};
    int32_t tail = 0;
};

}  // namespace kelvor
