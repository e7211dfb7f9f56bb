#include "navigation/render/PolygonRasterizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "navigation/render/Surface565.h"

namespace kelvor {

namespace {

// Fraction bits of the exact edge positions.
constexpr int kFraction = 24;
constexpr int32_t kInitialEdges = 30;
constexpr int32_t kEdgeGrowth = 18;
constexpr int32_t kInitialPoints = 32;
// Coverage in 1/65536 of a pixel.
constexpr int64_t kFull = 65536;
constexpr int64_t kHalf = 32768;
// Pixel coordinates are kept within +-2^26 so that every Bresenham term fits 32 bits.
constexpr int64_t kPixelLimit = int64_t{1} << 26;
// Stroke points (half pixels) are kept within +-2^24, so 1/16 pixel within +-2^27.
constexpr int32_t kHalfPixelLimit = 1 << 24;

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
    if (points_.capacity() < kInitialPoints) {
        points_.reserve(kInitialPoints);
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
    pen_ = width * 16 - (width < 2 ? 1 : 0);
    stroker_.setWidth(pen_);
    colour_ = colour;
    outline_ = second;
    alpha_ = 0;
    if (surface_ != nullptr) {
        surface_->beginLayer();
    }
}

void PolygonRasterizer::beginLine(uint32_t colour, uint32_t second, int32_t alpha) {
    mode_ = 0;
    resetPath();
    colour_ = colour;
    outline_ = second;
    alpha_ = alpha;
    if (surface_ != nullptr) {
        surface_->beginLayer();
    }
}

void PolygonRasterizer::beginPolygon(int32_t capacity, bool keepMode) {
    mode_ = 0;
    resetPath();
    ensureTables(std::max(capacity, kInitialEdges));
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
    points_.push_back({p, false});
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
    if (edgeCount_ > 1 && surface_ != nullptr) {
        if (outline_ == Surface565::kNoColour) {
            fillPolygonPass(false);
        } else if (alpha_ >= 1 && alpha_ <= 254) {
            // See-through: the fill first, so that the outline does not show through it.
            clearEdges();
            addPolygonEdges(true);
            fillPolygonPass(true);
            clearEdges();
            addPolygonEdges(false);
            fillPolygonPass(false);
        } else {
            fillPolygonPass(false);
            clearEdges();
            addPolygonEdges(true);
            fillPolygonPass(true);
        }
    }
    if (modeSaved_) {
        mode3d_ = savedMode_;
        modeSaved_ = false;
    }
    resetPath();
}

// One pass of a polygon: the whole of it (in the outline colour when it has one) or, inset,
// the fill one pixel in from its sides.
void PolygonRasterizer::fillPolygonPass(bool inset) {
    const bool outlined = outline_ != Surface565::kNoColour;
    surface_->setColour(outlined && !inset ? outline_ : colour_, alpha_);
    surface_->setBorder(outlined && !inset);
    if (edgeCount_ > 1) {
        fillEdges();
    }
    surface_->setBorder(false);
}

// The polygon's edges again from its points, or (inset) with every side moved one outline
// width towards its inside: each corner goes to where the two moved sides meet (limited for
// very sharp corners).
void PolygonRasterizer::addPolygonEdges(bool inset) {
    // Drop repeated points, so that every side has a direction.
    size_t n = 0;
    for (size_t i = 0; i < points_.size(); ++i) {
        if (n == 0 || !(points_[i].p == points_[n - 1].p)) {
            points_[n++] = points_[i];
        }
    }
    while (n > 1 && points_[n - 1].p == points_[0].p) {
        --n;
    }
    if (n < 3) {
        return;
    }
    if (!inset) {
        for (size_t i = 0; i < n; ++i) {
            const LineStroker::Point a = points_[i].p;
            const LineStroker::Point b = points_[(i + 1) % n].p;
            addEdge(a.x, a.y, b.x, b.y, kPolygonEdge);
        }
        return;
    }
    int64_t area = 0;
    for (size_t i = 0; i < n; ++i) {
        const LineStroker::Point a = points_[i].p;
        const LineStroker::Point b = points_[(i + 1) % n].p;
        area += int64_t{a.x} * b.y - int64_t{b.x} * a.y;
    }
    if (area == 0) {
        return;
    }
    const int64_t sign = area > 0 ? 1 : -1;
    // The inward normal of side i (from point i to i + 1), kOutlineWidth long.
    auto normal = [&](size_t i) {
        const LineStroker::Point a = points_[i].p;
        const LineStroker::Point b = points_[(i + 1) % n].p;
        const int64_t dx = int64_t{b.x} - a.x;
        const int64_t dy = int64_t{b.y} - a.y;
        const int64_t len = std::max<int64_t>(LineStroker::length(dx, dy), 1);
        return LineStroker::Point{static_cast<int32_t>(-dy * sign * kOutlineWidth / len),
                                  static_cast<int32_t>(dx * sign * kOutlineWidth / len)};
    };
    constexpr int64_t kSquare = int64_t{kOutlineWidth} * kOutlineWidth;
    LineStroker::Point firstCorner{};
    LineStroker::Point previous{};
    LineStroker::Point before = normal(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const LineStroker::Point after = normal(i);
        const int64_t sx = int64_t{before.x} + after.x;
        const int64_t sy = int64_t{before.y} + after.y;
        // The mitre: the sum of the normals scaled to reach both moved sides.
        const int64_t dot = int64_t{before.x} * after.x + int64_t{before.y} * after.y;
        const int64_t denominator = std::max<int64_t>(kSquare + dot, kSquare / 4);
        const LineStroker::Point corner{
            static_cast<int32_t>(points_[i].p.x + sx * kSquare / denominator),
            static_cast<int32_t>(points_[i].p.y + sy * kSquare / denominator)};
        if (i == 0) {
            firstCorner = corner;
        } else {
            addEdge(previous.x, previous.y, corner.x, corner.y, kPolygonEdge);
        }
        previous = corner;
        before = after;
    }
    addEdge(previous.x, previous.y, firstCorner.x, firstCorner.y, kPolygonEdge);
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
    const int32_t taken = takePoint(p, close);
    if (taken != 0) {
        points_.push_back({p, close});
    }
    return taken;
}

int32_t PolygonRasterizer::takePoint(LineStroker::Point p, bool close) {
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
    if (mode_ == 1 && surface_ != nullptr) {
        // A thin pen keeps at least half of its width for the fill.
        const int32_t inner = std::max(pen_ - 2 * kOutlineWidth, pen_ / 2);
        const bool outlined = outline_ != Surface565::kNoColour && inner < pen_;
        surface_->setColour(outlined ? outline_ : colour_, 0);
        surface_->setBorder(outlined);
        // A closed line is stroked again round from the middle of a side, so that its first
        // corner is joined as the others are; its two ends, caps and all, lie inside the line.
        const std::vector<PathPoint> ring = arrow ? std::vector<PathPoint>{} : closedRing();
        if (!ring.empty()) {
            restroke(ring);
        }
        strokePass(arrow, width, length);
        surface_->setBorder(false);
        if (outlined && points_.size() >= 2) {
            // The fill: the same points with a pen one outline narrower on each side.
            surface_->setColour(colour_, 0);
            stroker_.setWidth(inner);
            stroker_.setInset((pen_ - inner) / 2);
            restroke(ring.empty() ? points_ : ring);
            strokePass(arrow, width, length);
            stroker_.setWidth(pen_);
            stroker_.setInset(0);
        }
    }
    resetPath();
}

std::vector<PolygonRasterizer::PathPoint> PolygonRasterizer::closedRing() const {
    // A line of three sides or more whose last point, marked as closing it, is its first.
    if (!closing_ || points_.size() < 4 || !(points_.back().p == points_.front().p)) {
        return {};
    }
    // The longest side is split: its halves stay long enough for the joins at its ends. Of
    // sides equally long (a rectangle's), the one chosen does not depend on the corner the line
    // started at, so that the outline is drawn the same from each: the topmost by its middle,
    // then the leftmost, then the one that starts topmost and leftmost.
    const size_t sides = points_.size() - 1;
    const auto key = [this](size_t k) {
        const LineStroker::Point a = points_[k].p;
        const LineStroker::Point b = points_[k + 1].p;
        const int64_t dx = int64_t{b.x} - a.x;
        const int64_t dy = int64_t{b.y} - a.y;
        return std::array<int64_t, 5>{-(dx * dx + dy * dy), int64_t{a.y} + b.y,
                                      int64_t{a.x} + b.x, a.y, a.x};
    };
    size_t longest = 0;
    std::array<int64_t, 5> best = key(0);
    for (size_t k = 1; k < sides; ++k) {
        const std::array<int64_t, 5> candidate = key(k);
        if (candidate < best) {
            best = candidate;
            longest = k;
        }
    }
    const LineStroker::Point from = points_[longest].p;
    const LineStroker::Point to = points_[longest + 1].p;
    const LineStroker::Point middle{static_cast<int32_t>((int64_t{from.x} + to.x) / 2),
                                    static_cast<int32_t>((int64_t{from.y} + to.y) / 2)};
    std::vector<PathPoint> ring{{middle, false}};
    for (size_t k = 1; k <= sides; ++k) {
        ring.push_back({points_[(longest + k) % sides].p, false});
    }
    ring.push_back({middle, true});
    return ring;
}

void PolygonRasterizer::restroke(const std::vector<PathPoint>& path) {
    clearEdges();
    pointState_ = 0;
    pending_ = false;
    stroker_.reset();
    for (const PathPoint& point : path) {
        (void)takePoint(point.p, point.close);
    }
}

void PolygonRasterizer::strokePass(bool arrow, int32_t width, int32_t length) {
    if (pointState_ == 1 && pending_ && !(pendingPoint_ == first_)) {
        stroker_.start(first_, pendingPoint_);
        pointState_ = 2;
    }
    if (pointState_ == 2) {
        stroker_.finish(arrow, width, length, mode3d_ != 0);
        // A path that touches the band at all is filled, also one that starts above it.
        if (edgeCount_ > 0 && lowestRow_ <= maxY_ && highestRow_ >= minY_) {
            fillEdges();
        }
    }
}

void PolygonRasterizer::clearEdges() {
    edgeCount_ = 0;
    idCounter_ = 0;
    lowestRow_ = 0x7fffffff;
    highestRow_ = static_cast<int32_t>(0x80000001u);
}

void PolygonRasterizer::resetPath() {
    clearEdges();
    points_.clear();
    closing_ = false;
    pointState_ = 0;
    accepted_ = false;
    pending_ = false;
    pointCount_ = 0;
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
    const int64_t limit = kPixelLimit * 16;
    addExactEdge(std::clamp(ax, -limit, limit), std::clamp(ay, -limit, limit),
                 std::clamp(bx, -limit, limit), std::clamp(by, -limit, limit), flags);
}

void PolygonRasterizer::addExactEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by,
                                     int32_t flags) {
    const auto c0 = static_cast<int32_t>((ax + 8) >> 4);
    const auto r0 = static_cast<int32_t>((ay + 8) >> 4);
    const auto c1 = static_cast<int32_t>((bx + 8) >> 4);
    const auto r1 = static_cast<int32_t>((by + 8) >> 4);
    if (r0 == r1) {
        // The rows of the edges beside it end here already; it only widens the rows touched.
        lowestRow_ = std::min(lowestRow_, r0 - 1);
        highestRow_ = std::max(highestRow_, r0);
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
    const int32_t outline = flags & 0x300;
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
    // The exact ends in 1/2^24 pixel: the top end (the larger row) first.
    e.xTop = (downwards ? bx : ax) << 20;
    e.yTop = (downwards ? by : ay) << 20;
    const int64_t xBottom = (downwards ? ax : bx) << 20;
    const int64_t yBottom = (downwards ? ay : by) << 20;
    e.dx = xBottom - e.xTop;
    e.dy = std::max<int64_t>(e.yTop - yBottom, 1);
    const int32_t dy = e.top - e.bottom;
    const int32_t dxs = e.lastX - e.firstX;
    e.inverseSlope = clamp32(int64_t{dxs} * 2048 / dy);
    e.direction = static_cast<int16_t>(e.dx > 0 ? 1 : (e.dx < 0 ? -1 : 0));
    e.edgeClass = std::abs(e.dx) > e.dy ? 1 : 2;
    // x moves by rowStep per row down the rows; a shallow edge's line falls by columnFall rows
    // per column (below one).
    e.rowStep = static_cast<int64_t>((static_cast<__int128>(e.dx) << kFraction) / e.dy);
    e.columnFall = e.dx == 0 ? 0
                             : static_cast<int64_t>((static_cast<__int128>(e.dy) << kFraction) /
                                                    std::abs(e.dx));
    e.x = e.firstX;
    e.previousX = e.firstX;
    e.sortX = e.firstX;
}

// Puts an edge on a row: where its exact line crosses the row's centre line.
void PolygonRasterizer::activate(Edge& e, int32_t row) const {
    const int64_t down = e.yTop - (int64_t{row} << kFraction);
    e.centre = e.xTop + static_cast<int64_t>(static_cast<__int128>(down) * e.dx / e.dy);
    place(e, row);
}

void PolygonRasterizer::advance(Edge& e) const {
    e.centre += e.rowStep;
    place(e, e.placedRow - 1);
}

// The pixels the edge covers on a row: a steep edge the one its line crosses the centre line
// in, a shallow one the run of columns whose centres its line passes within the row, kept to
// the columns of its ends.
void PolygonRasterizer::place(Edge& e, int32_t row) const {
    e.placedRow = row;
    constexpr int64_t kHalfPixel = int64_t{1} << (kFraction - 1);
    if (e.edgeClass == 2) {
        e.x = static_cast<int32_t>((e.centre + kHalfPixel) >> kFraction);
        e.previousX = e.x;
        e.sortX = e.x;
        return;
    }
    // Where the line crosses the row's upper and lower sides.
    const int64_t upper = e.centre - e.rowStep / 2;
    const int64_t lower = e.centre + e.rowStep / 2;
    int32_t first = 0;
    int32_t last = 0;
    if (e.direction > 0) {
        first = static_cast<int32_t>((upper >> kFraction) + 1);
        last = static_cast<int32_t>(lower >> kFraction);
        first = std::max(first, e.firstX);
        last = std::min(last, e.lastX);
        if (first > last) {
            first = last = std::clamp(first, e.firstX, e.lastX);
        }
    } else {
        first = static_cast<int32_t>(((upper + (int64_t{1} << kFraction) - 1) >> kFraction) - 1);
        last = static_cast<int32_t>((lower + (int64_t{1} << kFraction) - 1) >> kFraction);
        first = std::min(first, e.firstX);
        last = std::max(last, e.lastX);
        if (first < last) {
            first = last = std::clamp(first, e.lastX, e.firstX);
        }
    }
    e.previousX = first;
    e.x = last;
    e.sortX = first + (last - first) / 2;
}

int32_t PolygonRasterizer::lowColumn(const Edge& e) {
    return e.edgeClass == 1 ? std::min(e.x, e.previousX) : e.x;
}

int32_t PolygonRasterizer::highColumn(const Edge& e) {
    return e.edgeClass == 1 ? std::max(e.x, e.previousX) : e.x;
}

int64_t PolygonRasterizer::steepCoverage(const Edge& e, bool left) {
    // The line crosses the centre line f from the pixel's centre (-1/2 <= f < 1/2).
    const int64_t f = (e.centre - (int64_t{e.x} << kFraction)) >> (kFraction - 16);
    // The inside lies right of a left edge, left of a right one.
    return left ? kHalf - f : kHalf + f;
}

int64_t PolygonRasterizer::runCoverage(const Edge& e, int32_t row, bool left, int64_t& step) {
    (void)row;
    // At the run's first column the line lies u rows below the row's centre: it lies half a
    // row below it where it crosses the row's upper side, and falls by columnFall per column
    // from there. The inside lies below a left edge that leans right and a right edge that
    // leans left, else above.
    const int64_t upper = e.centre - e.rowStep / 2;
    const int64_t along = ((int64_t{e.previousX} << kFraction) - upper) * e.direction;
    const int64_t u = -(int64_t{1} << (kFraction - 1)) +
                      static_cast<int64_t>((static_cast<__int128>(along) * e.columnFall) >>
                                           kFraction);
    const int64_t sign = left == (e.direction > 0) ? 1 : -1;
    step = sign * (e.columnFall >> (kFraction - 16));
    return kHalf + sign * (u >> (kFraction - 16));
}

int64_t PolygonRasterizer::coverageAt(const Edge& e, int32_t row, int32_t column, bool left) {
    if (column < lowColumn(e)) {
        return left ? 0 : kFull;
    }
    if (column > highColumn(e)) {
        return left ? kFull : 0;
    }
    if ((e.flags & kHiddenBit) != 0) {
        return kFull;
    }
    if (e.edgeClass == 2) {
        return steepCoverage(e, left);
    }
    int64_t step = 0;
    const int64_t first = runCoverage(e, row, left, step);
    return first + step * std::abs(column - e.previousX);
}

void PolygonRasterizer::drawEdge(int32_t row, const Edge& e, bool left) {
    if ((e.flags & kHiddenBit) != 0) {
        surface_->fillSpan(row, lowColumn(e), highColumn(e));
        return;
    }
    if (e.edgeClass == 2) {
        surface_->coverPixel(row, e.x, static_cast<int32_t>(steepCoverage(e, left) >> 8));
        return;
    }
    int64_t step = 0;
    const int64_t first = runCoverage(e, row, left, step);
    surface_->coverRun(row, e.previousX, e.x, first, step);
}

void PolygonRasterizer::fillBetween(int32_t row, const Edge& left, const Edge& right) {
    if (row > maxY_ || row < minY_) {
        return;
    }
    const int32_t leftHigh = highColumn(left);
    const int32_t rightLow = lowColumn(right);
    if (leftHigh < rightLow) {
        drawEdge(row, left, true);
        drawEdge(row, right, false);
        surface_->fillSpan(row, leftHigh + 1, rightLow - 1);
        return;
    }
    // The edges share pixels (a sliver, a tip): each shared pixel keeps what both leave in.
    const int32_t from = std::max(std::min(lowColumn(left), rightLow), minX_);
    const int32_t to = std::min(std::max(leftHigh, highColumn(right)), maxX_);
    for (int32_t column = from; column <= to; ++column) {
        const int64_t c =
            coverageAt(left, row, column, true) + coverageAt(right, row, column, false) - kFull;
        if (c > 0) {
            surface_->coverPixel(row, column, static_cast<int32_t>(std::min(c, kFull) >> 8));
        }
    }
}

void PolygonRasterizer::fillEdges() {
    if (surface_ == nullptr || !surface_->hasBuffers()) {
        return;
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
            bool upright = true;
            int32_t lowest = endRow;
            for (size_t i = 0; i + 1 < n; i += 2) {
                fillBetween(row, at(i), at(i + 1));
            }
            for (size_t i = 0; i < n; ++i) {
                upright = upright && at(i).direction == 0;
                lowest = std::max(lowest, at(i).bottom);
            }
            if (!upright) {
                continue;
            }
            // Upright edges only (rectangles, the straight parts of boxes): the rows down to
            // the next edge that starts or ends are alike, and are drawn without stepping.
            if (next < edgeCount_) {
                lowest = std::max(lowest, edges_[static_cast<size_t>(next)].top);
            }
            lowest = std::max(lowest, minY_);
            for (size_t i = 0; i + 1 < n && lowest < row; i += 2) {
                if (at(i).x < at(i + 1).x) {
                    surface_->fillUprightRows(
                        lowest, row - 1, at(i).x, at(i + 1).x,
                        static_cast<int32_t>(steepCoverage(at(i), true) >> 8),
                        static_cast<int32_t>(steepCoverage(at(i + 1), false) >> 8));
                } else {
                    for (int32_t r = row - 1; r >= lowest; --r) {
                        fillBetween(r, at(i), at(i + 1));
                    }
                }
            }
            row_ = std::min(row_, lowest);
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
