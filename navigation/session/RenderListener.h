#pragma once
// Told by the renderer when it has finished a map or maneuver picture; the main loop implements
// it to mark the picture changed and pass the news on to the current screen.

#include <cstdint>

namespace kelvor {

class RenderListener {
public:
    virtual ~RenderListener() = default;
    virtual void onRendered(int32_t first, int32_t second) = 0;
};

}  // namespace kelvor
