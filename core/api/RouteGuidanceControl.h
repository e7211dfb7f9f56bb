// The route session's start and stop of a guided drive, as the core's route planning calls
// them (the route session that the component registry holds implements it).
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"

namespace kelvor {

class Location;

class RouteGuidanceControl {
public:
    virtual ~RouteGuidanceControl() = default;

    // Starts guidance from origin to destination; value is the caller's.
    virtual void startGuidance(const SharedRef<Location>& origin,
                               const SharedRef<Location>& destination, int32_t value) = 0;
    // Stops the drive: the route ends and the guidance screens let go of it.
    virtual void stopGuidance(int32_t first, int32_t second) = 0;
};

}  // namespace kelvor
