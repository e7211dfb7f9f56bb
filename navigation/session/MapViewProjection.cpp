/*
 * Turns points of a shown map view into geographic coordinates and back, in integer arithmetic.
 * The origin, spans and angle come in through setView and the pixel size through setSize, and both
 * conversions fail while a span or a size is 0. Each conversion measures from the view's centre,
 * rotates there, shifts back to the corner and leaves its answer in last_.
 */
#include "navigation/session/MapViewProjection.h"

#include <limits>

#include "foundation/FixedMath.h"

namespace kelvor {
namespace {

constexpr int64_t kMicrodegrees = 1000000;

// A far-off point lands outside any view instead of wrapping into it.
int32_t saturate(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A fixed-point cosine or sine (scaled by kFixedOne) in units of 1/512.
int32_t toUnits(int32_t fixed) {
    return static_cast<int32_t>(int64_t{fixed} * MapViewProjection::kUnit / kFixedOne);
}

}  // namespace

int32_t MapViewProjection::zoomSpan(int32_t index) {
    if (index < 0 || index >= kZoomLevels) return 0;
    return kBaseSpan << index;
}

int32_t MapViewProjection::rotationFor(int32_t viewAngle) {
    // A view angle of 90 gives 270, and -90 gives 90.
    if (viewAngle > 0) return 360 - viewAngle % 360;
    // -a for the most negative angle does not fit; its remainder is taken first.
    return -(viewAngle % 360);
}

void MapViewProjection::setView(int32_t latitude, int32_t longitude, int32_t reference,
                                int32_t spanX, int32_t spanY, int32_t angle) {
    setOrigin(latitude, longitude, reference);
    spanX_ = spanX;
    spanY_ = spanY;
    rotation_ = rotationFor(angle);
    const int32_t micro = static_cast<int32_t>(rotation_ * kMicrodegrees);
    cos_ = toUnits(fixedCos(micro));
    sin_ = toUnits(fixedSin(micro));
}

bool MapViewProjection::fail() {
    last_ = {-1, -1};
    return false;
}

bool MapViewProjection::screenToMap(int32_t x, int32_t y) {
    if (!isValid() || spanX_ == 0 || spanY_ == 0 || width_ == 0 || height_ == 0) return fail();
    const int64_t sx = spanX_;
    const int64_t sy = spanY_;
    // Spans are tenths of a metre, so this is metres from the centre: span 2000, width 400 and x
    // 100 give 50 - 100 = -50.
    const int64_t dx = sx * x / width_ / 10 - sx / 20;
    // Screen y grows downwards and map y upwards, hence height minus y.
    const int64_t dy = sy * (int64_t{height_} - y) / height_ / 10 - sy / 20;
    const int64_t mapX = (cos_ * dx + sin_ * dy + (sx / 20) * kUnit) >> kUnitShift;
    const int64_t mapY = (cos_ * dy - sin_ * dx + (sy / 20) * kUnit) >> kUnitShift;
    if (!toDegrees(mapX, mapY)) return fail();
    last_ = {second(), first()};
    return true;
}

bool MapViewProjection::mapToScreen(int32_t latitude, int32_t longitude, int32_t margin) {
    if (spanX_ == 0 || spanY_ == 0 || width_ == 0 || height_ == 0) return fail();
    if (!toMetres(latitude, longitude)) return fail();
    const int64_t w = width_;
    const int64_t h = height_;
    // The reverse scaling: with span 2000 and width 400, 50 metres become 100 - 200 = -100 pixels
    // from the centre.
    const int64_t px = w * first() * 10 / spanX_ - w / 2;
    const int64_t py = h * second() * 10 / spanY_ - h / 2;
    const int32_t sx = saturate((cos_ * px - sin_ * py + (w / 2) * kUnit) >> kUnitShift);
    const int32_t sy = saturate(h - ((cos_ * py + sin_ * px + (h / 2) * kUnit) >> kUnitShift));
    // A point outside the margin is still stored, though the result is false.
    last_ = {sx, sy};
    return margin <= sx && sx < width_ - margin && margin <= sy && sy < height_ - margin;
}

}  // namespace kelvor
