#include "navigation/render/PolygonRasterizer.h"

#include <algorithm>
#include <cstdlib>

#include "navigation/render/Surface565.h"

namespace kelvor {

namespace {

constexpr int32_t kInitialEdges = 30;
constexpr int32_t kEdgeGrowth = 18;
constexpr int32_t kInitialSpans = 7;
constexpr int32_t kSpanGrowth = 4;
// Pixel coordinates are kept within +-2^26 so that every Bresenham term fits 32 bits.
constexpr int64_t kPixelLimit = int64_t{1} << 26;
// Stroke points (half pixels) are kept within +-2^24, so 1/16 pixel within +-2^27.
constexpr int32_t kHalfPixelLimit = 1 << 24;

int64_t clampPixel(int64_t v) { return std::clamp(v, -kPixelLimit, kPixelLimit); }

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

PolygonRasterizer::PolygonRasterizer() : stroker_(*this) { ensureTables(kInitialEdges); }

PolygonRasterizer::~PolygonRasterizer() = default;

void PolygonRasterizer::ensureTables(int32_t edgeCapacity) {
    if (static_cast<int32_t>(edges_.size()) < edgeCapacity) {
        edges_.resize(static_cast<size_t>(edgeCapacity));
        active_.reserve(edges_.size());
    }
    if (static_cast<int32_t>(spans_.size()) < kInitialSpans) {
        spans_.resize(kInitialSpans);
    }
}

void PolygonRasterizer::bindSurface(Surface565& surface) {
    surface_ = &surface;
    minX_ = surface.clipMinX();
    maxX_ = surface.clipMaxX();
    minY_ = surface.clipMinY();
    maxY_ = surface.clipMaxY();
    bandWidth_ = (maxX_ - minX_ + 1) * 16;
    bandHeight_ = (maxY_ - minY_ + 1) * 16;
}

void PolygonRasterizer::setPerspective(int32_t q, int32_t f, int32_t e, int32_t y0, uint8_t mode) {
    q_ = q * 16;
    f_ = f * 16;
    e_ = e * 16;
    y0_ = y0 * 16;
    mode3d_ = mode;
}

void PolygonRasterizer::beginStroke(int32_t width, uint32_t colour, uint32_t second) {
    mode_ = 1;
    resetPath();
    stroker_.setWidth(width * 16 - (width < 2 ? 1 : 0));
    if (surface_ != nullptr) {
        surface_->setColourOpaque(colour, second);
    }
}

void PolygonRasterizer::beginLine(uint32_t colour, uint32_t second, int32_t alpha) {
    mode_ = 0;
    resetPath();
    if (surface_ != nullptr) {
        surface_->setColour(colour, second, alpha);
    }
}

void PolygonRasterizer::beginPolygon(int32_t capacity, bool keepMode) {
    mode_ = 0;
    resetPath();
    ensureTables(std::max(capacity, kInitialEdges));
    if (surface_ != nullptr) {
        surface_->setMaskTest(false, false);
    }
    if (!keepMode) {
        savedMode_ = mode3d_;
        modeSaved_ = true;
        mode3d_ = 0;
    }
}

void PolygonRasterizer::addPolygonPoint(int32_t x, int32_t y) {
    const LineStroker::Point p{x, y};
    if (pointCount_ == 0) {
        first_ = p;
    } else {
        addEdge(last_.x, last_.y, x, y, kPolygonEdge);
    }
    last_ = p;
    ++pointCount_;
}

void PolygonRasterizer::closePolygon() {
    if (pointCount_ >= 3 && !(last_ == first_)) {
        addEdge(last_.x, last_.y, first_.x, first_.y, kPolygonEdge);
    }
    endPolygon();
}

void PolygonRasterizer::endPolygon() {
    if (edgeCount_ > 1) {
        fillEdges();
    }
    if (modeSaved_) {
        mode3d_ = savedMode_;
        modeSaved_ = false;
    }
    resetPath();
}

bool PolygonRasterizer::isNewPoint(int32_t x, int32_t y) const {
    if (pointState_ == 0) {
        return true;
    }
    const LineStroker::Point p{std::clamp(x, -kHalfPixelLimit, kHalfPixelLimit) * 8,
                               std::clamp(y, -kHalfPixelLimit, kHalfPixelLimit) * 8};
    return !(p == last_);
}

int32_t PolygonRasterizer::addPoint(int32_t x, int32_t y, bool close) {
    if (mode_ != 1) {
        return 0;
    }
    const LineStroker::Point p{std::clamp(x, -kHalfPixelLimit, kHalfPixelLimit) * 8,
                               std::clamp(y, -kHalfPixelLimit, kHalfPixelLimit) * 8};
    if (pointState_ != 0 && p == last_) {
        return 1;
    }
    closing_ = close;
    if (pointState_ == 0) {
        first_ = p;
        last_ = p;
        pointState_ = 1;
        return 1;
    }
    if (pointState_ == 1) {
        last_ = p;
        if (!LineStroker::startAccepts(first_, p)) {
            pending_ = true;
            pendingPoint_ = p;
            return 1;
        }
        pending_ = false;
        accepted_ = true;
        stroker_.start(first_, p);
        pointState_ = 2;
        return 1;
    }
    const int32_t taken = stroker_.addPoint(p, close);
    if (taken != 0) {
        last_ = p;
    }
    return taken;
}

void PolygonRasterizer::endPath() { finishStroke(false, 0, 0); }

void PolygonRasterizer::endPathWithCaps(int32_t width, int32_t length) {
    finishStroke(true, width, length);
}

void PolygonRasterizer::finishStroke(bool arrow, int32_t width, int32_t length) {
    if (mode_ == 1) {
        if (pointState_ == 1 && pending_ && !(pendingPoint_ == first_)) {
            stroker_.start(first_, pendingPoint_);
            pointState_ = 2;
        }
        if (pointState_ == 2) {
            stroker_.finish(arrow, width, length, mode3d_ != 0);
            // A path that touches the band at all is filled, also one that starts above it.
            if ((edgeCount_ > 0 || spanCount_ > 0) && lowestRow_ <= maxY_ && highestRow_ >= minY_) {
                fillEdges();
            }
        }
    }
    resetPath();
}

void PolygonRasterizer::resetPath() {
    edgeCount_ = 0;
    spanCount_ = 0;
    closing_ = false;
    pointState_ = 0;
    accepted_ = false;
    pending_ = false;
    pointCount_ = 0;
    idCounter_ = 0;
    lowestRow_ = 0x7fffffff;
    highestRow_ = static_cast<int32_t>(0x80000001u);
    stroker_.reset();
}

int16_t PolygonRasterizer::nextId() {
    ++idCounter_;
    if (idCounter_ == kHiddenId) {
        ++idCounter_;
    }
    if (idCounter_ > 32767) {
        idCounter_ = 1;
    }
    return static_cast<int16_t>(idCounter_);
}

void PolygonRasterizer::addEdge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t flags) {
    int64_t ax = x0;
    int64_t ay = y0;
    int64_t bx = x1;
    int64_t by = y1;
    if (mode3d_ != 0) {
        // The view's perspective. A point at or behind the eye (D <= 0) would divide by zero
        // or flip over; it is taken as lying just in front of it.
        const int64_t half = bandWidth_ / 2;
        auto project = [&](int64_t& x, int64_t& y) {
            const int64_t d = std::max<int64_t>(int64_t{e_} - (y - q_), 1);
            x = std::clamp<int64_t>((x - half) * e_ / d + half, INT32_MIN / 2, INT32_MAX / 2);
            y = std::clamp<int64_t>(y0_ + int64_t{e_} * f_ / d, INT32_MIN / 2, INT32_MAX / 2);
        };
        project(ax, ay);
        project(bx, by);
    }
    const auto c0 = static_cast<int32_t>(clampPixel((ax + 8) >> 4));
    const auto r0 = static_cast<int32_t>(clampPixel((ay + 8) >> 4));
    const auto c1 = static_cast<int32_t>(clampPixel((bx + 8) >> 4));
    const auto r1 = static_cast<int32_t>(clampPixel((by + 8) >> 4));
    addPixelEdge(c0, r0, c1, r1, flags);
}

void PolygonRasterizer::addPixelEdge(int32_t c0, int32_t r0, int32_t c1, int32_t r1,
                                     int32_t flags) {
    const int32_t outline = flags & 0x300;
    if (r0 == r1) {
        lowestRow_ = std::min(lowestRow_, r0 - 1);
        highestRow_ = std::max(highestRow_, r0);
        if (c0 == c1 || (flags & kHidden) != 0) {
            return;
        }
        if (mode_ == 1 || std::abs(c1 - c0) <= 3) {
            if (r0 >= minY_ && r0 <= maxY_) {
                int32_t side = 0;
                if (outline == kLeftOutline) {
                    side = c1 > c0 ? kSide1 : kSide2;
                } else if (outline == kRightOutline) {
                    side = c1 > c0 ? kSide2 : kSide1;
                }
                if (spanCount_ == static_cast<int32_t>(spans_.size())) {
                    spans_.resize(spans_.size() + kSpanGrowth);
                }
                spans_[static_cast<size_t>(spanCount_++)] =
                    Span{r0, c0, c1, side | ((flags & kCapOrJoin) != 0 ? kSecondPassBit : 0)};
            }
            return;
        }
        // A long horizontal polygon edge dips one row at its middle, so that it is drawn by
        // two shallow edges with their anti-aliased runs.
        const int32_t mid = c0 + (c1 - c0) / 2;
        addPixelEdge(c0, r0, mid, r0 - 1, flags);
        addPixelEdge(mid, r0 - 1, c1, r0, flags);
        return;
    }
    lowestRow_ = std::min({lowestRow_, r0, r1});
    highestRow_ = std::max({highestRow_, r0, r1});
    if (edgeCount_ == static_cast<int32_t>(edges_.size())) {
        edges_.resize(edges_.size() + kEdgeGrowth);
        active_.reserve(edges_.size());
    }
    Edge& e = edges_[static_cast<size_t>(edgeCount_++)];
    e = Edge{};
    const bool downwards = r1 > r0;
    e.top = downwards ? r1 : r0;
    e.bottom = downwards ? r0 : r1;
    e.firstX = downwards ? c1 : c0;
    e.lastX = downwards ? c0 : c1;
    const bool hidden = (flags & kHidden) != 0;
    if (hidden) {
        e.id = kHiddenId;
    } else {
        const int16_t id = nextId();
        e.id = outline == kRightOutline ? static_cast<int16_t>(-id) : id;
    }
    int32_t side = 0;
    if (outline == kLeftOutline) {
        side = downwards ? kSide1 : kSide2;
    } else if (outline == kRightOutline) {
        side = downwards ? kSide2 : kSide1;
    }
    e.flags =
        flags | side | ((flags & kCapOrJoin) != 0 ? kSecondPassBit : 0) | (hidden ? kHiddenBit : 0);
    const int32_t dy = e.top - e.bottom;
    const int32_t dxs = e.lastX - e.firstX;
    const int32_t dx = std::abs(dxs);
    e.inverseSlope = clamp32(int64_t{dxs} * 2048 / dy);
    e.direction = static_cast<int16_t>(dxs > 0 ? 1 : (dxs < 0 ? -1 : 0));
    if (dx > dy) {
        e.edgeClass = 1;
        e.increment = 2 * dy;
        e.decrement = 2 * (dy - dx);
        e.error = 2 * dy - dx;
    } else {
        e.edgeClass = 2;
        e.increment = 2 * dx;
        e.decrement = 2 * (dx - dy);
        e.error = 2 * dx - dy;
    }
    e.x = e.firstX;
    e.previousX = e.firstX;
    e.sortX = e.firstX;
}

// Puts an edge on a row t = top - row rows below its top, as if it had been stepped there.
void PolygonRasterizer::activate(Edge& e, int32_t row) const {
    const int64_t t = int64_t{e.top} - row;
    const int64_t dy = e.top - e.bottom;
    const int64_t dx = std::abs(e.lastX - e.firstX);
    if (e.edgeClass == 2) {
        const int64_t k = (2 * dx * t + dy) / (2 * dy);
        e.x = e.firstX + e.direction * static_cast<int32_t>(k);
        e.error = static_cast<int32_t>(2 * dx * t - 2 * dy * k + 2 * dx - dy);
        e.previousX = e.x;
        e.sortX = e.x;
        return;
    }
    // Shallow: the first column whose Bresenham row is this one.
    const int64_t s = (dx * (2 * t - 1) + 2 * dy - 1) / (2 * dy);
    e.step = static_cast<int32_t>(s);
    e.error = static_cast<int32_t>(2 * dy * s - 2 * dx * t + 2 * dy - dx);
    advance(e);
}

void PolygonRasterizer::advance(Edge& e) const {
    if (e.edgeClass == 2) {
        e.previousX = e.x;
        if (e.error >= 0) {
            e.x += e.direction;
            e.error += e.decrement;
        } else {
            e.error += e.increment;
        }
        e.sortX = e.x;
        return;
    }
    // Shallow: the run of this row, then the state for the next row.
    const int32_t dx = std::abs(e.lastX - e.firstX);
    const int32_t runStart = e.step;
    e.previousError = e.error;
    while (e.step < dx && e.error < 0) {
        e.error += e.increment;
        ++e.step;
    }
    e.previousX = e.firstX + e.direction * runStart;
    e.x = e.firstX + e.direction * e.step;
    e.sortX = e.previousX + (e.x - e.previousX) / 2;
    if (e.step < dx) {
        e.error += e.decrement;
        ++e.step;
    }
}

int32_t PolygonRasterizer::steepEndFlags(const Edge& e, bool left) const {
    if (e.x < minX_ || e.x > maxX_) {
        return 0;
    }
    int32_t c = kVerticalCoverage;
    if (e.direction != 0) {
        const int64_t raw = int64_t{256} * (int64_t{e.error} - e.decrement) /
                            (int64_t{e.increment} - e.decrement + 3);
        c = static_cast<int32_t>(std::clamp<int64_t>(raw, 0, 255));
        // raw is the part of the end pixel on the side the edge leans to; keep the part
        // outside the shape.
        if (left != (e.direction > 0)) {
            c = 255 - c;
        }
    }
    const int32_t pass = (e.flags & kSecondPassBit) != 0 ? Surface565::kSecondPass : 0;
    return (left ? Surface565::kKindLeftEnd : Surface565::kKindRightEnd) | pass | (c << 16);
}

void PolygonRasterizer::drawRun(int32_t row, const Edge& e, bool left) const {
    // The outside of a shallow edge is the row above when it leans right on the left of a span
    // or left on the right of one.
    const bool above = left == (e.direction > 0);
    const int64_t denominator = int64_t{e.increment} - e.decrement + 3;
    const int64_t raw = int64_t{256} * (int64_t{e.previousError} - e.decrement) / denominator;
    const int64_t rawStep = int64_t{256} * e.increment / denominator;
    int64_t coverage = above ? 255 - raw : raw;
    const int64_t step = above ? -rawStep : rawStep;
    int32_t from = e.previousX;
    int32_t to = e.x;
    const int32_t dir = e.direction;
    if (dir > 0) {
        if (from < minX_) {
            coverage += step * (int64_t{minX_} - from);
            from = minX_;
        }
        to = std::min(to, maxX_);
        if (from > to) {
            return;
        }
    } else {
        if (from > maxX_) {
            coverage += step * (int64_t{from} - maxX_);
            from = maxX_;
        }
        to = std::max(to, minX_);
        if (from < to) {
            return;
        }
    }
    const int32_t pass = (e.flags & kSecondPassBit) != 0 ? Surface565::kSecondPass : 0;
    surface_->edgeRun(row, from, to, static_cast<int32_t>(std::clamp<int64_t>(coverage, -512, 767)),
                      static_cast<int32_t>(step),
                      (above ? Surface565::kKindAbove : Surface565::kKindBelow) | pass);
}

void PolygonRasterizer::fillBetween(int32_t row, const Edge& left, const Edge& right) {
    if (row > maxY_ || row < minY_) {
        return;
    }
    const int32_t inner0 = left.edgeClass == 1 ? std::max(left.x, left.previousX) : left.x;
    const int32_t inner1 = right.edgeClass == 1 ? std::min(right.x, right.previousX) : right.x;
    int32_t leftFlags = 0;
    int32_t rightFlags = 0;
    if ((left.flags & kHiddenBit) == 0) {
        if (left.edgeClass == 2) {
            leftFlags = steepEndFlags(left, true);
        } else {
            drawRun(row, left, true);
        }
    }
    if ((right.flags & kHiddenBit) == 0) {
        if (right.edgeClass == 2) {
            rightFlags = steepEndFlags(right, false);
        } else {
            drawRun(row, right, false);
        }
    }
    if (((leftFlags | rightFlags) & Surface565::kKindMask) != 0) {
        surface_->edgeEnds(row, left.x, leftFlags, right.x, rightFlags);
    }
    surface_->fillSpan(row, inner0 + 1, inner1 - 1);
}

void PolygonRasterizer::fillEdges() {
    if (surface_ == nullptr || !surface_->hasBuffers()) {
        return;
    }
    for (int32_t i = 0; i < spanCount_; ++i) {
        const Span& s = spans_[static_cast<size_t>(i)];
        int32_t kind = 0;
        if ((s.flags & kSide1) != 0) {
            kind = Surface565::kKindAbove;
        } else if ((s.flags & kSide2) != 0) {
            kind = Surface565::kKindBelow;
        }
        const int32_t pass = (s.flags & kSecondPassBit) != 0 ? Surface565::kSecondPass : 0;
        surface_->coverSpan(s.row, s.x0, s.x1, kStraightCoverage, kind | pass);
    }
    if (edgeCount_ == 0) {
        return;
    }
    std::sort(edges_.begin(), edges_.begin() + edgeCount_, [](const Edge& a, const Edge& b) {
        if (a.top != b.top) {
            return a.top > b.top;
        }
        if (a.firstX != b.firstX) {
            return a.firstX < b.firstX;
        }
        return a.inverseSlope < b.inverseSlope;
    });
    const int32_t startRow = std::min(edges_[0].top - 1, maxY_);
    const int32_t endRow = std::max(lowestRow_, minY_);
    active_.clear();
    int32_t next = 0;
    for (row_ = startRow; row_ >= endRow; --row_) {
        const int32_t row = row_;
        // Drop the edges that ended on the row before, step the others to this row.
        size_t kept = 0;
        for (const int32_t index : active_) {
            Edge& e = edges_[static_cast<size_t>(index)];
            if (e.bottom <= row) {
                advance(e);
                active_[kept++] = index;
            }
        }
        active_.resize(kept);
        while (next < edgeCount_ && edges_[static_cast<size_t>(next)].top > row) {
            Edge& e = edges_[static_cast<size_t>(next)];
            if (e.bottom <= row) {
                activate(e, row);
                active_.push_back(next);
            }
            ++next;
        }
        const size_t n = active_.size();
        if (n < 2) {
            continue;
        }
        // Order by sort x, ties by inverse slope (few edges: insertion sort).
        for (size_t i = 1; i < n; ++i) {
            const int32_t index = active_[i];
            const Edge& e = edges_[static_cast<size_t>(index)];
            size_t j = i;
            while (j > 0) {
                const Edge& p = edges_[static_cast<size_t>(active_[j - 1])];
                if (p.sortX < e.sortX || (p.sortX == e.sortX && p.inverseSlope <= e.inverseSlope)) {
                    break;
                }
                active_[j] = active_[j - 1];
                --j;
            }
            active_[j] = index;
        }
        auto at = [&](size_t i) -> const Edge& { return edges_[static_cast<size_t>(active_[i])]; };
        if (n == 2 || mode_ == 0) {
            for (size_t i = 0; i + 1 < n; i += 2) {
                fillBetween(row, at(i), at(i + 1));
            }
            continue;
        }
        // Strokes: each edge pairs with the next edge of the other side at the same depth.
        size_t i = 0;
        while (i < n) {
            const int32_t side = at(i).flags & (kSide1 | kSide2);
            int32_t depth = 0;
            size_t partner = n;
            for (size_t j = i + 1; j < n; ++j) {
                if ((at(j).flags & (kSide1 | kSide2)) == side) {
                    ++depth;
                } else if (depth == 0) {
                    partner = j;
                    break;
                } else {
                    --depth;
                }
            }
            if (partner == n) {
                break;
            }
            fillBetween(row, at(i), at(partner));
            i = partner + 1;
        }
    }
}

}  // namespace kelvor
