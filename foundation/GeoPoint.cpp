/*
 * Writes and reads the four fields in one fixed order that both directions must share.
 */
#include "foundation/GeoPoint.h"

#include "foundation/ByteStream.h"

namespace kelvor {

void GeoPoint::init() { *this = GeoPoint(); }

int32_t GeoPoint::writeTo(ByteStream& stream) const {
    int32_t result = stream.writeInt(latitude);
    result |= stream.writeInt(longitude);
    result |= stream.writeCount(attribute);
    result |= stream.writeCount(time);
    return result;
}

int32_t GeoPoint::readFrom(ByteStream& stream) {
    // Different failures can merge into another code, as -2 | -3 gives -1, so only zero against
    // nonzero is dependable.
    int32_t result = stream.readInt(latitude);
    result |= stream.readInt(longitude);
    result |= stream.readCount(attribute);
    result |= stream.readCount(time);
    return result;
}

}  // namespace kelvor
