/*
 * Turns positions or metre points into a route the record writer can encode. Fixes are first
 * reduced to positions, whose south-west corner fixes the origin; they are then projected to
 * metres, cut by TrackCutter and handed to alongPiece as one piece covering the whole track. A
 * caller with a long track can call alongPiece itself, with Piece telling where its points lie.
 * Errors come back as negative codes, and out is replaced only once alongPiece has accepted its
 * points.
 */
#include "tools/replay/TrackRoute.h"

#include "foundation/GeoProjection.h"
#include "foundation/PlaneGeometry.h"
#include "tools/replay/CaptureReader.h"
#include "tools/replay/TrackCutter.h"

#include <algorithm>

namespace kelvor {

namespace {

// The smallest shift that brings value into 16 unsigned bits.
int32_t shiftFor(int64_t value) {
    // 65535 needs no shift, while 100000 needs 1, as 100000 >> 1 is 50000. The shift stops at 15
    // even when the value is still too large.
    int32_t shift = 0;
    while ((value >> shift) > 0xffff && shift < 15) {
        ++shift;
    }
    return shift;
}

}  // namespace

int64_t TrackRoute::segmentOfPoint(int64_t point, int64_t trackSegments) {
    // With 8 points per segment and shared ends, points 0 to 7 give segment 0 and point 8 gives
    // segment 1. The clamps keep point 0 and an empty track at segment 0.
    const int64_t segment = std::max<int64_t>(point - 1, 0) / (kPointsPerSegment - 1);
    return std::min(segment, std::max<int64_t>(trackSegments - 1, 0));
}

void TrackRoute::originFor(int32_t minLatitude, int32_t minLongitude, int32_t& latitude,
                           int32_t& longitude) {
    // The margin stops at the south pole and at 180 degrees west, so the origin stays a real
    // coordinate.
    latitude = std::max(minLatitude - kMarginMicrodegrees, -90000000);
    longitude = std::max(minLongitude - kMarginMicrodegrees, -180000000);
}

int32_t TrackRoute::alongPoints(std::span<const Point> points, int32_t originLatitude,
                                int32_t originLongitude, RouteRecordWriter::Route& out) {
    std::vector<Point> track;
    track.reserve(points.size());
    TrackCutter cutter;
    for (const Point& p : points) {
        // One point out of range refuses the whole track.
        if (!cutter.add(p, &track)) {
            return kTooLong;
        }
    }
    if (track.size() < 2) {
        return kTooFewPoints;
    }
    Piece whole;
    whole.trackSegments = segmentsOf(static_cast<int64_t>(track.size()));
    if (whole.trackSegments > kMaxSegments) {
        return kTooLong;
    }
    for (size_t i = 1; i < track.size(); ++i) {
        // Summed step by step with the same distance call as in alongPiece, so the segment lengths
        // add up to exactly this total.
        whole.trackLength += distance(track[i - 1].x, track[i - 1].y, track[i].x, track[i].y);
    }
    whole.remaining = whole.trackLength;
    return alongPiece(track, whole, originLatitude, originLongitude, out);
}

int32_t TrackRoute::alongPiece(std::span<const Point> track, const Piece& piece,
                               int32_t originLatitude, int32_t originLongitude,
                               RouteRecordWriter::Route& out) {
    if (track.size() < 2) {
        return kTooFewPoints;
    }
    // Segments share their end points: each holds up to kPointsPerSegment points.
    const auto perSegment = static_cast<size_t>(kPointsPerSegment - 1);
    // Each further segment adds 7 new points: 8 points make 1 segment, 9 make 2 and 16 make 3. The
    // size check above keeps the unsigned subtraction from wrapping.
    const size_t segmentCount = (track.size() - 2) / perSegment + 1;
    if (segmentCount > static_cast<size_t>(kMaxSegments)) {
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
    for (size_t s = 0; s < segmentCount; ++s) {
        RouteRecordWriter::Segment segment;
        segment.id = static_cast<int32_t>(s + 1);
        segment.roadClass = 4;
        // With 16 points the segments cover points 0 to 7, 7 to 14 and 14 to 15; the last one may
        // be short but has at least two points.
        const size_t first = s * perSegment;
        const size_t last = std::min(first + perSegment, track.size() - 1);
        int64_t length = 0;
        segment.points.reserve(last - first + 1);
        for (size_t i = first; i <= last; ++i) {
            segment.points.push_back(track[i]);
            if (i > first) {
                length += distance(track[i - 1].x, track[i - 1].y, track[i].x, track[i].y);
            }
        }
        lengths.push_back(length);
        out.segments.push_back(std::move(segment));
    }
    // Taken from the whole track, not from what remains, so that all pieces of one track get the
    // same shifts. A track of 700000 m gives 4 for distance and, with 70000 s, 1 for time.
    out.shift1 = shiftFor(piece.trackLength);
    out.shift2 = shiftFor(piece.trackLength / kNominalSpeedMs);
    int64_t remaining = piece.remaining;
    for (size_t s = 0; s < segmentCount; ++s) {
        RouteRecordWriter::Segment& segment = out.segments[s];
        const int32_t id = segment.id;
        RouteRecordWriter::Direction& forward = segment.forward;
        // The piece's last segment leads on to the next piece, unless it ends the track.
        if (piece.firstSegment + static_cast<int64_t>(s) + 1 < piece.trackSegments) {
            forward.successors.push_back({id + 1, true, true});
            // The single successor just added sits at index 0.
            forward.nextIndex = 0;
        }
        forward.hasRemaining = true;
        // The distance counts from the segment's start, so its own length is subtracted only
        // afterwards. Lengths of 700, 700 and 100 give 1500, 800 and 100 m, and 150, 80 and 10 s.
        forward.remainingDistance = static_cast<int32_t>(remaining);
        forward.remainingTime = static_cast<int32_t>(remaining / kNominalSpeedMs);
        if (s > 0) {
            // A negative id means the segment driven backwards: segment 3 leads back to -2. The
            // piece's first segment has no way back, even when an earlier piece precedes it.
            segment.reverse.successors.push_back({-(id - 1), true, true});
        }
        remaining -= lengths[s];
    }
    // The route starts on the piece's first segment at its start. It ends on the track's last
    // segment at its end, when the piece holds it; it has no second end.
    out.value13 = 1;
    out.total4 = 0;
    // A piece that starts at segment 10 with 5 segments ends on 14, so it closes a track of 15
    // segments but not a longer one.
    const int64_t lastOnTrack = piece.firstSegment + static_cast<int64_t>(segmentCount) - 1;
    if (lastOnTrack + 1 >= piece.trackSegments) {
        // The cast loses nothing, as ids stop at kMaxSegments. The offset is the full length of
        // the last segment, which puts the end at its far point.
        out.endIds[0] = static_cast<int16_t>(out.segments.back().id);
        out.endOffsets[0] = static_cast<int32_t>(lengths.back());
    }
    out.endIds[1] = 0;
    return kOk;
}

// Shared by alongFixes and alongCapture, so both choose the same fixes for a drive.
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
    // The origin depends on the smallest latitude and longitude of all positions, so they are
    // collected first and projected in a second pass.
    int32_t minLatitude = INT32_MAX;
    int32_t minLongitude = INT32_MAX;
    for (const Position& p : positions) {
        minLatitude = std::min(minLatitude, p.latitude);
        minLongitude = std::min(minLongitude, p.longitude);
    }
    // Still at its start value only when there were no positions; points is then left as the
    // caller passed it.
    if (minLatitude == INT32_MAX) {
        return kNoOrigin;
    }
    int32_t originLatitude = 0;
    int32_t originLongitude = 0;
    originFor(minLatitude, minLongitude, originLatitude, originLongitude);
    GeoProjection projection;
    projection.setOrigin(originLatitude, originLongitude, originLongitude);
    points.clear();
    points.reserve(positions.size());
    for (const Position& p : positions) {
        // A position that cannot be projected is left out, so points may hold fewer entries than
        // there were valid fixes.
        if (projection.toMetres(p.latitude, p.longitude)) {
            points.push_back({projection.first(), projection.second()});
        }
    }
    // A long capture's positions are not needed past here.
    positions = std::vector<Position>();
    // points keeps the uncut track with its repeats; the cutting happens on a separate copy.
    return alongPoints(points, originLatitude, originLongitude, out);
}

}  // namespace kelvor
