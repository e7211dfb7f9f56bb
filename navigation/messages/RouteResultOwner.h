#pragma once
// What a route result asks of the handler that requested it: the mode of its request, which
// decides the name the route is shown with. The navigation handler implements it.

#include <cstdint>

namespace kelvor {

class RouteResultOwner {
public:
    virtual ~RouteResultOwner() = default;

    // The mode of the owner's current request (1 a route, 2 around a place, 3, 13, ...).
    virtual int32_t requestMode() const = 0;
};

}  // namespace kelvor
