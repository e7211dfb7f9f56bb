// The body of a point-of-interest search request (type 3), as the server reads it: the window
// of results asked for, the category, the region, the centre when one is sent, the name the
// places must carry, a reserved value and a flag.
#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "net/codec/RequestPlace.h"

namespace kelvor {

class ByteStream;

struct PoiSearchQuery {
    static constexpr int32_t kErrBadBody = -20;

    int32_t firstIndex = 0;
    int32_t lastIndex = 0;
    int32_t categoryId = 0;
    String regionCode;
    bool hasCentre = false;
    RequestPlace centre;
    String name;
    int32_t reserved = -1;
    int32_t flag = 0;

    // Reads a whole body: a short read's status (a cut body, or a text whose length runs past
    // the body), or kErrBadBody for a has-centre byte other than 0 and 1 or bytes left over.
    [[nodiscard]] int32_t read(ByteStream& in);
};

}  // namespace kelvor
