#pragma once
// A progress mark of the route: a coded value at a remaining distance. The route keeps its
// marks in decreasing distance.

#include <cstdint>

namespace kelvor {

struct RouteMark {
    int32_t code = -1;      // u16 on the wire
    int32_t value = 0;      // s16
    int32_t distance = -1;  // u16 shifted left by the route's distance shift
    int32_t extra = -1;     // u16
    int32_t kind = -1;      // u8
};

}  // namespace kelvor
