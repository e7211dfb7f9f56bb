/*
 * Chains its three writes through one status, so a failed id or value skips what follows.
 */
#include "net/RouteOption.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RouteOption::write(ByteStream& stream) const {
    int32_t status = stream.writeByte(id_);
    if (status == ByteStream::kOk) status = stream.writeShort(value_);
    return status != ByteStream::kOk ? status : stream.writeBool(flag_);
}

}  // namespace kelvor
