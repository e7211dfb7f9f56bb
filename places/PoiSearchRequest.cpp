/*
 * Writes the search's fields in one fixed order and stops at the first write that fails, handing
 * back its status, so a failure can leave part of a body in the stream.
 */
#include "places/PoiSearchRequest.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

String orEmpty(const String& text) { return text.isNull() ? String(u"") : text; }

}  // namespace

int32_t PoiSearchRequest::write(ByteStream& stream) const {
    for (const int32_t value : {firstIndex, lastIndex, categoryId}) {
        if (const int32_t status = stream.writeInt(value); status != ByteStream::kOk) {
            return status;
        }
    }
    if (const int32_t status = stream.writeString(orEmpty(regionCode)); status != ByteStream::kOk) {
        return status;
    }
    // The reader learns from this byte alone whether a location follows, so the byte and the block
    // below must rest on the same test. With an empty centre, the 0 is followed directly by the
    // category name.
    const bool hasCentre = !centre.isEmpty();
    if (const int32_t status = stream.writeByte(hasCentre ? 1 : 0); status != ByteStream::kOk) {
        return status;
    }
    if (hasCentre) {
        if (const int32_t status = centre->writeTo(stream, false, true);
            status != ByteStream::kOk) {
            return status;
        }
    }
    if (const int32_t status = stream.writeString(orEmpty(categoryName));
        status != ByteStream::kOk) {
        return status;
    }
    if (const int32_t status = stream.writeInt(reserved); status != ByteStream::kOk) {
        return status;
    }
    return stream.writeByte(flag);
}

}  // namespace kelvor
