/*
 * Feeds a polyline, or the part of it between two marks, segment by segment through the clipper
 * into the rasterizer's stroke. The clipper holds the current segment: setPoint moves it on,
 * pointAtDistance shortens it at a mark, clipSegment cuts it to the view. The last stroke is left
 * open on return, so the caller ends it with endPath.
 */
#include "navigation/render/PolylinePainter.h"

#include <algorithm>
#include <cstddef>

#include "guidance/Polyline.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/SegmentClipper.h"

namespace kelvor {

int32_t PolylinePainter::draw(const Polyline& shape, SegmentClipper& clipper,
                              PolygonRasterizer& rasterizer) {
    return drawBetween(shape, clipper, rasterizer, Mark{}, Mark{});
}

int32_t PolylinePainter::drawBetween(const Polyline& shape, SegmentClipper& clipper,
                                     PolygonRasterizer& rasterizer, Mark start, Mark end) {
    // The count is cut to the shorter coordinate array, so no index below can pass either end; a
    // negative count gives 0.
    const auto n = static_cast<int32_t>(std::min(
        {static_cast<size_t>(std::max(shape.pointCount, 0)), shape.xs.size(), shape.ys.size()}));
    if (n < 2) {
        return 0;
    }
    const bool backwards = shape.walkDirection < 0;
    const auto pointAt = [&](int32_t k, bool continuing) {
        // k counts in walk order: with n = 5 walked backwards, k = 0 reads point 4 and k = 4 reads
        // point 0.
        const auto i = static_cast<size_t>(backwards ? n - 1 - k : k);
        clipper.setPoint(shape.xs[i], shape.ys[i], continuing);
    };
    const bool hasStart = start.piece >= 0;
    const bool hasEnd = end.piece >= 0;
    const int32_t first = hasStart ? start.piece : 0;
    // n points make segments 0 .. n - 2: with 5 points a start piece of 4 has no segment to begin.
    if (first > n - 2) {
        return 0;
    }
    const int32_t last = hasEnd ? std::clamp(end.piece, first, n - 2) : n - 2;
    if (hasEnd && end.piece < first) {
        // An end before the start: nothing lies between them.
        return 0;
    }
    pointAt(first, false);
    int32_t code = 0;
    for (int32_t k = first; k <= last; ++k) {
        pointAt(k + 1, true);
        code = clipper.outcode();
        if (hasStart && k == start.piece) {
            (void)clipper.pointAtDistance(start.offset, 0, true);
        }
        if (hasEnd && k == end.piece) {
            // An end mark before the start mark on the same segment ends the line at the start.
            const int32_t offset =
                hasStart && k == start.piece ? std::max(end.offset, start.offset) : end.offset;
            (void)clipper.pointAtDistance(offset, 0, false);
        }
        // A hidden segment leaves the stroke where it stood, so the next visible piece begins at a
        // new point and starts a new line.
        if (clipper.clipSegment() != 0) {
            continue;
        }
        const SegmentClipper::Point from = clipper.clippedStart();
        const SegmentClipper::Point to = clipper.clippedEnd();
        if (rasterizer.isNewPoint(from.x, from.y)) {
            rasterizer.endPath();
            (void)rasterizer.addPoint(from.x, from.y, false);
        }
        (void)rasterizer.addPoint(to.x, to.y, k == last);
    }
    return code;
}

}  // namespace kelvor
