#pragma once
// Draws the maneuver signs of the image pack with the maneuver view's own means: the roads of
// the junction stroked in the view's road style, the route through it as the view's arrow
// (its colours, outline and arrow head), all through the view's rasterizer and palette, so a
// sign and the guidance screen's maneuver picture look alike by day and by night.
//
// Arrow names are those of the simple maneuver pictures ("turn_l", "rndbt90_r", ...), plus
// "point" for a junction without a way through it. Roundabouts are driven anticlockwise for
// "_r" (the exit after the angle on the right-hand side) and clockwise for "_l".

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class ManeuverSignPainter {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrArrow = -1;  // an arrow name the painter does not know
    static constexpr int32_t kErrSize = -2;   // a side outside kMinSide..kMaxSide

    static constexpr int32_t kMinSide = 12;
    static constexpr int32_t kMaxSide = 512;

    // side x side pixels 0xAARRGGBB (not premultiplied): transparent where nothing is drawn.
    [[nodiscard]] static int32_t paint(const std::string& arrow, bool night, int32_t side,
                                       std::vector<uint32_t>& argb);
    // Whether paint knows the arrow name.
    [[nodiscard]] static bool knows(const std::string& arrow);
};

}  // namespace kelvor
