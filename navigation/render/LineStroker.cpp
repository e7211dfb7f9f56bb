#include "navigation/render/LineStroker.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/FixedMath.h"
#include "navigation/render/PolygonRasterizer.h"

namespace kelvor {

namespace {

using Point = LineStroker::Point;

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

int64_t awayFromZero(int64_t v, int64_t by) { return v > 0 ? v + by : (v < 0 ? v - by : v); }

// The point n along the way from a to b, whose length is len, relative to a.
Point alongBy(Point a, Point b, int32_t len, int64_t n) {
    const int64_t l = std::max(len, 1);
    return {static_cast<int32_t>((int64_t{b.x} - a.x) * n / l),
            static_cast<int32_t>((int64_t{b.y} - a.y) * n / l)};
}

int32_t signOf(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int64_t cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

// Where segment a0-a1 crosses segment b0-b1, on coordinates divided by 4; false when they are
// parallel (the inner lines of an exact U-turn) or one does not reach the other's line.
bool intersect(Point a0, Point a1, Point b0, Point b1, Point& out) {
    const int64_t px = a0.x / 4;
    const int64_t py = a0.y / 4;
    const int64_t rx = a1.x / 4 - px;
    const int64_t ry = a1.y / 4 - py;
    const int64_t qx = b0.x / 4;
    const int64_t qy = b0.y / 4;
    const int64_t sx = b1.x / 4 - qx;
    const int64_t sy = b1.y / 4 - qy;
    int64_t d = cross(rx, ry, sx, sy);
    if (d == 0) {
        return false;
    }
    int64_t tn = cross(qx - px, qy - py, sx, sy);
    int64_t un = cross(qx - px, qy - py, rx, ry);
    if (d < 0) {
        d = -d;
        tn = -tn;
        un = -un;
    }
    if (tn < 0 || tn > d || un < 0 || un > d) {
        return false;
    }
    const __int128 ox = static_cast<__int128>(rx) * tn;
    const __int128 oy = static_cast<__int128>(ry) * tn;
    auto rounded = [d](__int128 v) {
        return static_cast<int64_t>(v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d));
    };
    out = {static_cast<int32_t>((px + rounded(ox)) * 4),
           static_cast<int32_t>((py + rounded(oy)) * 4)};
    return true;
}

}  // namespace

LineStroker::LineStroker(PolygonRasterizer& rasterizer) : rasterizer_(rasterizer) {}

int32_t LineStroker::length(int64_t dx, int64_t dy) {
    const uint64_t sum = static_cast<uint64_t>(dx * dx / 4) + static_cast<uint64_t>(dy * dy / 4);
    return static_cast<int32_t>(std::min<uint64_t>(2 * isqrt64(sum), INT32_MAX));
}

Point LineStroker::penOffset(int64_t dx, int64_t dy, int32_t len, int64_t width) {
    if (len <= 0) {
        return {};
    }
    const int64_t ox = width * dy / len;
    const int64_t oy = -width * dx / len;
    // Halved to the nearest: the offset is half the pen at every angle, so a slanted line is
    // as wide as an upright one.
    return Point{static_cast<int32_t>(awayFromZero(ox, 1) / 2),
                 static_cast<int32_t>(awayFromZero(oy, 1) / 2)};
}

Point LineStroker::offsetOf(int64_t dx, int64_t dy, int32_t len) const {
    return penOffset(dx, dy, len, width_);
}

Point LineStroker::mitreOf(Point previous, Point next, int32_t width) {
    int64_t bx = (int64_t{previous.x} + next.x) / 2;
    int64_t by = (int64_t{previous.y} + next.y) / 2;
    const int64_t r = width / 2 + 1;
    const int64_t b2 = bx * bx + by * by;
    if (b2 < r * r) {
        bx = bx * r * r / (b2 + 1);
        by = by * r * r / (b2 + 1);
    }
    if (previous.x == 0 || next.x == 0) {
        by = awayFromZero(by, 8);
    }
    if (previous.y == 0 || next.y == 0) {
        bx = awayFromZero(bx, 8);
    }
    return {static_cast<int32_t>(bx), static_cast<int32_t>(by)};
}

Point LineStroker::unitStep(int64_t dx, int64_t dy, int32_t n) {
    const int64_t ax = std::abs(dx);
    const int64_t ay = std::abs(dy);
    const int64_t major = std::max(ax, ay);
    if (major == 0) {
        return {};
    }
    if (ax >= ay) {
        return {signOf(dx) * n, static_cast<int32_t>(signOf(dy) * ((ay * n + 4) / major))};
    }
    return {static_cast<int32_t>(signOf(dx) * ((ax * n + 4) / major)), signOf(dy) * n};
}

bool LineStroker::startAccepts(Point first, Point second) {
    return length(int64_t{second.x} - first.x, int64_t{second.y} - first.y) > 16;
}

void LineStroker::edge(Point a, Point b, int32_t flags) {
    rasterizer_.addEdge(a.x, a.y, b.x, b.y, flags);
}

void LineStroker::reset() {
    active_ = false;
    capPending_ = false;
    joined_ = false;
    lastTurn_ = 0;
    straightCount_ = 0;
}

void LineStroker::setSegment(Point from, Point to, int32_t len, bool keepChainStarts) {
    start_ = from;
    joint_ = to;
    prevLength_ = len;
    offset_ = offsetOf(int64_t{to.x} - from.x, int64_t{to.y} - from.y, len);
    leftEnd_ = add(to, offset_);
    rightEnd_ = sub(to, offset_);
    if (!keepChainStarts) {
        leftStart_ = add(from, offset_);
        rightStart_ = sub(from, offset_);
    }
}

void LineStroker::start(Point first, Point second) {
    active_ = true;
    capPending_ = true;
    joined_ = false;
    lastTurn_ = 0;
    straightCount_ = 0;
    setSegment(first, second, length(int64_t{second.x} - first.x, int64_t{second.y} - first.y),
               false);
}

void LineStroker::replaceJoint(Point p) {
    const int32_t len = length(int64_t{p.x} - start_.x, int64_t{p.y} - start_.y);
    if (len <= 16) {
        return;
    }
    setSegment(start_, p, len, joined_);
}

void LineStroker::emitStartCap() {
    if (!capPending_) {
        return;
    }
    capPending_ = false;
    const int64_t dx = int64_t{joint_.x} - start_.x;
    const int64_t dy = int64_t{joint_.y} - start_.y;
    const int32_t len = std::max(prevLength_, 1);
    capEdges(start_, -dx, -dy, len, rightStart_, leftStart_, kLeft | kSecondPass);
}

// Half an octagon round a line's end: from one corner through the points at 45, 90 and 135
// degrees on the circle of half the pen around the end to the other corner. (dx, dy), len long,
// points from the end away from the line; the corners lie at the end -+ the offset.
void LineStroker::capEdges(Point end, int64_t dx, int64_t dy, int32_t len, Point from, Point to,
                           int32_t flags) {
    // 181 / 256 = cos 45 degrees.
    const Point along{static_cast<int32_t>(dx * (width_ / 2) / len),
                      static_cast<int32_t>(dy * (width_ / 2) / len)};
    const Point diagonalAlong{along.x * 181 / 256, along.y * 181 / 256};
    const Point diagonalAcross{offset_.x * 181 / 256, offset_.y * 181 / 256};
    const Point a = add(sub(end, diagonalAcross), diagonalAlong);
    const Point b = add(end, along);
    const Point c = add(add(end, diagonalAcross), diagonalAlong);
    edge(from, a, flags);
    edge(a, b, flags);
    edge(b, c, flags);
    edge(c, to, flags);
}

int32_t LineStroker::addPoint(Point p, bool last) {
    if (!active_) {
        return 0;
    }
    int32_t len = length(int64_t{p.x} - joint_.x, int64_t{p.y} - joint_.y);
    if (len <= 16 || int64_t{len} + prevLength_ <= 112) {
        replaceJoint(p);
        return 1;
    }
    auto direction = [](Point a, Point b, int32_t l) {
        return Point{static_cast<int32_t>(32 * (int64_t{b.x} - a.x) / l),
                     static_cast<int32_t>(32 * (int64_t{b.y} - a.y) / l)};
    };
    auto foldsBack = [](Point u, Point v) { return int64_t{u.x} * v.x + int64_t{u.y} * v.y < 0; };

    // A short segment on either side: move the joint so that both are long enough to join.
    if (len < 29 || prevLength_ < 29) {
        const bool back =
            foldsBack(direction(start_, joint_, prevLength_), direction(joint_, p, len));
        const bool newLonger = len > prevLength_;
        const int32_t n = (!back && prevLength_ > 56) ? 24 : 17;
        Point moved;
        if (newLonger) {
            moved = add(start_,
                        unitStep(int64_t{joint_.x} - start_.x, int64_t{joint_.y} - start_.y, n));
        } else {
            moved = sub(p, unitStep(int64_t{p.x} - joint_.x, int64_t{p.y} - joint_.y, n));
        }
        const int32_t before = length(int64_t{moved.x} - start_.x, int64_t{moved.y} - start_.y);
        const int32_t after = length(int64_t{p.x} - moved.x, int64_t{p.y} - moved.y);
        if (before > 28 && after > 28) {
            setSegment(start_, moved, before, joined_);
            len = after;
        } else {
            replaceJoint(p);
            return 1;
        }
    }

    const Point pd = direction(start_, joint_, prevLength_);
    const Point nd = direction(joint_, p, len);
    // c < 0: the line turns right (clockwise on the screen).
    const int64_t c = int64_t{pd.y} * nd.x - int64_t{pd.x} * nd.y;
    const int64_t magnitude = std::abs(c);
    const bool back = foldsBack(pd, nd);
    bool sharp = false;
    bool fold = false;
    if (back) {
        sharp = true;
        fold = magnitude < 750;
        if (len <= width_ + 2 * inset_) {
            if (last) {
                replaceJoint(p);
                return 1;
            }
            return 0;
        }
    } else if (c == 0) {
        replaceJoint(p);
        return 1;
    } else if (magnitude < 25 && straightCount_ < 2 && len < 2 * (width_ + 2 * inset_) &&
               signOf(c) == lastTurn_) {
        ++straightCount_;
        replaceJoint(p);
        return 1;
    } else if (magnitude > 500) {
        sharp = true;
    }
    if (len < 29 || prevLength_ < 29) {
        replaceJoint(p);
        return 1;
    }
    emitStartCap();

    // The mitre offset b: J + b is the mitre point on the left, J - b on the right.
    const Point no = offsetOf(int64_t{p.x} - joint_.x, int64_t{p.y} - joint_.y, len);
    const Point b = mitreOf(offset_, no, width_);
    const int64_t bx = b.x;
    const int64_t by = b.y;

    // Inner side: the right one for a right turn.
    const bool innerRight = c < 1;
    const int32_t innerFlags = innerRight ? kRight : kLeft;
    const int32_t outerFlags = innerRight ? kLeft : kRight;
    auto side = [](Point at, Point off, bool right) { return right ? sub(at, off) : add(at, off); };
    const Point innerStart = innerRight ? rightStart_ : leftStart_;
    const Point outerStart = innerRight ? leftStart_ : rightStart_;
    const Point prevInnerEnd = side(joint_, offset_, innerRight);
    const Point newInnerStart = side(joint_, no, innerRight);
    Point innerChain;
    if (!fold) {
        innerChain = side(joint_, b, innerRight);
        if (magnitude > 250 && len <= width_ + 2 * inset_ && length(bx, by) > len) {
            innerChain = newInnerStart;
        }
        edge(innerStart, innerChain, innerFlags);
    } else if (intersect(side(start_, offset_, innerRight), prevInnerEnd, newInnerStart,
                         side(p, no, innerRight), innerChain)) {
        edge(innerStart, innerChain, innerFlags);
    } else {
        edge(innerStart, prevInnerEnd, innerFlags);
        edge(prevInnerEnd, newInnerStart, innerFlags | kHidden);
        innerChain = newInnerStart;
    }

    // Outer side: a mitre, or on a sharp turn a bevel.
    Point outerChain;
    if (sharp) {
        // A bevel: one straight edge between the two outer corners. Inside an outline the fill's
        // bevel is the outline's moved in by the inset; it meets the fill's own outer lines
        // inset x tan(turn / 4) before and after their corners.
        Point prevOuterEnd = side(joint_, offset_, !innerRight);
        Point newOuterStart = side(joint_, no, !innerRight);
        if (inset_ > 0) {
            const int64_t gap = length(int64_t{offset_.x} - no.x, int64_t{offset_.y} - no.y);
            const int64_t bisector = length(int64_t{offset_.x} + no.x, int64_t{offset_.y} + no.y);
            const int64_t half = std::max<int64_t>(length(offset_.x, offset_.y), 1);
            const int64_t pull = int64_t{inset_} * gap / (2 * half + bisector);
            prevOuterEnd = sub(prevOuterEnd, alongBy(start_, joint_, prevLength_, pull));
            newOuterStart = add(newOuterStart, alongBy(joint_, p, len, pull));
        }
        edge(outerStart, prevOuterEnd, outerFlags);
        edge(prevOuterEnd, newOuterStart, outerFlags | kSecondPass);
        outerChain = newOuterStart;
    } else {
        outerChain = side(joint_, b, !innerRight);
        edge(outerStart, outerChain, outerFlags);
    }

    start_ = joint_;
    joint_ = p;
    prevLength_ = len;
    offset_ = no;
    leftStart_ = innerRight ? outerChain : innerChain;
    rightStart_ = innerRight ? innerChain : outerChain;
    leftEnd_ = add(p, no);
    rightEnd_ = sub(p, no);
    lastTurn_ = signOf(c);
    straightCount_ = 0;
    joined_ = true;
    return 1;
}

void LineStroker::finish(bool arrow, int32_t arrowWidth, int32_t arrowLength, bool mode3d) {
    if (!active_) {
        return;
    }
    emitStartCap();
    const int64_t dx = int64_t{joint_.x} - start_.x;
    const int64_t dy = int64_t{joint_.y} - start_.y;
    const int64_t len = std::max(prevLength_, 1);
    if (!arrow) {
        edge(leftStart_, leftEnd_, kLeft);
        edge(rightStart_, rightEnd_, kRight);
    }
    if (arrow) {
        // The head's corners: shaft ends, base corners and tip; inside an outline the head
        // moves in by the inset on every side.
        auto head = [&](Point offset, int64_t inset, Point out[5]) {
            int64_t headLength = 16 * int64_t{arrowLength};
            if (mode3d && std::abs(dy) > std::abs(dx)) {
                headLength += 16 * int64_t{arrowLength} / 3;
            }
            int64_t half = 8 * int64_t{arrowWidth};
            int64_t baseDistance = len;
            if (inset > 0 && half > 0 && headLength > 0) {
                // The inset head: its base moves forward, its tip back along the slanted
                // sides, and its width shrinks with its length.
                const int64_t slant = std::max<int64_t>(length(half, headLength), 1);
                const int64_t inner =
                    std::max<int64_t>(headLength - inset - inset * slant / half, 1);
                half = half * inner / headLength;
                baseDistance += inset;
                headLength = inner;
            }
            const int64_t tipDistance = baseDistance + headLength;
            const Point base{static_cast<int32_t>(start_.x + dx * baseDistance / len),
                             static_cast<int32_t>(start_.y + dy * baseDistance / len)};
            const Point across{static_cast<int32_t>(dy * half / len),
                               static_cast<int32_t>(-dx * half / len)};
            // The line runs on to the head's base: inside an outline the base lies ahead of
            // the line's end, and a back of the head slanted from the end to the base would
            // leave the outline there thinner than elsewhere.
            out[0] = add(base, offset);
            out[1] = add(base, across);
            out[2] = {static_cast<int32_t>(start_.x + dx * tipDistance / len),
                      static_cast<int32_t>(start_.y + dy * tipDistance / len)};
            out[3] = sub(base, across);
            out[4] = sub(base, offset);
        };
        Point corner[5];
        head(offset_, inset_, corner);
        if (inset_ > 0) {
            // The head's sharp corners: the ends of its edges are taken to whole rows, which at
            // an acute corner moves the fill's edges and the outline's by different amounts.
            // Each corner of the fill is the outline's moved by whole pixels, so that both
            // round alike there.
            Point outline[5];
            head(penOffset(dx, dy, static_cast<int32_t>(len), int64_t{width_} + 2 * inset_), 0,
                 outline);
            auto snapped = [](int64_t v) {
                return static_cast<int32_t>((v >= 0 ? v + 8 : v - 8) / 16 * 16);
            };
            for (int i = 0; i < 5; ++i) {
                corner[i] = {outline[i].x - snapped(int64_t{outline[i].x} - corner[i].x),
                             outline[i].y - snapped(int64_t{outline[i].y} - corner[i].y)};
            }
        }
        edge(leftStart_, corner[0], kLeft);
        edge(corner[0], corner[1], kLeft);
        edge(corner[1], corner[2], kLeft);
        edge(rightStart_, corner[4], kRight);
        edge(corner[4], corner[3], kRight);
        edge(corner[3], corner[2], kRight);
    } else if (len * len > 25 * 256) {
        capEdges(joint_, dx, dy, static_cast<int32_t>(len), rightEnd_, leftEnd_,
                 kRight | kSecondPass);
    } else {
        edge(rightEnd_, leftEnd_, kRight);
    }
    active_ = false;
}

}  // namespace kelvor
