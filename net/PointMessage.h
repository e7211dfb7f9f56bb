// The request for what lies at a point: two coordinates given by the caller.
#pragma once

#include <cstdint>
#include <limits>

#include "net/ServerMessage.h"

namespace kelvor {

class PointMessage final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 10;
    static constexpr int32_t kUnset = std::numeric_limits<int32_t>::min();

    PointMessage(int32_t first, int32_t second) : first_(first), second_(second) {}

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return 0; }

private:
    int32_t first_;
    int32_t second_;
};

}  // namespace kelvor
