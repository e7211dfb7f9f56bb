/*
 * Decodes a map view request whose first 18 bytes are laid out alike in each form. The total
 * length tells the plain form from the others, which name their kind in a byte of their own. That
 * kind then selects the trailing fields, and fields the form lacks are left as they were.
 */
#include "net/codec/MapRequestBody.h"

#include "foundation/ByteStream.h"
#include "net/codec/WideningReads.h"

namespace kelvor {

int32_t MapRequestBody::read(ByteStream& in) {
    // Taken before the first read, which would lower the number of available bytes. The plain form
    // is 18 shared bytes, 3 of filler and the unit, 22 in all; the shortest other form, kind 3,
    // has 24.
    const bool plain = in.available() == kPlainBytes;
    int32_t s = readU8(in, clientByte);
    if (s == ByteStream::kOk) s = readU8(in, version);
    if (s == ByteStream::kOk) s = in.readInt(spanX);
    if (s == ByteStream::kOk) s = in.readInt(spanY);
    if (s == ByteStream::kOk) s = readS16(in, width);
    if (s == ByteStream::kOk) s = readS16(in, height);
    if (s == ByteStream::kOk) s = readS16(in, size);
    if (s == ByteStream::kOk) s = readS16(in, zoomPair);
    if (s != ByteStream::kOk) return s;
    if (plain) {
        int32_t filler = 0;
        for (int32_t i = 0; i < 3 && s == ByteStream::kOk; ++i) {
            int32_t value = 0;
            s = readU8(in, value);
            // Any set bit in the three bytes survives the OR, so 0, 0, 5 gives 5 and the body is
            // refused below.
            filler |= value;
        }
        if (s == ByteStream::kOk) s = readU8(in, unit);
        if (s != ByteStream::kOk) return s;
        kind = 4;
        return filler == 0 ? ByteStream::kOk : kErrBadBody;
    }
    for (int32_t* field : {&routeFlags, &requestFlags, &detail, &unit, &kind}) {
        if (s == ByteStream::kOk) s = readU8(in, *field);
    }
    if (s != ByteStream::kOk) return s;
    switch (kind) {
        case 1:
            s = place.read(in);
            if (s == ByteStream::kOk) s = readU8(in, zoom);
            break;
        case 2:
            s = readU8(in, zoom);
            if (s == ByteStream::kOk) s = readU16(in, viewId);
            if (s == ByteStream::kOk) s = readU8(in, last);
            break;
        case 3:
            s = readU8(in, zoom);
            break;
        // A kind byte of 4 ends here too, since the plain form is known by its length.
        default:
            return kErrBadBody;
    }
    if (s != ByteStream::kOk) return s;
    return in.available() == 0 ? ByteStream::kOk : kErrBadBody;
}

}  // namespace kelvor
