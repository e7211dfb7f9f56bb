#include "net/RouteParam.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RouteParam::write(ByteStream& stream) const {
    return stream.writeShort(id_) | stream.writeString(text_);
}

}  // namespace kelvor
