/*
 * Moves the identifier through a stream as one plain 16-byte block with no length before it, so an
 * all-zero identifier travels like any other and the reader tells it apart with isNull.
 */
#include "foundation/ConnectionId.h"

#include "foundation/ByteStream.h"

#include <algorithm>

namespace kelvor {

int32_t ConnectionId::writeTo(ByteStream& stream) const { return stream.write(bytes_, kSize); }

int32_t ConnectionId::readFrom(ByteStream& stream) {
    // A read either copies all 16 bytes or none.
    return stream.read(bytes_, kSize);
}

void ConnectionId::clear() { std::fill(std::begin(bytes_), std::end(bytes_), uint8_t{0}); }

bool ConnectionId::isNull() const {
    return std::all_of(std::begin(bytes_), std::end(bytes_), [](uint8_t b) { return b == 0; });
}

CountedArray<ConnectionId> allocConnectionIds(int32_t count) {
    return CountedArray<ConnectionId>(count);
}

}  // namespace kelvor
