// What the core asks of the navigation handler (handler 499) to start navigating to a place.
#pragma once

#include "foundation/SharedRef.h"

namespace kelvor {

class Location;

class NavigationTarget {
public:
    virtual ~NavigationTarget() = default;

    virtual void navigateTo(const SharedRef<Location>& place, bool flag) = 0;
};

}  // namespace kelvor
