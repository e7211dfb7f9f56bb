/*
 * Decodes a route planning body front to back from one stream. The two places go through
 * RequestPlace::read, and the mode byte picks which list follows. A failed read ends the work with
 * its status, leaving the fields read so far in place.
 */
#include "net/codec/PlannedRouteBody.h"

#include <memory>

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "net/codec/WideningReads.h"

namespace kelvor {

int32_t PlannedRouteBody::read(ByteStream& in) {
    int32_t s = readS8(in, mode);
    if (s == ByteStream::kOk) s = origin.read(in);
    if (s == ByteStream::kOk) s = destination.read(in);
    if (s == ByteStream::kOk) s = readS8(in, units);
    if (s != ByteStream::kOk) return s;
    uint16_t count = 0;
    if (mode == kParamsMode) {
        s = in.readShort(count);
        if (s != ByteStream::kOk) return s;
        // Checked before the list is sized, so a forged count cannot allocate entries the body has
        // no room for: with 10 bytes left, 10 / 4 allows 2 parameters and a count of 3 is refused.
        if (count > in.available() / kParamBytes) return kErrBadBody;
        params.assign(count, Param());
        for (Param& param : params) {
            String text;
            s = readS16(in, param.id);
            if (s == ByteStream::kOk) s = in.readString(text);
            if (s != ByteStream::kOk) return s;
            // A null conversion result becomes an empty text.
            const std::unique_ptr<char[]> bytes = text.toMultiByte();
            param.text = bytes ? std::string(bytes.get()) : std::string();
        }
    } else {
        // Every mode other than 1 lands here.
        s = readS8(in, routeType);
        if (s == ByteStream::kOk) s = in.readShort(count);
        if (s != ByteStream::kOk) return s;
        if (count > in.available() / kOptionBytes) return kErrBadBody;
        options.assign(count, Option());
        for (Option& option : options) {
            s = readS8(in, option.id);
            if (s == ByteStream::kOk) s = readS16(in, option.value);
            if (s == ByteStream::kOk) s = readS8(in, option.flag);
            if (s != ByteStream::kOk) return s;
        }
    }
    int32_t closing = 0;
    s = in.readCount(closing);
    if (s != ByteStream::kOk) return s;
    return closing == -1 && in.available() == 0 ? ByteStream::kOk : kErrBadBody;
}

}  // namespace kelvor
