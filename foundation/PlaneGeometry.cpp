/*
 * Computes distances, headings and turns between integer points, and walks point lists by length.
 * Intermediate values are kept wide and capped only at the end, so far points give a limit instead
 * of a wrapped number. squaredDistance underlies the length functions, while headingBetween
 * supplies the headings that turnAngle compares. The functions share no state and can be called in
 * any order.
 */
#include "foundation/PlaneGeometry.h"

#include "foundation/FixedMath.h"

#include <cstdint>
#include <limits>

namespace kelvor {
namespace {

// Differences of two 32-bit coordinates need 33 bits and their products 66, so the
// segment maths runs in 128 bits: far points give true answers instead of wrapped ones.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Caps only the upper side, as does saturate32; callers pass values that are not negative.
int64_t saturate64(Wide value) {
    return value > kInt64Max ? kInt64Max : static_cast<int64_t>(value);
}

int32_t saturate32(Wide value) {
    return value > kInt32Max ? kInt32Max : static_cast<int32_t>(value);
}

int32_t normalizedHeading(int32_t angle) {
    // The remainder takes the sign of angle: -90 leaves -90, which becomes 270.
    const int32_t rest = angle % 360;
    return rest < 0 ? rest + 360 : rest;
}

}  // namespace

int64_t squaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const Wide dx = static_cast<Wide>(x2) - x1;
    const Wide dy = static_cast<Wide>(y2) - y1;
    return saturate64(dx * dx + dy * dy);
}

int32_t distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return saturate32(isqrt64(static_cast<uint64_t>(squaredDistance(x1, y1, x2, y2))));
}

int64_t squaredDistanceToSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx,
                                 int32_t by) {
    // Equal ends would make l zero, and the division at the end needs it to be at least 1.
    if (ax == bx && ay == by) {
        return squaredDistance(px, py, ax, ay);
    }
    const Wide abx = static_cast<Wide>(ax) - bx;
    const Wide aby = static_cast<Wide>(ay) - by;
    const Wide apx = static_cast<Wide>(ax) - px;
    const Wide apy = static_cast<Wide>(ay) - py;
    // The dot product of AB and AP: negative when the foot of the perpendicular lies before A,
    // above l when it lies past B. For A (0,0), B (10,0), P (3,4), d is 30 and l is 100, so the
    // foot is inside.
    const Wide d = abx * apx + aby * apy;
    if (d < 0) {
        return squaredDistance(px, py, ax, ay);
    }
    const Wide l = abx * abx + aby * aby;
    if (d > l) {
        return squaredDistance(px, py, bx, by);
    }
    // The cross product is |AB| times P's distance from the line.
    const Wide c = -abx * apy + aby * apx;
    const Wide magnitude = c < 0 ? -c : c;
    // Past 2^64 the squared distance is beyond int64 anyway (|AB| is below 2^32.5).
    if (magnitude >> 64 != 0) {
        return kInt64Max;
    }
    // A magnitude below 2^64 has a square below 2^128, which fits the unsigned type but not the
    // signed one. In the example above c is -40, and 1600 / 100 gives 16, the square of distance
    // 4.
    const UnsignedWide square =
        static_cast<UnsignedWide>(magnitude) * static_cast<UnsignedWide>(magnitude);
    return saturate64(static_cast<Wide>(square / static_cast<UnsignedWide>(l)));
}

int32_t distanceAlongSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx,
                             int32_t by) {
    if (ax == bx && ay == by) {
        return 0;
    }
    // The dot product of AP and AB; dividing it by |AB| gives the length from A to the foot.
    const Wide d = (static_cast<Wide>(ax) - px) * (static_cast<Wide>(ax) - bx) +
                   (static_cast<Wide>(ay) - py) * (static_cast<Wide>(ay) - by);
    if (d < 0) {
        return 0;
    }
    const int64_t l2 = squaredDistance(ax, ay, bx, by);
    const Wide length = static_cast<Wide>(isqrt64(static_cast<uint64_t>(l2)));
    if (l2 <= d) {
        return saturate32(length);
    }
    // Adding half the divisor rounds to nearest: d 30 and length 10 give 35 / 10 = 3. The ends
    // differ here, so length is not zero.
    return saturate32((d + length / 2) / length);
}

int32_t headingBetween(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Handled first because the ratio below divides by dy.
    if (y1 == y2) {
        return x1 > x2 ? 270 : 90;
    }
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    // Steeper than the tangent table reaches is 90 degrees either way.
    int64_t ratio = dx * kTangentScale / dy;
    // Clamped before the cast, which would otherwise lose the high bits of a near-horizontal
    // ratio.
    if (ratio > kInt32Max) {
        ratio = kInt32Max;
    } else if (ratio < -kInt32Max) {
        ratio = -kInt32Max;
    }
    const int32_t a = atanDegrees(static_cast<int32_t>(ratio));
    int32_t heading = a;
    // The ratio is the same for opposite directions, so the signs pick the half circle. From
    // (0,0), the point (-10,-10) gives 45 + 180 = 225 and (-10,10) gives -45 + 360 = 315.
    if (y1 > y2) {
        heading = a + 180;
    } else if (x1 > x2) {
        heading = a + 360;
    }
    // An angle of 0 with x1 > x2 reaches 360 and must come back to 0.
    return heading >= 360 ? heading - 360 : heading;
}

int32_t angleDelta(int32_t a, int32_t b) {
    // The raw difference runs from -359 to 359. Headings 350 and 10 give -340, which folds to 20.
    const int32_t d = normalizedHeading(b) - normalizedHeading(a);
    if (d >= 0) {
        return d <= 180 ? d : 360 - d;
    }
    return d >= -180 ? -d : d + 360;
}

int32_t clockwiseAngle(int32_t a, int32_t b) {
    // Order matters here: 350 to 10 is 20, but 10 to 350 is 340.
    const int32_t d = normalizedHeading(b) - normalizedHeading(a);
    return d < 0 ? d + 360 : d;
}

int32_t turnAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4) {
    return clockwiseAngle(headingBetween(x1, y1, x2, y2), headingBetween(x3, y3, x4, y4));
}

int32_t polylineIndexAtDistance(const int32_t* xs, const int32_t* ys, int32_t count,
                                int32_t distanceM, bool forward) {
    if (xs == nullptr || ys == nullptr || count <= 0) {
        return kNoPolylineIndex;
    }
    if (count == 1) {
        // The only point is both the start and the far end.
        return 0;
    }
    const int32_t step = forward ? 1 : -1;
    const int32_t end = forward ? count - 1 : 0;
    int32_t i = forward ? 0 : count - 1;
    // Kept in 64 bits because many segment lengths can add up past int32.
    int64_t sum = 0;
    // The test includes equality, so a point lying exactly at distanceM is passed. With points 100
    // apart, 50 answers index 1 and 100 answers index 2 when walking forward.
    while (distanceM >= sum) {
        sum += distance(xs[i], ys[i], xs[i + step], ys[i + step]);
        i += step;
        // Stopping at the far end keeps i + step inside the list.
        if (i == end) {
            break;
        }
    }
    if (distanceM > sum) {
        // The cap is one above kNoPolylineIndex, so a very long list is not mistaken for one
        // without points.
        return sum > kInt32Max ? -kInt32Max : -static_cast<int32_t>(sum);
    }
    // i is still at its start only when distanceM is negative; the answer is then the next point
    // along the walk.
    if (!forward && i == count - 1) {
        return count - 2;
    }
    if (forward && i == 0) {
        return 1;
    }
    return i;
}

}  // namespace kelvor
