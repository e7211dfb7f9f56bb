#pragma once
// Turns a coordinate into the text the user reads. The screens' text formatter implements
// it; records that describe themselves by position reach it through their context.

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class CoordinateFormatter {
public:
    static constexpr int32_t kLatitude = 0;
    static constexpr int32_t kLongitude = 1;

    virtual ~CoordinateFormatter() = default;

    // millionths of a degree, as a latitude (kLatitude) or a longitude (kLongitude).
    virtual String formatCoordinate(int32_t millionths, int32_t kind) const = 0;
};

}  // namespace kelvor
