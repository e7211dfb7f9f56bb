/*
 * Sends the state given at construction as a single byte.
 */
#include "net/KeepAliveMessage.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t KeepAliveMessage::write(ByteStream& stream) const { return stream.writeByte(state_); }

}  // namespace kelvor
