#pragma once
// The small request (message type 14) with which the drive asks the server whether its route
// has changed: the route position, why it asks, and the current speed value. When the request
// sender answers locally, it produces a canned traffic alternatives reply.

#include <cstdint>

#include "net/ServerMessage.h"

namespace kelvor {

class RouteUpdateRequest final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 14;
    static constexpr int32_t kReplyType = 9;
    static constexpr int32_t kSampleReplyType = 33;
    // Why the update is asked for.
    static constexpr int32_t kTriggerUser = 0;
    static constexpr int32_t kTriggerPeriodic = 1;
    static constexpr int32_t kTriggerTraffic = 2;
    // Flag bits.
    static constexpr int32_t kFlagUserAsked = 0x1;
    static constexpr int32_t kFlagNoUpdatePreference = 0x2;
    static constexpr int32_t kMaxSpeed = 127;

    void setRoutePositions(int32_t a, int32_t b) {
        positionA_ = a;
        positionB_ = b;
    }
    // The trigger, and the flags it and the route-update preference byte give.
    void setTrigger(int32_t trigger, int32_t updatePreference);
    // Capped at 127.
    void setSpeed(int32_t speed) { speed_ = speed > kMaxSpeed ? kMaxSpeed : speed; }
    void setFailed(bool failed) { failed_ = failed; }

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return kReplyType; }
    // Two alternatives, the second with three traffic events; answers 33.
    int32_t writeSampleReply(ByteStream& stream) const override;

    int32_t flags() const { return flags_; }
    int32_t speed() const { return speed_; }
    int32_t trigger() const { return trigger_; }
    bool failed() const { return failed_; }

private:
    int32_t positionA_ = 0;
    int32_t positionB_ = -1;
    int32_t flags_ = 0;
    int32_t speed_ = 0;
    int32_t trigger_ = 0;
    bool failed_ = false;
};

}  // namespace kelvor
