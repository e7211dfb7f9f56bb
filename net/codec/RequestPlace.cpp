/*
 * Reads one place from a request stream, with the first failed status skipping the later reads.
 */
#include "net/codec/RequestPlace.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RequestPlace::read(ByteStream& in) {
    int8_t kindByte = 0;
    int32_t s = in.readByte(kindByte);
    // Sign-extended, so a byte of 0xff becomes -1.
    kind = kindByte;
    for (String& text : texts) {
        if (s == ByteStream::kOk) s = in.readString(text);
    }
    if (s == ByteStream::kOk) s = in.readInt(latitude);
    if (s == ByteStream::kOk) s = in.readInt(longitude);
    for (int32_t& value : values) {
        if (s == ByteStream::kOk) s = in.readInt(value);
    }
    int8_t last = 0;
    if (s == ByteStream::kOk) s = in.readByte(last);
    // Becomes 0 when an earlier read failed.
    byteValue = last;
    return s;
}

}  // namespace kelvor
