#include "foundation/GzipReader.h"

#include "foundation/ByteStream.h"

#include <zlib.h>

#include <array>

namespace kelvor {

namespace {

constexpr uint8_t kMagic0 = 0x1f;
constexpr uint8_t kMagic1 = 0x8b;
// zlib's window bits plus 16: inflate reads the gzip header and checks the CRC-32 and length
// trailer of each member itself.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

bool startsMember(const uint8_t* bytes, size_t count) {
    return count >= 2 && bytes[0] == kMagic0 && bytes[1] == kMagic1;
}

// Ends the inflate state on every way out.
class InflateState {
public:
    InflateState() = default;
    InflateState(const InflateState&) = delete;
    InflateState& operator=(const InflateState&) = delete;
    ~InflateState() {
        if (initialised_) {
            inflateEnd(&stream_);
        }
    }

    int init() {
        const int rc = inflateInit2(&stream_, kGzipWindowBits);
        initialised_ = rc == Z_OK;
        return rc;
    }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool initialised_ = false;
};

}  // namespace

int32_t GzipReader::decode(std::span<const uint8_t> input, std::vector<uint8_t>& output,
                           int32_t maxOutput) {
    output.clear();
    const size_t cap = maxOutput > 0 ? static_cast<size_t>(maxOutput) : 0;
    if (!startsMember(input.data(), input.size())) {
        if (input.size() > cap) {
            return kErrTooLarge;
        }
        output.assign(input.begin(), input.end());
        return kOk;
    }
    if (input.size() > static_cast<size_t>(UINT32_MAX)) {
        return kErrTooLarge;
    }

    InflateState state;
    const int initRc = state.init();
    if (initRc != Z_OK) {
        return initRc == Z_MEM_ERROR ? kErrNoMemory : kErrCorrupt;
    }
    z_stream& zs = state.stream();
    zs.next_in = const_cast<Bytef*>(input.data());  // zlib's API is not const; it only reads
    zs.avail_in = static_cast<uInt>(input.size());

    std::array<uint8_t, 16384> buffer{};
    for (;;) {
        zs.next_out = buffer.data();
        zs.avail_out = static_cast<uInt>(buffer.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = buffer.size() - zs.avail_out;
        if (produced > cap - output.size()) {
            output.clear();
            return kErrTooLarge;
        }
        output.insert(output.end(), buffer.begin(), buffer.begin() + static_cast<long>(produced));

        if (rc == Z_OK) {
            continue;
        }
        if (rc == Z_STREAM_END) {
            if (startsMember(zs.next_in, zs.avail_in)) {
                if (inflateReset(&zs) != Z_OK) {
                    output.clear();
                    return kErrCorrupt;
                }
                continue;
            }
            return kOk;
        }
        // Z_BUF_ERROR with a fresh output buffer: the input ended inside a member. Anything
        // else is damaged data or a failed allocation.
        output.clear();
        return rc == Z_MEM_ERROR ? kErrNoMemory : kErrCorrupt;
    }
}

std::unique_ptr<ByteStream> GzipReader::gunzip(const ByteStream& input, int32_t length) {
    if (length <= 0 || length > input.available()) {
        return nullptr;
    }
    std::vector<uint8_t> output;
    if (decode(std::span<const uint8_t>(input.readPointer(), static_cast<size_t>(length)),
               output) != kOk ||
        output.empty()) {
        return nullptr;
    }
    const auto size = static_cast<int32_t>(output.size());
    auto stream = std::make_unique<ByteStream>(size);
    if (stream->write(output.data(), size) != ByteStream::kOk) {
        return nullptr;
    }
    (void)stream->close();  // answers the unread count, which is the size
    return stream;
}

}  // namespace kelvor
