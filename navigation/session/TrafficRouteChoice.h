#pragma once
// One route alternative of a traffic offer: the server's route id (sent back when it is
// picked), its flags, the one-line summary, the route mode announced when it is picked, its
// traffic events and, once answer 9 brought it, its route picture.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "navigation/messages/RoutePackage.h"

namespace kelvor {

class TrafficRouteChoice {
public:
    // Flag bit 0: the alternative is the route being driven; picking it changes nothing.
    static constexpr int32_t kFlagCurrentRoute = 0x1;

    uint8_t id = 0;
    int32_t flags = 0;
    String summary;
    uint8_t mode = 0;
    std::vector<RoutePackage::Entry> events;
    std::unique_ptr<RoutePackage> picture;

    bool isCurrentRoute() const { return (flags & kFlagCurrentRoute) != 0; }
};

}  // namespace kelvor
