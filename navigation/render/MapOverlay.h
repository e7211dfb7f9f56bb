#pragma once
// The colours and sizes of the map view, in a day and a night variant: a MapPalette (the
// background, the marker and the pen, arrow and label sizes that the view base reads) followed
// by the map's own values: the view range's maximum, minimum and growth step, the route's and
// the route-ahead's colours, the sky, the label colours and the fill, outline and width of each
// road class 1..6.
//
// Sizes follow the display scale S as (a x S + 50) / 100 (truncated) and a step k from the
// view's shape: a narrow view (w / pen width in 1..17) draws thinner in 3D; a wide one draws
// thicker, and the flat 2D view thicker still. Every size moves by k x ((S + 25) x 2) / 100,
// the road widths never below that unit.

#include <array>
#include <cstdint>

#include "navigation/render/MapPalette.h"

namespace kelvor {

class MapOverlay final : public MapPalette {
public:
    static constexpr int32_t kNight = 0;
    static constexpr int32_t kDay = 1;
    static constexpr uint32_t kNone = 0xFF000000u;
    static constexpr int32_t kRoadClasses = 6;

    // variant: kDay or kNight; displayScale: the base text size S.
    MapOverlay(int32_t variant, int32_t displayScale);
    virtual ~MapOverlay();
    MapOverlay(const MapOverlay&) = default;
    MapOverlay& operator=(const MapOverlay&) = default;

    // The sizes for a view mode (0 2D, else 3D) and a surface of w x h.
    void sizeFor(int32_t mode, int32_t w, int32_t h);
    // The step k of the last sizeFor.
    int32_t step() const { return step_; }

    // Road class 1..6 (any other: class 6).
    uint32_t roadFill(int32_t roadClass) const { return roadFill_[index(roadClass)]; }
    uint32_t roadOutline(int32_t roadClass) const { return roadOutline_[index(roadClass)]; }
    int32_t roadWidth(int32_t roadClass) const { return roadWidths_[index(roadClass)]; }

    int32_t rangeMax = 500;
    int32_t rangeMin = 160;
    int32_t growth = 40;
    int32_t overlayMode = 0;
    uint32_t routeAhead = 0;
    uint32_t routeAheadOutline = 0;
    uint32_t route = 0;
    uint32_t routeOutline = 0;
    uint32_t sky = 0;
    std::array<uint32_t, 3> labelColours{};
    int32_t labelAlpha = 0;
    int32_t routeWidth = 0;

private:
    static size_t index(int32_t roadClass) {
        return static_cast<size_t>(roadClass >= 1 && roadClass <= kRoadClasses ? roadClass - 1
                                                                               : kRoadClasses - 1);
    }

    std::array<uint32_t, kRoadClasses> roadFill_{};
    std::array<uint32_t, kRoadClasses> roadOutline_{};
    std::array<int16_t, kRoadClasses> roadWidths_{};
    int32_t step_ = 0;
};

}  // namespace kelvor
