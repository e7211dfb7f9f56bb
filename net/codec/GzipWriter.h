// Compresses bytes into one gzip member, as the server compresses an answer chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvor {

class GzipWriter {
public:
    // One member holding data; empty only when zlib fails.
    static std::vector<uint8_t> compress(std::span<const uint8_t> data, int32_t level = 6);
};

}  // namespace kelvor
