/*
 * Finds a point on a polyline and the direction of the road there, as cosine and sine in
 * hundredths. placeAlongShape walks a distance piece by piece, and directionNear looks for where
 * the shape leaves a circle around its start. Both write their result into the fields of the
 * placement itself, start from the last point when the direction is negative, and end in
 * setDirection.
 */
#include "guidance/LabelPlacement.h"

#include "foundation/FixedMath.h"
#include "guidance/SegmentShape.h"

#include <algorithm>
#include <limits>

namespace kelvor {

namespace {

int64_t rootOfSquares(int64_t dx, int64_t dy) {
    // Each square is made unsigned before the sum, which may pass the signed 64-bit range; small
    // sums take the 32-bit root.
    const auto squares = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    if (squares <= std::numeric_limits<uint32_t>::max()) {
        return integerSqrt(static_cast<uint32_t>(squares));
    }
    return static_cast<int64_t>(isqrt64(squares));
}

int32_t clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

// The caller's words and the direction are not touched, so a placement used again keeps them until
// they are set anew.
void LabelPlacement::reset() {
    walkDirection = 0;
    piecesPassed = 0;
    intoPiece = 0;
    remainingLength = -1;
    x = 0;
    y = 0;
    flags = 0;
    firstPoint = -1;
    lastPoint = -1;
    textIndex = -1;
}

void LabelPlacement::assign(const LabelPlacement& other) {
    walkDirection = other.walkDirection;
    piecesPassed = other.piecesPassed;
    intoPiece = other.intoPiece;
    remainingLength = other.remainingLength;
    x = other.x;
    y = other.y;
    flags = other.flags;
    firstPoint = -1;
    lastPoint = -1;
    callerWords = other.callerWords;
    textIndex = other.textIndex;
    cos100 = other.cos100;
    sin100 = other.sin100;
}

// The results are truncated hundredths: 3 by 4 with length 5 gives 60 and 80. Very short vectors
// come out coarse, since 1 by 1 has the whole length 1 and gives 100 and 100.
void LabelPlacement::setDirection(int64_t dx, int64_t dy, int64_t length) {
    if (dy == 0) {
        cos100 = dx > 0 ? 100 : -100;
        sin100 = 0;
    } else if (dx == 0) {
        cos100 = 0;
        sin100 = dy > 0 ? 100 : -100;
    } else {
        // Both components are non-zero, so the rounded length is at least 1.
        cos100 = static_cast<int32_t>(dx * 100 / length);
        sin100 = static_cast<int32_t>(dy * 100 / length);
    }
}

void LabelPlacement::placeAlongShape(int32_t distance, int32_t length, int32_t direction,
                                     const SegmentShape& shape) {
    piecesPassed = 0;
    intoPiece = 0;
    flags = 0;
    // A distance below 0 counts as 0 here and leaves the point at the start; one beyond the length
    // makes the remaining length negative.
    remainingLength = clamp32(int64_t{std::max(length, 0)} - std::max(distance, 0));
    walkDirection = direction;
    firstPoint = -1;
    lastPoint = -1;
    const int32_t n = shape.pointCount;
    const int32_t step = direction < 0 ? -1 : 1;
    // A shape without points has no start: the walk stays at (0, 0) and stops at once.
    int32_t at = direction < 0 ? n - 1 : 0;
    const int64_t startX = n > 0 ? shape.xs[static_cast<size_t>(at)] : 0;
    const int64_t startY = n > 0 ? shape.ys[static_cast<size_t>(at)] : 0;
    x = static_cast<int32_t>(startX);
    y = static_cast<int32_t>(startY);

    int64_t r = distance;
    int32_t piecesLeft = std::max(n - 1, 0);
    int64_t dx = 0;
    int64_t dy = 0;
    int64_t m = 0;
    int64_t offsetX = 0;
    int64_t offsetY = 0;
    while (piecesLeft >= 1) {
        const int32_t next = at + step;
        dx = int64_t{shape.xs[static_cast<size_t>(next)]} - shape.xs[static_cast<size_t>(at)];
        dy = int64_t{shape.ys[static_cast<size_t>(next)]} - shape.ys[static_cast<size_t>(at)];
        m = rootOfSquares(dx, dy);
        r -= m;
        const bool lastPiece = piecesLeft == 1;
        // A distance that runs out exactly at a point ends on the piece before it. With pieces of
        // 30 and 40, a distance of 30 stops at the end of the first, and 50 leaves 20 for the
        // second, which places the point halfway along it.
        if (r < 1 || lastPiece) {
            r += m;
            // Past the end the walk stops at the end of the last piece.
            r = std::min(r, m);
            if (r >= 1 && m >= 1) {
                offsetX = dx * r / m;
                offsetY = dy * r / m;
            }
            break;
        }
        ++piecesPassed;
        at = next;
        --piecesLeft;
    }
    // Stopped short: on the last piece (or without one) with no way into it, whichever way
    // the piece runs.
    if (piecesLeft - 1 < 1 && offsetX > -1 && offsetX < 1 && offsetY > -1 && offsetY < 1) {
        flags |= kStoppedShort;
    }
    // A piece without length, or a shape without pieces, gets the direction 0 and 100;
    // setDirection would read two zeros as running towards negative x.
    if (dx == 0 && dy == 0) {
        dy = 1;
    }
    if (n > 0) {
        x = clamp32(shape.xs[static_cast<size_t>(at)] + offsetX);
        y = clamp32(shape.ys[static_cast<size_t>(at)] + offsetY);
    }
    intoPiece = clamp32(r);
    setDirection(dx, dy, m);
}

void LabelPlacement::directionNear(int32_t radius, int32_t direction, const SegmentShape& shape) {
    intoPiece = 0;
    flags = 0;
    piecesPassed = 0;
    walkDirection = direction;
    firstPoint = -1;
    lastPoint = -1;
    const int32_t n = shape.pointCount;
    const int32_t step = direction < 0 ? -1 : 1;
    const int32_t first = direction < 0 ? n - 1 : 0;
    const int64_t startX = n > 0 ? shape.xs[static_cast<size_t>(first)] : 0;
    const int64_t startY = n > 0 ? shape.ys[static_cast<size_t>(first)] : 0;
    x = static_cast<int32_t>(startX);
    y = static_cast<int32_t>(startY);

    const int64_t r2 = int64_t{radius} * radius;
    auto squaredFromStart = [&](int64_t px, int64_t py) {
        return (px - startX) * (px - startX) + (py - startY) * (py - startY);
    };
    int64_t takenX = startX;
    int64_t takenY = startY;
    bool bend = false;
    int64_t prevX = startX;
    int64_t prevY = startY;
    for (int32_t k = 1; k < n; ++k) {
        const auto i = static_cast<size_t>(first + k * step);
        const int64_t px = shape.xs[i];
        const int64_t py = shape.ys[i];
        takenX = px;
        takenY = py;
        // Points up to 5 squared units beyond the circle still count as inside. If the previous
        // point is such a one, the halving ends with no step and that point is taken.
        if (squaredFromStart(px, py) > r2 + 5) {
            // Halve the way from the previous point until it ends inside the circle; halving by
            // division reaches zero for negative steps too.
            bend = true;
            int64_t stepX = px - prevX;
            int64_t stepY = py - prevY;
            // With radius 30 and a first piece of 100 by 0, the step shrinks to 50 and then 25,
            // where it ends inside the circle.
            while ((stepX != 0 || stepY != 0) &&
                   squaredFromStart(prevX + stepX, prevY + stepY) >= r2) {
                stepX /= 2;
                stepY /= 2;
            }
            takenX = prevX + stepX;
            takenY = prevY + stepY;
            break;
        }
        prevX = px;
        prevY = py;
    }
    int64_t vx = takenX - startX;
    int64_t vy = takenY - startY;
    int64_t len = rootOfSquares(vx, vy);
    if (len < radius) {
        // A shape that simply ends inside the circle sets no flag.
        if (bend) {
            flags |= kStoppedShort;
            if (len < radius / 2) {
                flags |= kStoppedShort | kWithinHalfRadius;
            }
        }
        if (len < 1) {
            vx = 0;
            vy = radius;
        } else {
            // Stretched to the radius, so that setDirection divides by a length that fits the
            // vector: 25 by 0 becomes 30 by 0 for radius 30.
            vx = vx * radius / len;
            vy = vy * radius / len;
        }
        len = radius;
    }
    setDirection(vx, vy, len);
}

}  // namespace kelvor
