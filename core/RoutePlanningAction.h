// The action that begins route planning in a mode once the route question allows it.
#pragma once

#include <cstdint>

#include "core/api/CoreAction.h"

namespace kelvor {

class NavigatorCore;

class RoutePlanningAction final : public CoreAction {
public:
    RoutePlanningAction(NavigatorCore& core, int32_t mode, int32_t value)
        : core_(core), mode_(mode), value_(value) {}

    void run(int32_t first, int32_t second) override;

private:
    NavigatorCore& core_;
    int32_t mode_;
    int32_t value_;
};

}  // namespace kelvor
