/*
 * Resets, copies and streams one position record. Writing and reading walk the same eight fields
 * in the same order with nothing to mark them in the stream, so a change to one side has to be
 * made in the other too.
 */
#include "foundation/GpsFix.h"

#include "foundation/ByteStream.h"

namespace kelvor {

void GpsFix::init() { *this = GpsFix(); }

void GpsFix::copy(const GpsFix& other) { *this = other; }

int32_t GpsFix::writeTo(ByteStream& stream) const {
    int32_t result = stream.writeInt(latitude);
    result |= stream.writeInt(longitude);
    result |= stream.writeCount(speed);
    result |= stream.writeCount(course);
    result |= stream.writeCount(satellites);
    result |= stream.writeCount(timeOfDay);
    result |= stream.writeInt(stamp);
    result |= stream.writeCount(status);
    // The OR of two different failure codes may equal neither of them.
    return result;
}

int32_t GpsFix::readFrom(ByteStream& stream) {
    int32_t result = stream.readInt(latitude);
    result |= stream.readInt(longitude);
    result |= stream.readCount(speed);
    result |= stream.readCount(course);
    result |= stream.readCount(satellites);
    result |= stream.readCount(timeOfDay);
    result |= stream.readInt(stamp);
    result |= stream.readCount(status);
    return result;
}

}  // namespace kelvor
