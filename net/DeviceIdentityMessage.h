// The device identity record sent to the server as a request of its own.
#pragma once

#include <cstdint>

#include "foundation/DeviceIdentity.h"
#include "net/ServerMessage.h"

namespace kelvor {

class DeviceIdentityMessage final : public ServerMessage {
public:
    explicit DeviceIdentityMessage(const DeviceIdentity& identity) : identity_(identity) {}

    [[nodiscard]] int32_t write(ByteStream& stream) const override {
        return identity_.writeTo(stream);
    }
    int32_t typeId() const override { return identity_.typeId(); }
    int32_t replyType() const override { return 0; }

private:
    DeviceIdentity identity_;
};

}  // namespace kelvor
