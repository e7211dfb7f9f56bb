// Inflates gzip data held in memory: one member or several back to back, each checked against
// its CRC-32 and length. The platform services' Gunzip is built on it, on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelvor {

class ByteStream;

class GzipReader {
public:
    static constexpr int32_t kOk = 0;
    // A bad header, bad deflate data, a CRC-32 or length that does not match, or input that
    // ends inside a member.
    static constexpr int32_t kErrCorrupt = -1;
    // The output would grow past the cap.
    static constexpr int32_t kErrTooLarge = -2;
    static constexpr int32_t kErrNoMemory = -3;
    // What a server answer or a file may inflate to at most. A few kilobytes of gzip can
    // claim gigabytes; the phone has a few megabytes to give.
    static constexpr int32_t kDefaultMaxOutput = 4 * 1024 * 1024;

    // Decodes input into output. Input that does not begin with the gzip magic (1f 8b) is not
    // compressed and is copied as it is. After the last whole member, bytes that do not begin
    // another member (padding) are not data and are left. On failure output is empty: a
    // damaged answer is never used as if it were whole.
    [[nodiscard]] static int32_t decode(std::span<const uint8_t> input,
                                        std::vector<uint8_t>& output,
                                        int32_t maxOutput = kDefaultMaxOutput);

    // Decodes the length bytes at input's read position (which does not move) into a new,
    // closed stream; null when fewer bytes are there, length is not positive, decoding fails
    // or nothing comes out.
    static std::unique_ptr<ByteStream> gunzip(const ByteStream& input, int32_t length);
};

}  // namespace kelvor
