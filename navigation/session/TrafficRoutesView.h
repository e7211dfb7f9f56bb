#pragma once
// What the traffic alternatives controller tells the screen that shows its offer: a route
// picture arrived.

namespace kelvor {

class TrafficRoutesView {
public:
    virtual ~TrafficRoutesView() = default;
    virtual void refreshImages() = 0;
};

}  // namespace kelvor
