// The body of a route update request (type 14), as the server reads it: two route positions,
// the flags and the speed value, 6 bytes.
#pragma once

#include <cstdint>

namespace kelvor {

class ByteStream;

struct RouteUpdateBody {
    static constexpr int32_t kErrBadBody = -20;

    int32_t positionA = 0;  // signed 16 bits
    int32_t positionB = 0;
    int32_t flags = 0;
    int32_t speed = 0;  // signed byte

    // Reads a whole body: a short read's status, or kErrBadBody for bytes left over.
    [[nodiscard]] int32_t read(ByteStream& in);
};

}  // namespace kelvor
