/*
 * Converts polyline points to half pixels and cuts each segment down to the part a pen could show.
 * setPoint keeps the whole segment and a working piece; pointAtDistance and clipSegment shorten
 * only the piece, while outcode looks at the whole segment. Bounds, scale, pen and mode must be
 * set before the calls that use them, as stored points are not converted again.
 */
#include "navigation/render/SegmentClipper.h"

#include <algorithm>

#include "foundation/FixedMath.h"

namespace kelvor {

namespace {

__extension__ typedef __int128 Wide;

// Takes 64 bits so that callers can scale and add first and narrow only here.
int32_t clampCoordinate(int64_t v) {
    return static_cast<int32_t>(
        std::clamp(v, -SegmentClipper::kCoordinateLimit, SegmentClipper::kCoordinateLimit));
}

// A parameter along the segment as a fraction num / den (den > 0).
struct Fraction {
    Wide num;
    Wide den;
};

// Cross-multiplying keeps the comparison exact; it holds only because both denominators are
// positive.
bool less(const Fraction& a, const Fraction& b) { return a.num * b.den < b.num * a.den; }

// Rounds halves away from zero, so both directions behave alike: a quarter of the way from 0 to 10
// gives 3, and from 10 to 0 gives 7.
int32_t along(int32_t from, int32_t to, const Fraction& t) {
    const Wide d = (Wide{to} - from) * t.num;
    const Wide half = t.den / 2;
    const Wide step = d >= 0 ? (d + half) / t.den : -((-d + half) / t.den);
    return static_cast<int32_t>(from + static_cast<int64_t>(step));
}

}  // namespace

void SegmentClipper::setBounds(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY,
                               int32_t height) {
    minX_ = minX;
    maxX_ = maxX;
    minY_ = minY;
    maxY_ = maxY;
    height_ = height;
    // The slope depends on the height, so it is worked out again. Halving loses nothing, as the
    // stored half-widths are even.
    setTrapezoid(far_ / 2, near_ / 2, mode3d_);
}

void SegmentClipper::setTrapezoid(int32_t far, int32_t near, uint8_t mode) {
    far_ = clampCoordinate(int64_t{far} * 2);
    near_ = clampCoordinate(int64_t{near} * 2);
    mode3d_ = mode;
    // Kept within 2^20 (a side steeper than 1000 columns a row clips like a vertical one
    // would), so that the clip's products stay far inside 128 bits.
    const int64_t slope = height_ > 0 ? (int64_t{far_} - near_) * 2048 / height_ : 0;
    slope_ = static_cast<int32_t>(std::clamp<int64_t>(slope, -(1 << 20), 1 << 20));
}

void SegmentClipper::setPoint(int32_t x, int32_t y, bool continuing) {
    if (continuing) {
        // Must come before end_ is overwritten. A first point becomes both ends, and the box and
        // reversed_ keep their old values.
        start_ = end_;
    }
    // Adding 512 rounds to the nearest half pixel, and y is flipped to grow downwards. With scale
    // 512 and height 960 the point (101, 100) becomes (51, 910).
    end_ = {clampCoordinate((int64_t{scale_} * x + 512) >> 10),
            clampCoordinate(int64_t{height_} - ((int64_t{scale_} * y + 512) >> 10))};
    if (!continuing) {
        start_ = end_;
    }
    clippedStart_ = start_;
    clippedEnd_ = end_;
    if (continuing) {
        boxMinX_ = std::min(start_.x, end_.x);
        boxMaxX_ = std::max(start_.x, end_.x);
        boxMinY_ = std::min(start_.y, end_.y);
        boxMaxY_ = std::max(start_.y, end_.y);
        reversed_ = start_.y > end_.y;
    }
}

int32_t SegmentClipper::halfWidthAt(int32_t y) const {
    if (y >= height_) {
        return near_;
    }
    return clampCoordinate(near_ + ((int64_t{height_} - y) * slope_ >> 10));
}

int32_t SegmentClipper::topBound() const { return mode3d_ != 0 ? minY_ + height_ / 3 : minY_; }

int32_t SegmentClipper::leftBound(int32_t y) const {
    if (mode3d_ == 0) {
        return minX_;
    }
    return clampCoordinate((int64_t{minX_} + maxX_) / 2 - halfWidthAt(y));
}

int32_t SegmentClipper::rightBound(int32_t y) const {
    if (mode3d_ == 0) {
        return maxX_;
    }
    return clampCoordinate((int64_t{minX_} + maxX_) / 2 + halfWidthAt(y));
}

// Points on a bound count as inside. The bounds are not widened by the pen, so a segment with a
// nonzero code may still leave a visible piece in clipSegment.
int32_t SegmentClipper::pointCode(Point p) const {
    int32_t code = 0;
    if (p.x < leftBound(p.y)) {
        code |= kLeft;
    }
    if (p.x > rightBound(p.y)) {
        code |= kRight;
    }
    if (p.y < topBound()) {
        code |= kAbove;
    }
    if (p.y > maxY_) {
        code |= kBelow;
    }
    return code;
}

int32_t SegmentClipper::outcode() const { return pointCode(start_) | pointCode(end_); }

int32_t SegmentClipper::clipSegment() {
    // Starts from the current piece, so a cut made by pointAtDistance is respected. When 1 is
    // returned the piece is unchanged.
    const Point p0 = clippedStart_;
    const Point p1 = clippedEnd_;
    const int64_t m = pen_ / 2 + 2;
    // The widened view as half-planes a x + b y <= c.
    struct HalfPlane {
        int64_t a;
        int64_t b;
        int64_t c;
    };
    HalfPlane planes[6];
    int32_t count = 0;
    planes[count++] = {0, -1, -(int64_t{topBound()} - m)};
    planes[count++] = {0, 1, int64_t{maxY_} + m};
    if (mode3d_ == 0) {
        planes[count++] = {-1, 0, -(int64_t{minX_} - m)};
        planes[count++] = {1, 0, int64_t{maxX_} + m};
    } else {
        // |x - c| <= near + m + (H - y) slope / 1024, taken as straight lines also below the
        // row H, where only the pen's margin lies.
        const int64_t c = (int64_t{minX_} + maxX_) / 2;
        const int64_t reach = (int64_t{near_} + m) * 1024 + int64_t{slope_} * height_;
        planes[count++] = {1024, slope_, c * 1024 + reach};
        planes[count++] = {-1024, slope_, -c * 1024 + reach};
    }
    Fraction enter{0, 1};
    Fraction exit{1, 1};
    for (int32_t i = 0; i < count; ++i) {
        const HalfPlane& h = planes[i];
        // Positive means outside this side, zero or less inside.
        const Wide f0 = Wide{h.a} * p0.x + Wide{h.b} * p0.y - h.c;
        const Wide f1 = Wide{h.a} * p1.x + Wide{h.b} * p1.y - h.c;
        if (f0 > 0 && f1 > 0) {
            return 1;
        }
        if (f0 > 0) {
            // The segment enters here, at a share f0 / (f0 - f1): values 30 and -10 give 3/4. The
            // latest entry counts, as does the earliest exit below.
            const Fraction t{f0, f0 - f1};
            if (less(enter, t)) {
                enter = t;
            }
        } else if (f1 > 0) {
            const Fraction t{-f0, f1 - f0};
            if (less(t, exit)) {
                exit = t;
            }
        }
    }
    // Leaving one side before entering another means the segment passes a corner outside. Equal
    // values still leave a single point.
    if (less(exit, enter)) {
        return 1;
    }
    // Unclipped ends are not recomputed, and both cuts use the original ends, so rounding one does
    // not bend the other.
    if (enter.num != 0) {
        clippedStart_ = {along(p0.x, p1.x, enter), along(p0.y, p1.y, enter)};
    }
    if (exit.num != exit.den) {
        clippedEnd_ = {along(p0.x, p1.x, exit), along(p0.y, p1.y, exit)};
    }
    return 0;
}

int32_t SegmentClipper::pointAtDistance(int32_t distance, int32_t extra, bool fromEnd) {
    // The shift by 9 instead of 10 gives half pixels: scale 512, distance 100 and 3 extra pixels
    // make 106, twice 50 + 3.
    const int64_t t = (int64_t{scale_} * distance + int64_t{extra} * 1024 + 1) >> 9;
    const int64_t dx = int64_t{end_.x} - start_.x;
    const int64_t dy = int64_t{end_.y} - start_.y;
    const int64_t squared = dx * dx + dy * dy;
    const auto length = static_cast<int64_t>(isqrt64(static_cast<uint64_t>(squared)));
    Point p;
    // Also catches a segment of no length, so the division below never sees a zero.
    if (t >= length) {
        p = end_;
    } else if (t < 1) {
        p = start_;
    } else if (squared >= 10) {
        p = {static_cast<int32_t>(start_.x + dx * t / length),
             static_cast<int32_t>(start_.y + dy * t / length)};
    } else {
        // Too short to divide sensibly, so this end of the piece stays at the segment's own end.
        p = fromEnd ? start_ : end_;
    }
    if (fromEnd) {
        clippedStart_ = p;
    } else {
        clippedEnd_ = p;
    }
    return pointCode(p) == 0 ? 0 : 1;
}

}  // namespace kelvor
