#pragma once
// What the instrument widgets ask of the guidance screen that is current: whether a route
// event lies ahead and its delay in minutes. The widgets find the screen as the core's
// component for the current screen id and reach it through a checked cast to this interface.

#include <cstdint>

namespace kelvor {

class TrafficDelaySource {
public:
    virtual ~TrafficDelaySource() = default;
    virtual bool eventAhead() const = 0;
    virtual int32_t trafficMinutes() const = 0;
};

}  // namespace kelvor
