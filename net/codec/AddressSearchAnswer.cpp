/*
 * Writes one window of search results: three 32-bit numbers, then the encoded places back to back.
 */
#include "net/codec/AddressSearchAnswer.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t AddressSearchAnswer::write(ByteStream& out) const {
    int32_t s = out.writeInt(totalMatches);
    if (s == ByteStream::kOk) s = out.writeInt(firstIndex);
    if (s == ByteStream::kOk) s = out.writeInt(static_cast<int32_t>(places.size()));
    // No length goes before a place, so a reader finds its end by parsing the form.
    for (const std::vector<uint8_t>& place : places) {
        if (s == ByteStream::kOk) s = out.write(place.data(), static_cast<int32_t>(place.size()));
    }
    return s;
}

}  // namespace kelvor
