#pragma once
// The stroke part of the PolygonRasterizer: turns the points of a thick line into the left and
// right outline edges of the pen, with mitres, bevels, folds, caps and the arrow head that ends
// a route. Every coordinate is in 1/16 pixel, screen y down.
//
// The left outline lies at the point plus the segment's offset (ox, oy) = (W dy, -W dx) / 2L,
// the driver's left when the line runs along the screen; left edges carry flag 0x200 and run
// with the line, right edges carry 0x300 and run with the line too, which the rasterizer reads
// as running backwards, so that the outline is one closed contour.
//
// Caps: half an octagon round each end, through the points at 45, 90 and 135 degrees on the
// circle of half the pen, so that a cap reaches half the pen beyond the end and no further
// from it. The start cap runs from the right start corner round to the left one; the end cap
// is drawn only when the last segment is longer than 5 pixels, and a shorter last segment is
// closed by one flat edge between its end corners.

#include <cstdint>

namespace kelvor {

class PolygonRasterizer;

class LineStroker {
public:
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Point&) const = default;
    };

    // Edge flags the stroker emits.
    static constexpr int32_t kLeft = 0x200;
    static constexpr int32_t kRight = 0x300;
    static constexpr int32_t kSecondPass = 0x1000;
    static constexpr int32_t kHidden = 0x10;

    explicit LineStroker(PolygonRasterizer& rasterizer);

    const char* name() const { return name_; }
    // Pen width W in 1/16 pixel.
    void setWidth(int32_t width) { width_ = width; }
    int32_t width() const { return width_; }
    // The fill inside an outline (inset in 1/16 pixel, 0 for none): the line takes the same
    // turns as the outline's pen (two insets wider) would, the arrow head moves in by inset on
    // every side, and the bevel of a sharp turn is the outline's moved in by inset, so that the
    // band between fill and outline keeps its width at the corners too.
    void setInset(int32_t inset) { inset_ = inset; }

    // The start test: a second point is taken when it lies more than one pixel from the first.
    [[nodiscard]] static bool startAccepts(Point first, Point second);
    // Begins a line with its first segment.
    void start(Point first, Point second);
    // Adds the next point; 0 when it is rejected (a fold back shorter than the pen), else 1.
    int32_t addPoint(Point p, bool last);
    // Emits the last segment's outline and its end: the end cap, or with arrowLength > 0 the
    // arrow head of arrowWidth x arrowLength pixels (mode3d lengthens a mostly vertical one).
    void finish(bool arrow, int32_t arrowWidth, int32_t arrowLength, bool mode3d);
    // Drops the line without emitting anything.
    void reset();
    bool active() const { return active_; }

    // The length 2 isqrt(dx^2 / 4 + dy^2 / 4) and the offset of a segment.
    [[nodiscard]] static int32_t length(int64_t dx, int64_t dy);
    [[nodiscard]] Point offsetOf(int64_t dx, int64_t dy, int32_t len) const;
    // The offset of a segment for a pen of width, and the mitre offset between two offsets.
    [[nodiscard]] static Point penOffset(int64_t dx, int64_t dy, int32_t len, int64_t width);
    [[nodiscard]] static Point mitreOf(Point previous, Point next, int32_t width);
    // A unit step of n along the major axis of (dx, dy), the minor axis in proportion.
    [[nodiscard]] static Point unitStep(int64_t dx, int64_t dy, int32_t n);

private:
    void edge(Point a, Point b, int32_t flags);
    void emitStartCap();
    void capEdges(Point end, int64_t dx, int64_t dy, int32_t len, Point from, Point to,
                  int32_t flags);
    void replaceJoint(Point p);
    void setSegment(Point from, Point to, int32_t len, bool keepChainStarts);

    PolygonRasterizer& rasterizer_;
    const char* name_ = "-?-";
    int32_t width_ = 16;
    int32_t inset_ = 0;
    bool active_ = false;
    bool capPending_ = false;
    bool joined_ = false;  // a join was made: the chain starts are no longer the segment's
    Point start_;          // the segment before the joint starts here
    Point joint_;
    int32_t prevLength_ = 0;
    Point offset_;
    Point leftStart_;
    Point leftEnd_;
    Point rightStart_;
    Point rightEnd_;
    int32_t lastTurn_ = 0;
    int32_t straightCount_ = 0;
};

}  // namespace kelvor
