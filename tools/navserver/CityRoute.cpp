/*
 * Turns a path through the city, given as pieces of edges, into the route that the record writer
 * encodes. Building goes in steps that depend on each other: first one segment for each piece,
 * then the remaining distances and times added up from the end, then the side roads at each
 * junction, and last the marks and jam events, which are placed by those remaining distances. The
 * pieces' segments must stay at the front of the list in route order, since later steps find them
 * by the piece's index. Encoding runs the build and hands out the finished records with the
 * route's total length and time. The jam tests and delays are shared by the events and by the
 * separate sum of delays.
 */
#include "tools/navserver/CityRoute.h"

#include "foundation/PlaneGeometry.h"
#include "tools/navserver/ServerWords.h"

#include <algorithm>
#include <cstdlib>

namespace kelvor {

namespace {

constexpr int32_t kMaxStep =
    127;  // the most a record's point may move from the one before, per axis
// Also the largest value of a signed 16-bit number, which is how build stores the last segment's
// id.
constexpr int32_t kMaxSegmentId = 32767;

using Point = RouteRecordWriter::Point;

// The shape with points put in wherever a step would be too long for a record.
std::vector<Point> stepped(const std::vector<CityWorld::Point>& shape) {
    std::vector<Point> out;
    for (const CityWorld::Point& p : shape) {
        if (!out.empty()) {
            // A copy, not a reference: the push_back calls below may move the vector's storage.
            const Point from = out.back();
            // Repeated points are dropped, as they add no length.
            if (from.x == p.x && from.y == p.y) continue;
            // The longer axis decides. A move of 300 gives 300 / 127 + 1 = 3 parts, with points
            // put in at 100 and 200; a move of exactly 127 is split in two as well.
            const int32_t parts =
                std::max(std::abs(p.x - from.x), std::abs(p.y - from.y)) / kMaxStep + 1;
            for (int32_t k = 1; k < parts; ++k) {
                // Each point is worked out from the start of the move, so rounding does not add
                // up, and the product is taken in 64 bits so that it cannot overflow.
                out.push_back({static_cast<int32_t>(from.x + int64_t{p.x - from.x} * k / parts),
                               static_cast<int32_t>(from.y + int64_t{p.y - from.y} * k / parts)});
            }
        }
        out.push_back({p.x, p.y});
    }
    // A shape that shrinks to one point gets it twice, so the segment still has two ends, with
    // length 0. An empty shape stays empty.
    if (out.size() == 1) out.push_back(out.front());
    return out;
}

int32_t lengthOf(const std::vector<Point>& points) {
    int64_t total = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        total += distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
    return static_cast<int32_t>(total);
}

// The smallest shift that brings value into 16 unsigned bits.
int32_t shiftFor(int64_t value) {
    // 65535 needs no shift, 100000 needs 1 (50000) and 200000 needs 2 (50000). The shift stops at
    // 15 even if the value is still too large.
    int32_t shift = 0;
    while ((value >> shift) > 0xffff && shift < 15) ++shift;
    return shift;
}

std::vector<RouteRecordWriter::Name> namesOf(const CityWorld::Street& street) {
    std::vector<RouteRecordWriter::Name> names;
    RouteRecordWriter::Name name;
    name.text = street.name;
    names.push_back(name);
    if (!street.number.empty()) {
        // The same variable is used again for the second entry; the first was copied into the list
        // and keeps its default kind.
        name.text = street.number;
        name.kind = 1;
        names.push_back(name);
    }
    return names;
}

// The junction node where a piece ends.
int32_t endNode(const CityWorld& world, const CityWorld::Piece& piece) {
    const CityWorld::Edge& edge = world.edges()[static_cast<size_t>(piece.edge)];
    // Looks only at the direction, not at where on the edge the piece stops, so it suits pieces
    // that run on to the next one; build does not ask for the last piece's node.
    return piece.reverse ? edge.from : edge.to;
}

}  // namespace

int32_t CityRoute::build(const CityWorld& world, const std::vector<CityWorld::Piece>& pieces,
                         RouteRecordWriter::Route& out, const std::vector<CityWorld::Event>& jams,
                         int32_t timeStamp, const std::string& language) {
    // Starts from an empty route, so nothing of an earlier one remains; after a failure out may be
    // partly filled.
    out = RouteRecordWriter::Route();
    const auto count = static_cast<int32_t>(pieces.size());
    if (count == 0 || count > kMaxSegmentId) {
        return kTooLarge;
    }
    std::vector<int64_t> lengths;
    std::vector<int64_t> times;
    for (const CityWorld::Piece& piece : pieces) {
        const CityWorld::Edge& edge = world.edges()[static_cast<size_t>(piece.edge)];
        const CityWorld::Street& street = world.streets()[static_cast<size_t>(edge.street)];
        RouteRecordWriter::Segment segment;
        // Ids count from 1 in list order: piece i has id i + 1, and side roads take the ids after
        // the last piece.
        segment.id = static_cast<int32_t>(out.segments.size() + 1);
        segment.points = stepped(world.pieceShape(piece));
        segment.roadClass = street.roadClass;
        segment.roadType = street.roadType;
        segment.names = namesOf(street);
        // Measured along the points that are sent, not taken from the edge's length, so distances
        // agree with the drawn shape.
        lengths.push_back(lengthOf(segment.points));
        // Whole seconds, cut off for each piece: 1999 ms counts as 1 second, so the total can be a
        // little below the exact time.
        times.push_back(world.travelMs(edge.street, lengths.back()) / 1000);
        out.segments.push_back(std::move(segment));
    }
    int64_t remaining = 0;
    int64_t remainingTime = 0;
    // Runs backwards so that each segment's remainder includes its own length: lengths 300, 200
    // and 500 give 1000, 700 and 500.
    for (int32_t i = count - 1; i >= 0; --i) {
        remaining += lengths[static_cast<size_t>(i)];
        remainingTime += times[static_cast<size_t>(i)];
        RouteRecordWriter::Direction& forward = out.segments[static_cast<size_t>(i)].forward;
        forward.hasRemaining = true;
        forward.remainingDistance = static_cast<int32_t>(remaining);
        forward.remainingTime = static_cast<int32_t>(remainingTime);
    }
    // After the loop the sums are those of the whole route, the largest remainders, so a shift
    // that fits them fits every segment.
    out.shift1 = shiftFor(remaining);
    out.shift2 = shiftFor(remainingTime);

    // Each junction: the route's next stretch first, then every other road that meets there.
    for (int32_t i = 0; i + 1 < count; ++i) {
        const CityWorld::Piece& piece = pieces[static_cast<size_t>(i)];
        const CityWorld::Piece& next = pieces[static_cast<size_t>(i + 1)];
        const int32_t node = endNode(world, piece);
        // Kept apart until the side segments are added: adding them moves the segments.
        std::vector<RouteRecordWriter::Successor> successors{{i + 2, true, true}};
        for (size_t e = 0; e < world.edges().size(); ++e) {
            const CityWorld::Edge& edge = world.edges()[e];
            const auto id = static_cast<int32_t>(e);
            // Leaves out roads that do not touch the junction, and the two the route itself uses
            // there.
            if ((edge.from != node && edge.to != node) || id == piece.edge || id == next.edge)
                continue;
            if (out.segments.size() >= static_cast<size_t>(kMaxSegmentId)) return kTooLarge;
            // An edge that starts and ends at this junction counts as outward and is added once.
            const bool outward = edge.from == node;
            const CityWorld::Street& street = world.streets()[static_cast<size_t>(edge.street)];
            RouteRecordWriter::Segment side;
            side.id = static_cast<int32_t>(out.segments.size() + 1);
            // The shape must begin at the junction. An edge of length 120 that starts here runs
            // from 0 to 120; one that ends here is taken in reverse, from 120 to 0.
            side.points = stepped(world.pieceShape(
                {id, !outward, outward ? 0 : edge.length, outward ? edge.length : 0}));
            side.roadClass = street.roadClass;
            side.roadType = street.roadType;
            side.names = namesOf(street);
            // The last value is the edge's flag for travel away from the junction, so a one-way
            // road leading into it is listed but marked as closed to the route.
            successors.push_back({side.id, true, outward ? edge.forward : edge.backward});
            out.segments.push_back(std::move(side));
        }
        RouteRecordWriter::Direction& forward = out.segments[static_cast<size_t>(i)].forward;
        forward.successors = std::move(successors);
        // Index 0 is the route's own next segment, which was put in the list before the side
        // roads.
        forward.nextIndex = 0;
    }
    // A mark where the route passes an event of the world, at the remaining distance there;
    // the stretches come in route order, so the marks fall in distance as the reader expects.
    for (int32_t i = 0; i < count; ++i) {
        const CityWorld::Piece& piece = pieces[static_cast<size_t>(i)];
        for (size_t e = 0; e < world.events().size(); ++e) {
            const CityWorld::Event& event = world.events()[e];
            // A piece driven in reverse runs from a higher position to a lower one, so the two
            // ends are put in order before the test.
            const int32_t low = std::min(piece.fromAlong, piece.toAlong);
            const int32_t high = std::max(piece.fromAlong, piece.toAlong);
            if (event.edge != piece.edge || event.along < low || event.along > high) continue;
            RouteRecordWriter::Mark mark;
            mark.code = static_cast<uint16_t>(e + 1);
            // With 700 left at the start of a piece that runs from 200 down to 0, an event at 150
            // is 50 along it and gets 650.
            mark.distance = out.segments[static_cast<size_t>(i)].forward.remainingDistance -
                            std::abs(event.along - piece.fromAlong);
            out.marks.push_back(mark);
        }
    }
    // An event entry where the route drives through a jam; the events, like the marks, fall
    // in distance.
    for (int32_t i = 0; i < count; ++i) {
        const CityWorld::Piece& piece = pieces[static_cast<size_t>(i)];
        for (const CityWorld::Event& jam : jams) {
            if (!jamOnPiece(jam, piece)) continue;
            const int32_t street = world.edges()[static_cast<size_t>(piece.edge)].street;
            RouteRecordWriter::Event event;
            event.word1 = static_cast<int16_t>(kTrafficEventKind);
            event.text =
                ServerWords::jamOn(language, world.streets()[static_cast<size_t>(street)].name);
            event.index2 = out.segments[static_cast<size_t>(i)].forward.remainingDistance -
                           std::abs(jam.along - piece.fromAlong);
            event.index1 = event.index2;
            // The delay is that of the whole piece, wherever on it the jam lies. It fits 16 bits
            // because jamDelayMinutes stops at 0x7fff.
            event.values[0] = static_cast<int16_t>(jamDelayMinutes(world, piece));
            out.events.push_back(std::move(event));
        }
    }
    for (const RouteRecordWriter::Segment& segment : out.segments) {
        // The limit of 31 includes the route's own next segment, which leaves room for 30 side
        // roads at a junction.
        if (segment.forward.successors.size() > 31) return kTooLarge;
    }

    out.total1 = CityWorld::kOriginLongitude;
    out.total2 = CityWorld::kOriginLatitude;
    out.total3 = CityWorld::kOriginLongitude;
    out.value13 = 1;
    out.total4 = 0;
    out.timeStamp = timeStamp;
    // The route ends on its last stretch, that stretch's length from its start.
    out.endIds[0] = static_cast<int16_t>(count);
    out.endOffsets[0] = static_cast<int32_t>(lengths.back());
    out.tileLevels = kTileLevels;
    return kOk;
}

int32_t CityRoute::encode(const CityWorld& world, const std::vector<CityWorld::Piece>& pieces,
                          Records& out, const std::vector<CityWorld::Event>& jams,
                          int32_t timeStamp, const std::string& language) {
    RouteRecordWriter::Route route;
    // Each failure on the way, an empty path included, comes back as kTooLarge. The caller's
    // records are not touched until the writer has accepted the route.
    if (build(world, pieces, route, jams, timeStamp, language) != kOk) {
        return kTooLarge;
    }
    const RouteRecordWriter writer(route);
    if (writer.status() != RouteRecordWriter::kOk) {
        return kTooLarge;
    }
    out.blocks.clear();
    if (writer.dataBlocks(kSegmentsPerBlock, out.blocks) != RouteRecordWriter::kOk) {
        return kTooLarge;
    }
    out.header = writer.header();
    out.pointTable = writer.pointTable();
    // The first segment's remainder is the length of the whole route. There is always a first
    // segment here, as build refuses an empty path.
    out.lengthM = route.segments.front().forward.remainingDistance;
    out.timeS = route.segments.front().forward.remainingTime;
    return kOk;
}

bool CityRoute::jamOnPiece(const CityWorld::Event& jam, const CityWorld::Piece& piece) {
    // Both ends count, so a jam exactly where two pieces of the same edge meet lies on both.
    return jam.edge == piece.edge && jam.along >= std::min(piece.fromAlong, piece.toAlong) &&
           jam.along <= std::max(piece.fromAlong, piece.toAlong);
}

int32_t CityRoute::jamDelayMinutes(const CityWorld& world, const CityWorld::Piece& piece) {
    const int32_t street = world.edges()[static_cast<size_t>(piece.edge)].street;
    // Only the time beyond normal travel counts, hence the factor less one.
    const int64_t extraMs = world.travelMs(street, std::abs(piece.toAlong - piece.fromAlong)) *
                            (CityWorld::kJamFactor - 1);
    // Rounds up to whole minutes: 61000 ms gives 120999 / 60000 = 2. A jam costs at least 1
    // minute, even on a piece of no length.
    return static_cast<int32_t>(std::clamp<int64_t>((extraMs + 59999) / 60000, 1, 0x7fff));
}

int32_t CityRoute::delayMinutes(const CityWorld& world, const std::vector<CityWorld::Piece>& pieces,
                                const std::vector<CityWorld::Event>& jams) {
    int64_t minutes = 0;
    for (const CityWorld::Piece& piece : pieces) {
        for (const CityWorld::Event& jam : jams) {
            // Two jams on one piece add its delay twice, matching the events of build, where each
            // jam carries the piece's full delay.
            if (jamOnPiece(jam, piece)) minutes += jamDelayMinutes(world, piece);
        }
    }
    // Summed in 64 bits and capped, so a very large total does not wrap to a negative number.
    return static_cast<int32_t>(std::min<int64_t>(minutes, INT32_MAX));
}

}  // namespace kelvor
