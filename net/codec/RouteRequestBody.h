// The body of a guidance route request (types 4 and 9), as the server reads it: the route id
// alone, or id -1 followed by the two places and the route parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "net/codec/RequestPlace.h"

namespace kelvor {

class ByteStream;

struct RouteRequestBody {
    static constexpr int32_t kErrBadBody = -20;
    static constexpr int32_t kNoRouteId = -1;
    // The byte that stands for kNoRouteId in the body.
    static constexpr int32_t kNoRouteIdByte = 0xff;
    // Bytes of one route option: id, 16-bit value, flag.
    static constexpr int32_t kOptionBytes = 4;

    struct Option {
        int32_t id = 0;
        int32_t value = 0;
        int32_t flag = 0;
    };

    int32_t routeId = kNoRouteId;  // 0..254, or kNoRouteId
    RequestPlace origin;
    RequestPlace destination;
    int32_t currentPosition = 0;
    int32_t preferenceByte = 0;
    int32_t distances[3] = {0, 0, 0};
    std::vector<Option> options;
    int32_t shortA = 0;
    int32_t shortB = 0;
    int32_t defaultsByte = 0;
    int32_t fixedA = 0;
    int32_t fixedB = 0;
    int32_t settingsPreference = 0;
    int32_t routeFlags = 0;
    int32_t trafficMode = 0;
    int32_t kind = 0;
    int32_t displayLimitA = 0;  // signed bytes
    int32_t displayLimitB = 0;
    int32_t extraPreference = 0;

    // True when only the route id was sent.
    bool byRouteId() const { return routeId != kNoRouteId; }

    // Reads a whole body: a short read's status, or kErrBadBody for an option count that the
    // body cannot hold or bytes left over.
    [[nodiscard]] int32_t read(ByteStream& in);
};

}  // namespace kelvor
