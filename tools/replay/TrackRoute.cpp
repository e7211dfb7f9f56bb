#include "tools/replay/TrackRoute.h"

#include "foundation/GeoProjection.h"
#include "foundation/PlaneGeometry.h"
#include "tools/replay/CaptureReader.h"

#include <algorithm>
#include <cstdlib>

namespace kelvor {

namespace {

// The largest step between two points of a segment record, per axis.
constexpr int32_t kMaxStep = 127;
constexpr int32_t kMaxCoordinate = 0xffffff;
constexpr int32_t kMaxSegmentId = 32767;

// The smallest shift that brings value into 16 unsigned bits.
int32_t shiftFor(int64_t value) {
    int32_t shift = 0;
    while ((value >> shift) > 0xffff && shift < 15) {
        ++shift;
    }
    return shift;
}

}  // namespace

int32_t TrackRoute::alongPoints(std::span<const Point> points, int32_t originLatitude,
                                int32_t originLongitude, RouteRecordWriter::Route& out) {
    // The track with repeats dropped and long pieces cut into record steps.
    std::vector<Point> track;
    track.reserve(points.size());
    for (const Point& p : points) {
        if (p.x < 0 || p.y < 0 || p.x > kMaxCoordinate || p.y > kMaxCoordinate) {
            return kTooLong;
        }
        if (!track.empty() && track.back().x == p.x && track.back().y == p.y) {
            continue;
        }
        if (!track.empty()) {
            const Point from = track.back();
            const int32_t parts =
                std::max(std::abs(p.x - from.x), std::abs(p.y - from.y)) / kMaxStep + 1;
            for (int32_t k = 1; k < parts; ++k) {
                track.push_back({static_cast<int32_t>(from.x + int64_t{p.x - from.x} * k / parts),
                                 static_cast<int32_t>(from.y + int64_t{p.y - from.y} * k / parts)});
            }
        }
        track.push_back(p);
    }
    if (track.size() < 2) {
        return kTooFewPoints;
    }
    // Segments share their end points: each holds up to kPointsPerSegment points.
    const auto perSegment = static_cast<size_t>(kPointsPerSegment - 1);
    const size_t segmentCount = (track.size() - 2) / perSegment + 1;
    if (segmentCount > static_cast<size_t>(kMaxSegmentId)) {
        return kTooLong;
    }
    out = RouteRecordWriter::Route();
    out.total1 = originLongitude;
    out.total2 = originLatitude;
    out.total3 = originLongitude;
    out.tileLevels = kTileLevels;
    out.segments.reserve(segmentCount);
    std::vector<int64_t> lengths;
    lengths.reserve(segmentCount);
    int64_t total = 0;
    for (size_t s = 0; s < segmentCount; ++s) {
        RouteRecordWriter::Segment segment;
        segment.id = static_cast<int32_t>(s + 1);
        segment.roadClass = 4;
        const size_t first = s * perSegment;
        const size_t last = std::min(first + perSegment, track.size() - 1);
        int64_t length = 0;
        for (size_t i = first; i <= last; ++i) {
            segment.points.push_back(track[i]);
            if (i > first) {
                length += distance(track[i - 1].x, track[i - 1].y, track[i].x, track[i].y);
            }
        }
        lengths.push_back(length);
        total += length;
        out.segments.push_back(std::move(segment));
    }
    out.shift1 = shiftFor(total);
    out.shift2 = shiftFor(total / kNominalSpeedMs);
    int64_t remaining = total;
    for (size_t s = 0; s < segmentCount; ++s) {
        RouteRecordWriter::Segment& segment = out.segments[s];
        const int32_t id = segment.id;
        RouteRecordWriter::Direction& forward = segment.forward;
        if (s + 1 < segmentCount) {
            forward.successors.push_back({id + 1, true, true});
            forward.nextIndex = 0;
        }
        forward.hasRemaining = true;
        forward.remainingDistance = static_cast<int32_t>(remaining);
        forward.remainingTime = static_cast<int32_t>(remaining / kNominalSpeedMs);
        if (s > 0) {
            segment.reverse.successors.push_back({-(id - 1), true, true});
        }
        remaining -= lengths[s];
    }
    // The route starts on the first segment at its start and ends on the last at its end; it
    // has no second end.
    out.value13 = 1;
    out.total4 = 0;
    out.endIds[0] = static_cast<int16_t>(segmentCount);
    out.endIds[1] = 0;
    out.endOffsets[0] = static_cast<int32_t>(lengths.back());
    return kOk;
}

bool TrackRoute::hasPosition(const GpsFix& fix) {
    return fix.status == GpsFix::kStatusValid && fix.latitude != GpsFix::kNoCoordinate &&
           fix.longitude != GpsFix::kNoCoordinate;
}

int32_t TrackRoute::alongFixes(std::span<const GpsFix> fixes, RouteRecordWriter::Route& out,
                               std::vector<Point>& points) {
    std::vector<Position> positions;
    for (const GpsFix& fix : fixes) {
        if (hasPosition(fix)) {
            positions.push_back({fix.latitude, fix.longitude});
        }
    }
    return alongPositions(std::move(positions), out, points);
}

int32_t TrackRoute::alongCapture(CaptureReader& capture, RouteRecordWriter::Route& out,
                                 std::vector<Point>& points) {
    std::vector<Position> positions;
    GpsFix fix;
    while (capture.next(fix)) {
        if (hasPosition(fix)) {
            positions.push_back({fix.latitude, fix.longitude});
        }
    }
    return alongPositions(std::move(positions), out, points);
}

int32_t TrackRoute::alongPositions(std::vector<Position> positions, RouteRecordWriter::Route& out,
                                   std::vector<Point>& points) {
    int32_t minLatitude = INT32_MAX;
    int32_t minLongitude = INT32_MAX;
    for (const Position& p : positions) {
        minLatitude = std::min(minLatitude, p.latitude);
        minLongitude = std::min(minLongitude, p.longitude);
    }
    if (minLatitude == INT32_MAX) {
        return kNoOrigin;
    }
    const int32_t originLatitude = std::max(minLatitude - kMarginMicrodegrees, -90000000);
    const int32_t originLongitude = std::max(minLongitude - kMarginMicrodegrees, -180000000);
    GeoProjection projection;
    projection.setOrigin(originLatitude, originLongitude, originLongitude);
    points.clear();
    points.reserve(positions.size());
    for (const Position& p : positions) {
        if (projection.toMetres(p.latitude, p.longitude)) {
            points.push_back({projection.first(), projection.second()});
        }
    }
    // A long capture's positions are not needed past here.
    positions = std::vector<Position>();
    return alongPoints(points, originLatitude, originLongitude, out);
}

}  // namespace kelvor
