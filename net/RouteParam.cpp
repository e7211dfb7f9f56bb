/*
 * Writes the id first and goes on to the text only if that succeeded.
 */
#include "net/RouteParam.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RouteParam::write(ByteStream& stream) const {
    const int32_t status = stream.writeShort(id_);
    return status != ByteStream::kOk ? status : stream.writeString(text_);
}

}  // namespace kelvor
