/*
 * Fills the map view's palette with day or night colours and derives its pen, arrow, label and
 * road sizes from the display scale and the shape of the view. The constructor sets the colours
 * once and works out first sizes for a nominal view; sizeFor replaces the sizes alone, so it can
 * run again after a change of mode or surface.
 */
#include "navigation/render/MapOverlay.h"

#include <algorithm>

namespace kelvor {

namespace {

constexpr int32_t kOverlayKind = 1;

}  // namespace

MapOverlay::MapOverlay(int32_t variant, int32_t displayScale)
    : MapPalette(kOverlayKind, displayScale) {
    const bool isDay = variant == kDay;
    day = isDay ? 1 : 0;
    if (isDay) {
        background = 0xF3E8D1;
        backgroundTint = 0x000000;
        markerColour = 0x01F3FF;
        markerOutline = 0x5F99A6;
        routeAhead = 0xFFDD00;
        routeAheadOutline = 0xF49A13;
        route = 0xFF3131;
        routeOutline = kNone;
        sky = 0xAAC7FD;
        labelColours = {0x000000, 0xFF3131, 0xF6F7F8};
        labelAlpha = 220;
        roadFill_ = {0xA5CB7E, 0xA5CB7E, 0xA5CB7E, 0xFFFFD9, 0xFFFFFF, 0xCBD3C2};
        roadOutline_ = {0x343434, 0x343434, 0x343434, 0x343434, 0x343434, kNone};
    } else {
        background = 0x202020;
        backgroundTint = 0xFFFFFF;
        markerColour = 0xFCED6B;
        markerOutline = 0x7D7434;
        routeAhead = 0x56E4FE;
        routeAheadOutline = 0x000000;
        route = 0x2FFE0A;
        routeOutline = 0x406040;
        sky = 0x404E73;
        labelColours = {0xFFFFFF, 0xFCED6B, 0x404E82};
        labelAlpha = 167;
        // At night the classes share one fill, so only outline and width tell them apart.
        roadFill_.fill(0x005D46);
        roadOutline_ = {0x2FFE0A, 0x2FFE0A, 0x6AFE50, 0x2FFE0A, 0x92FE7E, 0x92FE7E};
    }
    sizeFor(0, 200, 300);
}

MapOverlay::~MapOverlay() = default;

void MapOverlay::sizeFor(int32_t mode, int32_t w, int32_t h) {
    const int32_t s = displayScale;
    // A display record with a scale below 5 gives a pen of 0, which w is divided by below.
    const int32_t pen = std::max((11 * s + 50) / 100, 1);
    const int32_t unit = ((s + 25) * 2) / 100;
    const int32_t ratio = w / pen;
    int32_t k = 0;
    // At S = 160 the pen is 18 and the unit 3: a 200 x 300 view has ratio 11 and k 0 (-1 in 3D),
    // an 800 x 480 view ratio 44 and k 1 (2 in 2D).
    if (ratio >= 1 && ratio <= 17) {
        k = mode != 0 ? -1 : 0;
    } else {
        if (w < 3 * h / 2) {
            k = 0;
        } else if (w < 2 * h) {
            k = 1;
        } else {
            k = 2;
        }
        if (mode == 0) {
            ++k;
        }
    }
    step_ = k;
    const int32_t grow = k * unit;
    penWidth = pen + grow;
    arrowSize = (17 * s + 50) / 100 + grow;
    labelSizes = {(23 * s + 50) / 100 + grow, (23 * s + 50) / 100 + grow};
    const int32_t r = (9 * s + 50) / 100;
    routeWidth = r + grow;
    const std::array<int32_t, kRoadClasses> widths = {
        pen, pen, r, r, ((s + 10) * 5) / 100, ((s + 25) * 2) / 100};
    for (size_t i = 0; i < widths.size(); ++i) {
        // At S = 160 a narrow 3D view would bring class 6 to 3 - 3 = 0; the lower bound keeps it
        // at 3.
        roadWidths_[i] = static_cast<int16_t>(std::clamp(widths[i] + grow, unit, 0x7FFF));
    }
}

}  // namespace kelvor
