/*
 * Decodes the fixed-size body into locals and assigns the fields together, so a short read leaves
 * the struct as it was, while leftover bytes are reported only after the fields are set.
 */
#include "net/codec/RouteUpdateBody.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RouteUpdateBody::read(ByteStream& in) {
    int16_t a = 0;
    int16_t b = 0;
    uint8_t flagBits = 0;
    int8_t speedValue = 0;
    int32_t s = in.readShort(a);
    if (s == ByteStream::kOk) s = in.readShort(b);
    if (s == ByteStream::kOk) s = in.readByte(flagBits);
    if (s == ByteStream::kOk) s = in.readByte(speedValue);
    if (s != ByteStream::kOk) return s;
    positionA = a;
    positionB = b;
    flags = flagBits;
    speed = speedValue;
    return in.available() == 0 ? ByteStream::kOk : kErrBadBody;
}

}  // namespace kelvor
