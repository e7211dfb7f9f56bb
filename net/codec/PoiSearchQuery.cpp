/*
 * Decodes a point-of-interest search body in wire order, carrying the first failed status past the
 * remaining reads.
 */
#include "net/codec/PoiSearchQuery.h"

#include "foundation/ByteStream.h"
#include "net/codec/WideningReads.h"

namespace kelvor {

int32_t PoiSearchQuery::read(ByteStream& in) {
    int32_t s = in.readInt(firstIndex);
    if (s == ByteStream::kOk) s = in.readInt(lastIndex);
    if (s == ByteStream::kOk) s = in.readInt(categoryId);
    if (s == ByteStream::kOk) s = in.readString(regionCode);
    int32_t centreFlag = 0;
    if (s == ByteStream::kOk) s = readS8(in, centreFlag);
    if (s != ByteStream::kOk) return s;
    // The byte decides whether a place follows, so another value would leave the position of the
    // name unknown.
    if (centreFlag != 0 && centreFlag != 1) return kErrBadBody;
    hasCentre = centreFlag == 1;
    // Without a centre the name follows at once and centre keeps its earlier contents.
    if (hasCentre) s = centre.read(in);
    if (s == ByteStream::kOk) s = in.readString(name);
    if (s == ByteStream::kOk) s = in.readInt(reserved);
    if (s == ByteStream::kOk) s = readS8(in, flag);
    if (s != ByteStream::kOk) return s;
    return in.available() == 0 ? ByteStream::kOk : kErrBadBody;
}

}  // namespace kelvor
