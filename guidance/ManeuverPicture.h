#pragma once
// The description of a maneuver picture that the picture renderer draws: the route and ring
// pieces around the junction, the route's heading at the junction, the picture's centre and the
// segment about 400 m before the maneuver.

#include <cstdint>
#include <vector>

#include "guidance/PicturePiece.h"

namespace kelvor {

struct ManeuverPicture {
    ManeuverPicture() { pieces.reserve(8); }

    void reset() {
        pieces.clear();
        heading = -1;
        centreX = -1;
        centreY = -1;
        backSegmentId = 0;
    }

    std::vector<PicturePiece> pieces;
    int32_t heading = -1;  // degrees at the junction; -1 unset
    int32_t centreX = -1;
    int32_t centreY = -1;
    int32_t backSegmentId = 0;  // the visited segment about 400 m back; 0 unset
};

}  // namespace kelvor
