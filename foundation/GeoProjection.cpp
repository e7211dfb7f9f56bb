/*
 * Converts between microdegrees and metres around an origin, shrinking longitude by the cosine of
 * the point's own latitude. setOrigin must come first; until then both conversions answer false.
 * Both leave their results in the same two members, so a successful call overwrites the previous
 * pair and a failed one leaves it alone.
 */
#include "foundation/GeoProjection.h"

#include "foundation/FixedMath.h"

#include <cstdint>
#include <limits>

namespace kelvor {
namespace {

constexpr int64_t kMicro = 1000000;

bool fitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

int32_t clampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Longitude offset from the meridian, shrunk by the cosine of the latitude: the east
// coordinate before the metres scale.
int64_t scaledLongitude(int32_t latitude, int32_t longitude, int32_t meridian) {
    const int64_t offset = static_cast<int64_t>(longitude) - meridian;
    // The offset stays below 2^32 and the cosine near 1e8 at most, so the product fits 64 bits. At
    // latitude 60 degrees the cosine is one half, and an offset of 2000000 becomes 1000000.
    return roundedDivide(offset * fixedCos(latitude), kFixedOne);
}

// Beyond this many metres no result fits 32-bit microdegrees; checking it first keeps
// the products below within 64 bits.
constexpr int64_t kMaxMetres = int64_t{1} << 40;

}  // namespace

void GeoProjection::setOrigin(int32_t latitude, int32_t longitude, int32_t meridian) {
    originLatitude_ = latitude;
    meridian_ = meridian;
    originX_ = clampToInt32(scaledLongitude(latitude, longitude, meridian));
    valid_ = true;
}

bool GeoProjection::toMetres(int32_t latitude, int32_t longitude) {
    if (!valid_) {
        return false;
    }
    const int64_t a = scaledLongitude(latitude, longitude, meridian_);
    const int64_t x = roundedDivide((a - originX_) * kMetresPerDegree, kMicro);
    const int64_t y = roundedDivide(
        (static_cast<int64_t>(latitude) - originLatitude_) * kMetresPerDegree, kMicro);
    // A result too large for 32 bits is held at the limit here, whereas toDegrees refuses it.
    first_ = clampToInt32(x);
    second_ = clampToInt32(y);
    return true;
}

bool GeoProjection::toDegrees(int64_t x, int64_t y) {
    if (!valid_ || x > kMaxMetres || x < -kMaxMetres || y > kMaxMetres || y < -kMaxMetres) {
        return false;
    }
    const int64_t latitude = roundedDivide(y * kMicro, kMetresPerDegree) + originLatitude_;
    const int64_t a = roundedDivide(x * kMicro, kMetresPerDegree) + originX_;
    // Latitude is narrowed for the cosine below, and a times 1e8 is sure to fit 64 bits only while
    // a fits 32.
    if (!fitsInt32(latitude) || !fitsInt32(a)) {
        return false;
    }
    // Latitude had to be found first, because its cosine undoes the shrinking. Where that cosine
    // is 0, roundedDivide answers 0 and the longitude becomes the meridian.
    const int64_t longitude =
        roundedDivide(a * kFixedOne, fixedCos(static_cast<int32_t>(latitude))) + meridian_;
    if (!fitsInt32(longitude)) {
        return false;
    }
    first_ = static_cast<int32_t>(longitude);
    second_ = static_cast<int32_t>(latitude);
    return true;
}

}  // namespace kelvor
