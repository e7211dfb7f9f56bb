// One thing the map browse screen draws over the map and lets the cursor pick: a fixed marker
// (kinds 0..6: none, origin, destination, marked place, position, maneuver, pointer) or a
// place of the shown view (kinds 8 and above), with its centre and size in view pixels.
#pragma once

#include <cstdint>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class Image;

class MapObject {
public:
    MapObject() = default;
    virtual ~MapObject() = default;
    MapObject(const MapObject&) = delete;
    MapObject& operator=(const MapObject&) = delete;

    // Kinds 2 and 3 are pins: their box stands up and to the right of their point.
    bool isPin() const { return kind == 2 || kind == 3; }

    int8_t kind = 0;
    // 0 hidden; the position marker has 1 for a live fix and 2 for the last known one.
    int8_t visible = 0;
    int16_t centreX = 0;
    int16_t centreY = 0;
    int16_t width = 0;
    int16_t height = 0;
    String name;
    SharedRef<Location> location;
    SharedRef<Image> image;
};

}  // namespace kelvor
