// The request for a route from an origin to a destination, with the route options (mode 0)
// or route parameters (mode 1) that the user's settings choose.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "net/RouteOption.h"
#include "net/RouteParam.h"
#include "net/ServerMessage.h"

namespace kelvor {

class NetConfigReader;
class RouteChoices;

class RouteRequestMessage final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 21;
    static constexpr int32_t kOptionsMode = 0;
    static constexpr int32_t kParamsMode = 1;

    // The settings are read when the message is written, so a session reply that changes
    // them before the request goes out is heard. They must outlive the message.
    explicit RouteRequestMessage(const NetConfigReader& settings) : settings_(settings) {}

    // Keeps both places and fills the list of the mode from choices; a mode other than 1 is
    // taken as 0.
    void set(int32_t mode, const SharedRef<Location>& origin,
             const SharedRef<Location>& destination, const RouteChoices& choices);

    // Without an origin or a destination the body is not whole: Location::kErrBadRecord is
    // part of the answer.
    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return 0; }

private:
    const NetConfigReader& settings_;
    int32_t mode_ = kOptionsMode;
    SharedRef<Location> origin_;
    SharedRef<Location> destination_;
    std::vector<RouteOption> options_;
    std::vector<RouteParam> params_;
};

}  // namespace kelvor
