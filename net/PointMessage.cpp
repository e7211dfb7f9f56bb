#include "net/PointMessage.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t PointMessage::write(ByteStream& stream) const {
    return stream.writeInt(first_) | stream.writeInt(second_);
}

}  // namespace kelvor
