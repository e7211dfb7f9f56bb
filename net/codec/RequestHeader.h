// The 13-byte header in front of every request body, as the server reads it and as tests
// write it.
#pragma once

#include <cstdint>

namespace kelvor {

class ByteStream;

struct RequestHeader {
    static constexpr int32_t kSize = 13;
    static constexpr int32_t kProtocol = 3;
    static constexpr int32_t kClosingByte = 1;

    int32_t protocol = kProtocol;
    int32_t clientId = -1;
    int32_t typeId = 0;
    // Answer chunks that earlier attempts of the same request received.
    int32_t chunkCount = 0;
    // An earlier attempt got HTTP status 200.
    bool responseSeen = false;
    int32_t replyType = 0;
    int32_t closingByte = kClosingByte;

    // Stops at the first failed write and answers its status.
    [[nodiscard]] int32_t write(ByteStream& stream) const;
    // Reads all fields; answers the first failed read's status (fields read so far are set).
    [[nodiscard]] int32_t read(ByteStream& stream);
    // The protocol and closing bytes are the ones this protocol writes.
    bool isValid() const { return protocol == kProtocol && closingByte == kClosingByte; }
};

}  // namespace kelvor
