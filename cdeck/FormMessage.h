// The submission of a server-driven page's form (request type 17): the content that receives
// it and the page's parameters. The server answers with a content reply.
#pragma once

#include <cstdint>

#include "cdeck/ScreenParameter.h"
#include "foundation/String.h"
#include "foundation/StringRefMap.h"
#include "net/ServerMessage.h"

namespace kelvor {

class NavigatorCore;

// Body: target (string), the settings' form byte, the configured region code (string), the
// parameter count (16 bits), then that many parameters in their form without kind.
//
// The parameters go in the map's iteration order: buckets in index order, newest first within
// a bucket, the buckets rebuilt as the map grows. That order is now part of the wire format
// the server reads, so the map's hashing and growth must not change under it.
class FormMessage : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 17;
    // The count field is 16 bits wide.
    static constexpr int32_t kMaxParameters = 0xFFFF;

    explicit FormMessage(NavigatorCore& core);
    ~FormMessage() override;

    FormMessage(const FormMessage&) = delete;
    FormMessage& operator=(const FormMessage&) = delete;

    // The count written is the number of parameters written (the map's size, at most 65535),
    // whatever count() says: a smaller count would announce fewer parameters than follow.
    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return 0; }

    const String& target() const { return target_; }
    void setTarget(const String& target) { target_ = target; }
    // How many parameters the page put in.
    int32_t count() const { return count_; }
    void setCount(int32_t count) { count_ = static_cast<uint16_t>(count); }
    StringRefMap<ScreenParameter>& parameters() { return parameters_; }
    const StringRefMap<ScreenParameter>& parameters() const { return parameters_; }

private:
    NavigatorCore& core_;
    String target_;
    uint16_t count_ = 0;
    StringRefMap<ScreenParameter> parameters_;
};

}  // namespace kelvor
