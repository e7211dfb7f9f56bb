// A place as request bodies carry it (the plain location form): the kind byte, seven texts,
// the position, four values and a byte. The server reads its texts and position.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;

struct RequestPlace {
    static constexpr int32_t kUnset = INT32_MIN;

    int32_t kind = 0;
    std::array<String, 7> texts;  // texts[2] the street, texts[3] the house number
    int32_t latitude = kUnset;
    int32_t longitude = kUnset;
    std::array<int32_t, 4> values{kUnset, kUnset, kUnset, kUnset};
    int32_t byteValue = 0;

    // Reads the short form; answers the first failed read's status.
    [[nodiscard]] int32_t read(ByteStream& in);
};

}  // namespace kelvor
