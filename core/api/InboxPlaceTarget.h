// What the home handler asks of the inbox (handler 702) when a chosen place is meant for the
// inbox's waiting action rather than for a route.
#pragma once

#include "foundation/SharedRef.h"

namespace kelvor {

class Location;

class InboxPlaceTarget {
public:
    virtual ~InboxPlaceTarget() = default;

    // Carries out the inbox's waiting action with place.
    virtual void runPendingAction(const SharedRef<Location>& place) = 0;
};

}  // namespace kelvor
