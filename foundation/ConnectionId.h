#pragma once
// The 16-byte identifier (GUID) of the network connection destination the user chose; all
// zero means none chosen.

#include "foundation/CountedArray.h"

#include <cstdint>

namespace kelvor {

class ByteStream;

class ConnectionId {
public:
    static constexpr int32_t kSize = 16;

    ConnectionId() = default;

    // The 16 bytes as they are, through the stream's write and read slots. A failed read
    // leaves the identifier unchanged.
    [[nodiscard]] int32_t writeTo(ByteStream& stream) const;
    [[nodiscard]] int32_t readFrom(ByteStream& stream);

    void clear();
    bool isNull() const;

    const uint8_t* bytes() const { return bytes_; }
    uint8_t* bytes() { return bytes_; }

    friend bool operator==(const ConnectionId&, const ConnectionId&) = default;

private:
    uint8_t bytes_[kSize] = {};
};

// count identifiers, all zero (count below 1: count 0, one element stored); freed with
// clearOwnedArray.
[[nodiscard]] CountedArray<ConnectionId> allocConnectionIds(int32_t count);

}  // namespace kelvor
