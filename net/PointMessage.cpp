/*
 * Writes the two coordinates in order, the second only if the first went through.
 */
#include "net/PointMessage.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t PointMessage::write(ByteStream& stream) const {
    const int32_t status = stream.writeInt(first_);
    return status != ByteStream::kOk ? status : stream.writeInt(second_);
}

}  // namespace kelvor
