/*
 * Measures along lines of integer points: the length of a stretch, the point at a distance, and
 * the foot of a position together with its distance from the walk's start. It also turns and moves
 * a polyline's points in place. When forward is false the walk begins at the last stored point,
 * and the methods translate that into stored order. distanceAlong only picks the nearest piece and
 * leaves the result to projectOnSegment. Sums are kept in 64 bits and limited to 32 at the end.
 */
#include "guidance/Polyline.h"

#include "foundation/FixedMath.h"
#include "foundation/PlaneGeometry.h"
#include "guidance/SegmentShape.h"

#include <algorithm>
#include <limits>

namespace kelvor {

namespace {

// The turned coordinates need 33 + 32 bits before the shift.
__extension__ typedef __int128 Wide;

// The length of a piece from its 32-bit square sum; a piece too long for 32 bits (over 65 km)
// is measured in 64 instead of wrapping.
int32_t pieceLength(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t dx = int64_t{x2} - x1;
    const int64_t dy = int64_t{y2} - y1;
    const auto squares = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    if (squares <= std::numeric_limits<uint32_t>::max()) {
        return static_cast<int32_t>(integerSqrt(static_cast<uint32_t>(squares)));
    }
    const uint64_t root = isqrt64(squares);
    return root > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(root);
}

int32_t saturated(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return value < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                       : static_cast<int32_t>(value);
}

// No bounds check here: callers keep i below pointCount, and xs and ys must hold at least that
// many entries.
int32_t xAt(const SegmentShape& shape, int32_t i) { return shape.xs[static_cast<size_t>(i)]; }
int32_t yAt(const SegmentShape& shape, int32_t i) { return shape.ys[static_cast<size_t>(i)]; }

}  // namespace

// Here start and count are in points, not pieces, and start counts from the end where the walk
// begins. With 5 points, start 1, count 3 and forward false, the stretch runs from point 3 to
// point 1, so pieces 1 and 2 are summed. A count of 1 gives 0, and arguments that do not fit give
// -1.
int32_t Polyline::lengthBetween(const SegmentShape* shape, int32_t start, int32_t count,
                                bool forward) {
    if (shape == nullptr) {
        return -1;
    }
    const int32_t n = shape->pointCount;
    if (start < 0 || start > n - 1 || count < 1 || count > n) {
        return -1;
    }
    int32_t from = start;
    int32_t to = start + count - 1;
    if (!forward) {
        from = n - start - 1;
        to = n - start - count;
    }
    // The checks above limit start and count one by one; this one catches their sum. With 5
    // points, start 3 and count 4 would end at point 6 going forward, or at -2 going back.
    if (to > n - 1 || to < 0) {
        return -1;
    }
    const int32_t low = from < to ? from : to;
    const int32_t high = from < to ? to : from;
    int64_t sum = 0;
    for (int32_t i = low; i < high; ++i) {
        sum += distance(xAt(*shape, i), yAt(*shape, i), xAt(*shape, i + 1), yAt(*shape, i + 1));
    }
    return saturated(sum);
}

// No shape or no points counts as length 0, where lengthBetween would return -1.
int32_t Polyline::length(const SegmentShape* shape) {
    if (shape == nullptr || shape->pointCount < 1) {
        return 0;
    }
    return lengthBetween(shape, 0, shape->pointCount, true);
}

// Returns null and leaves out untouched for a negative distance or fewer than two points. A
// distance beyond the line gives the end point of the walk.
Polyline::Point* Polyline::pointAtDistance(Point& out, const SegmentShape* shape, bool forward,
                                           int32_t distance) {
    if (shape == nullptr || distance < 0 || shape->pointCount < 2) {
        return nullptr;
    }
    const int32_t n = shape->pointCount;
    const int32_t step = forward ? 1 : -1;
    int64_t left = distance;
    for (int32_t i = forward ? 0 : n - 1; i + step >= 0 && i + step < n; i += step) {
        const int32_t x0 = xAt(*shape, i);
        const int32_t y0 = yAt(*shape, i);
        const int32_t x1 = xAt(*shape, i + step);
        const int32_t y1 = yAt(*shape, i + step);
        const int32_t len = pieceLength(x0, y0, x1, y1);
        left -= len;
        // A distance that ends exactly on a point leaves 0 and moves on; the next piece of nonzero
        // length then yields its own start, which is the same point.
        if (left < 0) {
            // The point lies |left| before this piece's end (len > 0, or left would not drop).
            const int64_t dx = int64_t{x1} - x0;
            const int64_t dy = int64_t{y1} - y0;
            // Since left is negative, this steps back from the piece's end. From (0, 0) to (100,
            // 0) with distance 30, left is -70 and x is 100 - 70 = 30.
            out.x = saturated(x1 + dx * left / len);
            out.y = saturated(y1 + dy * left / len);
            return &out;
        }
    }
    const int32_t end = forward ? n - 1 : 0;
    out.x = xAt(*shape, end);
    out.y = yAt(*shape, end);
    return &out;
}

// The piece number follows the stored order in both directions: piece i joins points i and i + 1.
// On failure out holds a default Foot.
bool Polyline::projectOnSegment(int32_t px, int32_t py, const SegmentShape* shape, int32_t segment,
                                bool forward, Foot& out) {
    out = Foot{};
    if (shape == nullptr || shape->pointCount < 1) {
        return false;
    }
    const int32_t n = shape->pointCount;
    // A single point has no piece, but is accepted as piece 0 with itself as the foot.
    if (n == 1) {
        if (segment != 0) {
            return false;
        }
        out.x = xAt(*shape, 0);
        out.y = yAt(*shape, 0);
        return true;
    }
    if (segment < 0 || segment > n - 2) {
        return false;
    }
    // The pieces walked before this one: those below it going forward, above it going back.
    int64_t before = 0;
    // With 4 points and piece 1, going forward adds piece 0, while going back adds piece 2.
    const int32_t first = forward ? 0 : segment + 1;
    const int32_t last = forward ? segment : n - 1;
    for (int32_t i = first; i < last; ++i) {
        before +=
            pieceLength(xAt(*shape, i), yAt(*shape, i), xAt(*shape, i + 1), yAt(*shape, i + 1));
    }
    const int32_t from = forward ? segment : segment + 1;
    const int32_t to = forward ? segment + 1 : segment;
    const int32_t ax = xAt(*shape, from);
    const int32_t ay = yAt(*shape, from);
    const int32_t bx = xAt(*shape, to);
    const int32_t by = yAt(*shape, to);
    const int32_t along = distanceAlongSegment(px, py, ax, ay, bx, by);
    out.x = ax;
    out.y = ay;
    out.distance = saturated(before + along);
    const auto len =
        static_cast<int64_t>(isqrt64(static_cast<uint64_t>(squaredDistance(ax, ay, bx, by))));
    // A piece of no length keeps its start as the foot, and the division below is avoided.
    if (len < 1) {
        return true;
    }
    // The share of the piece in ten-thousandths. For along 50 on a piece of length 200 with
    // differences 120 and 160, r is 2500 and the foot lies 30 and 40 from the start. The rounding
    // of r affects only x and y; out.distance is already set from along.
    const int64_t r = int64_t{along} * 10000 / len;
    out.x = saturated(ax + r * (int64_t{bx} - ax) / 10000);
    out.y = saturated(ay + r * (int64_t{by} - ay) / 10000);
    return true;
}

bool Polyline::distanceAlong(int32_t px, int32_t py, const SegmentShape* shape, bool forward,
                             Foot& out) {
    if (shape == nullptr || shape->pointCount < 2) {
        return projectOnSegment(px, py, shape, 0, forward, out);
    }
    int32_t nearest = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i + 1 < shape->pointCount; ++i) {
        const int64_t d = squaredDistanceToSegment(px, py, xAt(*shape, i), yAt(*shape, i),
                                                   xAt(*shape, i + 1), yAt(*shape, i + 1));
        // On a tie the piece stored first is kept, whichever way the walk goes.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return projectOnSegment(px, py, shape, nearest, forward, out);
}

// Changing direction also sets startOffset back to 0, so an offset has to be set after this call.
void Polyline::setDirection(Polyline& polyline, int32_t direction) {
    polyline.walkDirection = direction;
    polyline.startOffset = 0;
}

void Polyline::transform(Polyline& polyline, int32_t ox, int32_t oy, int32_t c, int32_t s,
                         int32_t ax, int32_t ay) {
    const Wide moveX = (Wide{ox} - ax) * 1024 + 512;
    const Wide moveY = (Wide{oy} - ay) * 1024 + 512;
    // A negative pointCount becomes 0, and a count larger than either array is cut to the shorter
    // one.
    const size_t points = std::min(static_cast<size_t>(std::max(polyline.pointCount, 0)),
                                   std::min(polyline.xs.size(), polyline.ys.size()));
    for (size_t i = 0; i < points; ++i) {
        // Both differences are taken before xs[i] is overwritten, as the new y depends on the old
        // x too. With c = 1024 and s = 0, ox cancels out: x = 110 and ax = 100 give (10 * 1024 +
        // 512) >> 9 = 21.
        const Wide dx = Wide{polyline.xs[i]} - ox;
        const Wide dy = Wide{polyline.ys[i]} - oy;
        // Kept to 32 bits like the drawing coordinates they are.
        polyline.xs[i] = static_cast<int32_t>(static_cast<int64_t>((dx * c - dy * s + moveX) >> 9));
        polyline.ys[i] = static_cast<int32_t>(static_cast<int64_t>((dx * s + dy * c + moveY) >> 9));
    }
}

}  // namespace kelvor
