// The action that shows a screen by id once the route question allows it.
#pragma once

#include <cstdint>

#include "core/api/CoreAction.h"

namespace kelvor {

class NavigatorCore;

class ShowScreenAction final : public CoreAction {
public:
    ShowScreenAction(NavigatorCore& core, int32_t screenId) : core_(core), screenId_(screenId) {}

    void run(int32_t first, int32_t second) override;

private:
    NavigatorCore& core_;
    int32_t screenId_;
};

}  // namespace kelvor
