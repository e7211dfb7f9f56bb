// What the server requests read of the configuration and of the user's settings. The core
// answers from its own; tests answer from a table.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class NetConfigReader {
public:
    // The configuration item that names a separate server for the session request.
    static constexpr int32_t kSessionServerUrlItem = 91;
    // The configuration flag that sends a message with a URL of its own as a plain fetch.
    static constexpr int32_t kFetchRequestsItem = 19;
    // Settings the route request carries: the distance units and the route type.
    static constexpr int32_t kDistanceUnitsTag = 6;
    static constexpr int32_t kRouteTypeTag = 3;
    // The traffic-information setting, which guidance route requests carry as a route flag.
    static constexpr int32_t kTrafficTag = 25;

    virtual ~NetConfigReader() = default;

    // The text of a configuration item; null or empty when it has none.
    virtual String configText(int32_t item) const = 0;
    // Whether a flag item is set.
    virtual bool configFlag(int32_t item) const = 0;
    // The value of a byte, flag or count setting.
    virtual int32_t settingValue(int32_t tag) const = 0;
    // The client byte that map requests open with, from the configuration.
    virtual int32_t clientByte() const = 0;
    // The core's base size unit (the display scale), which plain map requests carry.
    virtual int32_t baseSize() const = 0;
    // Whether map requests ask for the detailed map.
    virtual bool mapDetail() const = 0;
};

}  // namespace kelvor
