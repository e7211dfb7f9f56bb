// The body of a map view request (type 6), as the server reads it: the plain form (kind 4,
// 22 bytes) or the kinds 1 to 3 with their flags and trailing fields.
#pragma once

#include <cstdint>

#include "net/codec/RequestPlace.h"

namespace kelvor {

class ByteStream;

struct MapRequestBody {
    static constexpr int32_t kErrBadBody = -20;
    static constexpr int32_t kPlainBytes = 22;

    int32_t clientByte = 0;
    int32_t version = 0;
    int32_t spanX = 0;
    int32_t spanY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t size = 0;  // the base size in the plain form, else 200
    int32_t zoomPair = 0;
    int32_t routeFlags = 0;
    int32_t requestFlags = 0;
    int32_t detail = 0;
    int32_t unit = 0;
    int32_t kind = 0;
    RequestPlace place;  // kind 1
    int32_t zoom = -1;   // kinds 1, 2 and 3
    int32_t viewId = -1;
    int32_t last = -1;

    // Reads a whole body: a short read's status, or kErrBadBody for a kind outside 1..3, a
    // plain form with non-zero filler, or bytes left over.
    [[nodiscard]] int32_t read(ByteStream& in);
};

}  // namespace kelvor
