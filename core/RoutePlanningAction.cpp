/*
 * Begins route planning with the stored mode and value, ignoring both run arguments.
 */
#include "core/RoutePlanningAction.h"

#include "core/api/NavigatorCore.h"

namespace kelvor {

void RoutePlanningAction::run(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    core_.beginRoutePlanning(mode_, value_);
}

}  // namespace kelvor
