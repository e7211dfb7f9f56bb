#pragma once
// The request that tells the server the device's seven identity texts; this is its body. Which
// texts they are is the platform's and the core's business: the record only carries them.

#include <array>
#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;

class DeviceIdentity {
public:
    static constexpr int32_t kTypeId = 19;
    static constexpr int32_t kTextCount = 7;

    // A null text is kept as an empty one.
    DeviceIdentity(const String& t1, const String& t2, const String& t3, const String& t4,
                   const String& t5, const String& t6, const String& t7);

    int32_t typeId() const { return kTypeId; }

    // The count 7, then per tag 1..7 the tag (both in the stream's count width) and its text.
    // The server's tags order the texts 5, 6, 3, 4, 1, 2, 7. Stops at the first failed write and
    // answers its status.
    [[nodiscard]] int32_t writeTo(ByteStream& stream) const;

private:
    std::array<String, kTextCount> texts_;
};

}  // namespace kelvor
