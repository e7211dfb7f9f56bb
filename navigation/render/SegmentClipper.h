#pragma once
// Scales the segments of a polyline into the view and clips them to it, so that the rasterizer
// only ever sees the part of a road that can show. Everything here is in half pixels with y
// growing downwards; the points handed to setPoint are in the view's doubled map units (what
// Polyline::transform makes of a shape), which the scale (pixels per map unit in 1/1024) turns
// into half pixels.
//
// The view is a rectangle in 2D. In 3D it is a trapezoid in the untilted plane that the
// rasterizer projects: its top is lowered by H / 3 (H the doubled height), and about the middle
// column its half-width is the near half-width at the bottom row H and grows upwards by the
// slope ((far - near) x 2048 / H, in 1/1024 per half-pixel row).
//
// clipSegment clips against the view widened by half the pen width plus 2, so that a line that
// lies just outside but whose pen reaches in is still drawn. The clip is a parametric one
// against each side as a half-plane, exact in 128-bit integers: at most six sides, so it ends
// after a fixed number of steps however the slanted sides round.

#include <cstdint>

namespace kelvor {

class SegmentClipper {
public:
    // Outcode bits.
    static constexpr int32_t kRight = 1;
    static constexpr int32_t kLeft = 2;
    static constexpr int32_t kBelow = 4;
    static constexpr int32_t kAbove = 8;
    // Half-pixel coordinates are kept within +-2^29: far outside any view, and small enough for
    // the clip's products.
    static constexpr int64_t kCoordinateLimit = int64_t{1} << 29;

    struct Point {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Point&) const = default;
    };

    // The view's bounds (the surface's clip rectangle, doubled) and its doubled height H.
    void setBounds(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, int32_t height);
    // Pixels per map unit in 1/1024.
    void setScale(int32_t scale) { scale_ = scale; }
    int32_t scale() const { return scale_; }
    // The pen width in half pixels.
    void setPen(int32_t pen) { pen_ = pen < 0 ? 0 : pen; }
    int32_t pen() const { return pen_; }
    // The 3D view's far and near half-widths (pixels) and the 3D mode.
    void setTrapezoid(int32_t far, int32_t near, uint8_t mode);
    void setMode(uint8_t mode) { mode3d_ = mode; }
    uint8_t mode() const { return mode3d_; }

    // The next point of the polyline (doubled map units): it becomes the segment's end, and
    // when continuing the previous end becomes its start. The clipped piece is reset to the
    // whole segment.
    void setPoint(int32_t x, int32_t y, bool continuing);
    // Where either end lies outside the view: kLeft, kRight, kAbove, kBelow combined.
    [[nodiscard]] int32_t outcode() const;
    // Clips the piece in place; 0 when a visible part remains (its ends are the clipped start
    // and end), 1 when it lies wholly outside.
    [[nodiscard]] int32_t clipSegment();
    // The point at a distance (map units) plus extra pixels from the segment's start. With
    // fromEnd the piece runs from that point to the end of the segment (it becomes the clipped
    // start), else from the start to that point (the clipped end), whichever way the segment
    // runs on the screen. 0 when the point lies inside the view, 1 otherwise.
    int32_t pointAtDistance(int32_t distance, int32_t extra, bool fromEnd);

    Point start() const { return start_; }
    Point end() const { return end_; }
    Point clippedStart() const { return clippedStart_; }
    Point clippedEnd() const { return clippedEnd_; }
    // The last segment's box (set when continuing) and whether it runs upwards.
    int32_t boxMinX() const { return boxMinX_; }
    int32_t boxMaxX() const { return boxMaxX_; }
    int32_t boxMinY() const { return boxMinY_; }
    int32_t boxMaxY() const { return boxMaxY_; }
    bool reversed() const { return reversed_; }
    int32_t minX() const { return minX_; }
    int32_t maxX() const { return maxX_; }
    int32_t minY() const { return minY_; }
    int32_t maxY() const { return maxY_; }
    int32_t height() const { return height_; }
    int32_t farHalfWidth() const { return far_; }
    int32_t nearHalfWidth() const { return near_; }
    int32_t slope() const { return slope_; }
    // The view's top and side bounds at a row (unwidened).
    int32_t topBound() const;
    int32_t leftBound(int32_t y) const;
    int32_t rightBound(int32_t y) const;

private:
    int32_t pointCode(Point p) const;
    int32_t halfWidthAt(int32_t y) const;

    Point start_;
    Point end_;
    int32_t minX_ = 0;
    int32_t maxX_ = 0;
    int32_t minY_ = 0;
    int32_t maxY_ = 0;
    int32_t scale_ = 1024;
    int32_t height_ = 0;
    uint8_t mode3d_ = 0;
    int32_t far_ = 0;
    int32_t near_ = 0;
    int32_t slope_ = 0;
    int32_t pen_ = 0;
    Point clippedStart_;
    Point clippedEnd_;
    int32_t boxMinX_ = 0;
    int32_t boxMaxX_ = 0;
    int32_t boxMinY_ = 0;
    int32_t boxMaxY_ = 0;
    bool reversed_ = false;
};

}  // namespace kelvor
