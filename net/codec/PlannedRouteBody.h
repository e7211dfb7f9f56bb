// The body of a route planning request (type 21), as the server reads it: the mode, the two
// places, the distance units, then in mode 1 the route parameters (id and text), else the route
// type and the route options, and a closing count field of -1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/codec/RequestPlace.h"

namespace kelvor {

class ByteStream;

struct PlannedRouteBody {
    static constexpr int32_t kErrBadBody = -20;
    static constexpr int32_t kParamsMode = 1;
    // The least bytes one option (id, 16-bit value, flag) or one parameter (16-bit id, an empty
    // text's length) takes.
    static constexpr int32_t kOptionBytes = 4;
    static constexpr int32_t kParamBytes = 4;

    struct Option {
        int32_t id = 0;
        int32_t value = 0;
        int32_t flag = 0;
    };
    struct Param {
        int32_t id = 0;
        std::string text;  // UTF-8
    };

    int32_t mode = 0;
    RequestPlace origin;
    RequestPlace destination;
    int32_t units = 0;
    int32_t routeType = 0;  // mode 0 only
    std::vector<Option> options;
    std::vector<Param> params;

    // Reads a whole body: a short read's status, or kErrBadBody for a list count that the body
    // cannot hold, a closing field other than -1 or bytes left over.
    [[nodiscard]] int32_t read(ByteStream& in);
};

}  // namespace kelvor
