#pragma once

#include <cstdint>

#include "foundation/ByteStream.h"

namespace kelvor {

// The request bodies keep every small field in an int32_t; these read one byte or short of the
// given signedness and widen it, returning the stream's status.
inline int32_t readS8(ByteStream& in, int32_t& out) {
    int8_t value = 0;
    const int32_t s = in.readByte(value);
    out = value;
    return s;
}

inline int32_t readU8(ByteStream& in, int32_t& out) {
    uint8_t value = 0;
    const int32_t s = in.readByte(value);
    out = value;
    return s;
}

inline int32_t readS16(ByteStream& in, int32_t& out) {
    int16_t value = 0;
    const int32_t s = in.readShort(value);
    out = value;
    return s;
}

inline int32_t readU16(ByteStream& in, int32_t& out) {
    uint16_t value = 0;
    const int32_t s = in.readShort(value);
    out = value;
    return s;
}

}  // namespace kelvor
