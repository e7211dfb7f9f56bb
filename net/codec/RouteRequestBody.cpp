/*
 * Decodes one request body from a stream into the struct's fields, strictly in wire order,
 * carrying a status from read to read so that the first failure skips the rest. Both forms of the
 * body, the lone route id and the full set of places and parameters, must use up the stream
 * exactly.
 */
#include "net/codec/RouteRequestBody.h"

#include "foundation/ByteStream.h"
#include "net/codec/WideningReads.h"

namespace kelvor {

int32_t RouteRequestBody::read(ByteStream& in) {
    // Route ids run 0..254; the byte 0xff (the client's -1) says the places follow.
    int32_t s = readU8(in, routeId);
    if (s != ByteStream::kOk) return s;
    // byRouteId() compares with -1, so 255 has to be mapped first or the long form would pass for
    // a route id.
    if (routeId == kNoRouteIdByte) routeId = kNoRouteId;
    if (byRouteId()) return in.available() == 0 ? ByteStream::kOk : kErrBadBody;
    s = origin.read(in);
    if (s == ByteStream::kOk) s = destination.read(in);
    if (s == ByteStream::kOk) s = in.readInt(currentPosition);
    if (s == ByteStream::kOk) s = readS8(in, preferenceByte);
    for (int32_t& distance : distances) {
        if (s == ByteStream::kOk) s = in.readInt(distance);
    }
    uint16_t count = 0;
    if (s == ByteStream::kOk) s = in.readShort(count);
    if (s != ByteStream::kOk) return s;
    // Checked before the vector is sized from the count: with 11 bytes left, 11 / 4 = 2, so a
    // count of 3 is refused.
    if (count > in.available() / kOptionBytes) return kErrBadBody;
    options.assign(count, Option());
    for (Option& option : options) {
        s = readS8(in, option.id);
        if (s == ByteStream::kOk) s = readS16(in, option.value);
        if (s == ByteStream::kOk) s = readS8(in, option.flag);
        if (s != ByteStream::kOk) return s;
    }
    s = readS16(in, shortA);
    if (s == ByteStream::kOk) s = readS16(in, shortB);
    for (int32_t* field : {&defaultsByte, &fixedA, &fixedB, &settingsPreference, &routeFlags,
                           &trafficMode, &kind, &displayLimitA, &displayLimitB, &extraPreference}) {
        if (s == ByteStream::kOk) s = readS8(in, *field);
    }
    if (s != ByteStream::kOk) return s;
    return in.available() == 0 ? ByteStream::kOk : kErrBadBody;
}

}  // namespace kelvor
