// The message that keeps the server's session alive while the user navigates.
#pragma once

#include <cstdint>

#include "net/ServerMessage.h"

namespace kelvor {

class KeepAliveMessage final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 22;
    // States: navigating, and navigating on foot.
    static constexpr int32_t kNavigating = 1;
    static constexpr int32_t kPedestrian = 2;

    explicit KeepAliveMessage(int32_t state) : state_(state) {}

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return 0; }

private:
    int32_t state_;
};

}  // namespace kelvor
