#include "net/RouteOption.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RouteOption::write(ByteStream& stream) const {
    return stream.writeByte(id_) | stream.writeShort(value_) | stream.writeBool(flag_);
}

}  // namespace kelvor
