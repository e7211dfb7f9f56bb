// What the zoom scale reads of the map it belongs to: how many zoom levels there are and which
// one the map shows now. The navigation handler implements it.
#pragma once

#include <cstdint>

namespace kelvor {

class ZoomLevelModel {
public:
    virtual ~ZoomLevelModel() = default;

    // 13 for the navigation handler's maps.
    virtual int32_t levelCount() const = 0;
    // The level the map shows now, 0 (closest) .. levelCount - 1.
    virtual int32_t zoomLevelForTarget() const = 0;
};

}  // namespace kelvor
