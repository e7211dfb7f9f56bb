#pragma once
// Carries the points of a polyline through the SegmentClipper into a stroke of the
// PolygonRasterizer: the drawing of roads, the route and arrows in both views. The polyline is
// the route engine's drawing form (guidance/Polyline: points in the view's doubled map units,
// walked backwards when its direction is negative), which knows nothing of the rasterizer, so
// the drawing lives here as two static operations that take it.
//
// Each segment is scaled and clipped; a visible piece that does not start where the stroke
// stands ends the stroke and starts a new one at the piece's start, so that a road that leaves
// the view and comes back is drawn as two lines, and consecutive shapes that meet continue one
// line. The last point of the shape is added with the closing flag.

#include <cstdint>

namespace kelvor {

class PolygonRasterizer;
class Polyline;
class SegmentClipper;

class PolylinePainter {
public:
    // A place on a polyline: the segment from walk point `piece` to the next one, and a distance
    // along it in map units. A negative piece is no mark.
    struct Mark {
        int32_t piece = -1;
        int32_t offset = 0;
    };

    // Draws the whole polyline. The outcode of the last segment; 0 for fewer than two points.
    static int32_t draw(const Polyline& shape, SegmentClipper& clipper,
                        PolygonRasterizer& rasterizer);
    // Draws from the start mark (the shape's start when it is no mark) to the end mark (the
    // shape's end when it is no mark). The outcode of the last segment drawn; 0 for fewer than
    // two points or a start mark past the shape.
    static int32_t drawBetween(const Polyline& shape, SegmentClipper& clipper,
                               PolygonRasterizer& rasterizer, Mark start, Mark end);
};

}  // namespace kelvor
