// Reads typed values and texts from arbitrary bytes, as a data file or server answer would be
// read, and checks that every value read writes back to the same bytes (texts: to a text that
// reads back equal, since malformed UTF-8 reads as U+FFFD).

#include "foundation/ByteStream.h"

#include "foundation/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kelvor::ByteStream;
    if (size < 1 || size > 65536) {
        return 0;
    }
    // The first byte picks the count width; the rest is read as a sequence of typed values
    // whose kinds come from the bytes themselves.
    ByteStream in(data + 1, static_cast<int32_t>(size - 1));
    in.setCountWidth((data[0] & 1) ? 2 : 4);
    ByteStream out(0);
    out.setCountWidth(in.countWidth());

    bool exact = true;
    uint8_t kind = 0;
    while (in.readByte(kind) == ByteStream::kOk) {
        check(out.writeByte(kind) == ByteStream::kOk);
        const int32_t before = in.available();
        int32_t status = ByteStream::kOk;
        switch (kind % 7) {
            case 0: {
                int32_t v = 0;
                status = in.readInt(v);
                if (status == ByteStream::kOk) check(out.writeInt(v) == ByteStream::kOk);
                break;
            }
            case 1: {
                int16_t v = 0;
                status = in.readShort(v);
                if (status == ByteStream::kOk) check(out.writeShort(v) == ByteStream::kOk);
                break;
            }
            case 2: {
                uint8_t v = 0;
                status = in.readByte(v);
                if (status == ByteStream::kOk) check(out.writeByte(v) == ByteStream::kOk);
                break;
            }
            case 3: {
                int32_t v = 0;
                status = in.readCount(v);
                if (status == ByteStream::kOk) {
                    check(in.countWidth() == 4 || (v >= 0 && v <= 65535));
                    check(out.writeCount(v) == ByteStream::kOk);
                }
                break;
            }
            case 4: {
                int32_t n = kind / 6;
                const uint8_t* bytes = in.takeBytes(n);
                check(n >= 0 && n <= before);
                check(out.write(bytes, n) == ByteStream::kOk);
                break;
            }
            case 5: {
                kelvor::String text(u"stale");
                status = in.readString(text);
                check(status == ByteStream::kOk || text.isNull());
                if (status == ByteStream::kOk) {
                    ByteStream again(0);
                    check(again.writeString(text) == ByteStream::kOk);
                    kelvor::String back;
                    check(again.readString(back) == ByteStream::kOk);
                    check(back.equals(text) && back.isNull() == text.isNull());
                    exact = false;
                }
                break;
            }
            default: {
                uint8_t buffer[64];
                const int32_t n = kind % 64;
                status = in.read(buffer, n);
                if (status == ByteStream::kOk) check(out.write(buffer, n) == ByteStream::kOk);
                break;
            }
        }
        // A failed read consumes nothing, and only a closed stream's code is possible here.
        check(status == ByteStream::kOk ||
              ((status == ByteStream::kErrClosed || status == ByteStream::kErrBadUtf8) &&
               in.available() == before));
        if (status != ByteStream::kOk) {
            break;
        }
    }
    if (!exact) {
        return 0;
    }
    // Everything read was written back byte for byte.
    const int32_t consumed = in.readPosition();
    check(out.available() == consumed);
    check(consumed == 0 ||
          std::memcmp(out.readPointer(), data + 1, static_cast<size_t>(consumed)) == 0);
    return 0;
}
