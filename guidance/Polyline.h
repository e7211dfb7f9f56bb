#pragma once
// Walking and measuring the point list of a segment shape in local metres (its length, the
// point at a distance along it, where a position falls on it), and the drawing form of a
// polyline that the map display turns and scales.

#include <cstdint>
#include <vector>

namespace kelvor {

class SegmentShape;

class Polyline {
public:
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };
    // Where a position falls on a shape: the foot on the shape and the distance along it from
    // the walk's start.
    struct Foot {
        int32_t x = 0;
        int32_t y = 0;
        int32_t distance = 0;
    };

    // Length from the first to the last point; 0 for a null shape or one without points.
    static int32_t length(const SegmentShape* shape);
    // Length of count points from start (counted from the last point when walking backward);
    // -1 for a null shape or a stretch that leaves the points.
    static int32_t lengthBetween(const SegmentShape* shape, int32_t start, int32_t count,
                                 bool forward);
    // The point at a distance from the first point (or the last, backward), on the piece where
    // the distance runs out; the far end when the shape is shorter. Null for a null shape, a
    // negative distance or fewer than two points.
    static Point* pointAtDistance(Point& out, const SegmentShape* shape, bool forward,
                                  int32_t distance);
    // The nearest piece's foot of (px, py) and the distance along the shape to it (the first
    // of equally near pieces wins). False (out zeroed) for a null shape or one without points.
    static bool distanceAlong(int32_t px, int32_t py, const SegmentShape* shape, bool forward,
                              Foot& out);
    // The same on piece `segment` (from point segment to segment + 1). A shape with one point
    // has its point as the foot; false (out zeroed) for a null shape, no points, or a piece
    // that the shape does not have.
    static bool projectOnSegment(int32_t px, int32_t py, const SegmentShape* shape, int32_t segment,
                                 bool forward, Foot& out);

    // The drawing form: walked from the start offset, backward when walkDirection is negative.
    static void setDirection(Polyline& polyline, int32_t direction);
    // Turns every point about (ox, oy) by the caller's cosine c and sine s and moves it by
    // (ox - ax, oy - ay): x := (dx c - dy s + (ox - ax) 1024 + 512) >> 9, likewise y with
    // dx s + dy c. The scale of c and s is the caller's.
    static void transform(Polyline& polyline, int32_t ox, int32_t oy, int32_t c, int32_t s,
                          int32_t ax, int32_t ay);

    std::vector<int32_t> xs, ys;  // sizes are capacities; the first pointCount entries are points
    int32_t pointCount = 0;
    int32_t walkDirection = 0;
    int32_t startOffset = 0;
};

}  // namespace kelvor
