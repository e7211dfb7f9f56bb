#include "net/codec/GzipWriter.h"

#include <zlib.h>

namespace kelvor {

std::vector<uint8_t> GzipWriter::compress(std::span<const uint8_t> data, int32_t level) {
    z_stream zs{};
    // Window bits plus 16: a gzip header and CRC-32 trailer around the deflate data.
    if (deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
    zs.next_in = const_cast<Bytef*>(data.data());  // zlib's API is not const; it only reads
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? zs.total_out : 0);
    deflateEnd(&zs);
    return out;
}

}  // namespace kelvor
