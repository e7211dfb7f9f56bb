#pragma once
// A generated route of legs on a square grid: each leg after the first turns left or right off
// the one before at a junction where a side street goes straight on, so that every turn is a
// maneuver; the route ends at the end of its last leg. Headings are multiples of 90 degrees, so
// lengths and junction angles come out exact.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/guidance/RouteFixtures.h"

namespace kelvor::test {

struct Leg {
    int32_t turn = 0;  // at the junction that begins the leg: 90 right, -90 left (0 for the first)
    int32_t length = 1200;
    int32_t roadClass = 4;
    std::string name;  // empty: no name
    int32_t nameKind = 0;
    int32_t direction = 0;
    int32_t suffix = -1;        // road suffix code; -1 none
    bool recordedName = false;  // the route carries a spoken clip of the name
    int32_t sideClass = 4;      // road class of the side street at the junction that begins it
};

struct ManeuverRoute {
    Graph graph;
    std::vector<int32_t> routeIds;   // in driving order
    std::vector<int32_t> lengths;    // of each route segment
    std::vector<int32_t> remaining;  // at the start of each route segment
    std::vector<int32_t> junctions;  // remaining distance at each junction between legs
    std::vector<int32_t> legStarts;  // index into routeIds of each leg's first segment
};

// Segments are at most maxSegment long; side streets are ids 5000 + junction number.
inline ManeuverRoute maneuverRoute(const std::vector<Leg>& legs, int32_t maxSegment = 400) {
    ManeuverRoute out;
    RouteRecordWriter::Point at{20000, 20000};
    int32_t heading = 0;
    int32_t id = 1;
    std::vector<RouteRecordWriter::Segment> route;
    std::vector<RouteRecordWriter::Segment> sides;
    std::vector<int32_t> speeds;
    const auto unit = [](int32_t h) {
        switch (((h % 360) + 360) % 360) {
            case 0:
                return RouteRecordWriter::Point{0, 1};
            case 90:
                return RouteRecordWriter::Point{1, 0};
            case 180:
                return RouteRecordWriter::Point{0, -1};
            default:
                return RouteRecordWriter::Point{-1, 0};
        }
    };
    for (size_t l = 0; l < legs.size(); ++l) {
        const Leg& leg = legs[l];
        if (l > 0) {
            // A side street straight on, off the last segment of the leg before.
            const RouteRecordWriter::Point d = unit(heading);
            RouteRecordWriter::Segment side = segment(
                5000 + static_cast<int32_t>(l),
                {at, {at.x + 75 * d.x, at.y + 75 * d.y}, {at.x + 150 * d.x, at.y + 150 * d.y}},
                leg.sideClass);
            side.names = {name("Side Street " + std::to_string(l))};
            route.back().forward.successors.push_back({side.id, true, true});
            sides.push_back(side);
            heading = ((heading + leg.turn) % 360 + 360) % 360;
        }
        out.legStarts.push_back(static_cast<int32_t>(route.size()));
        const RouteRecordWriter::Point d = unit(heading);
        for (int32_t done = 0; done < leg.length;) {
            const int32_t length = std::min(maxSegment, leg.length - done);
            std::vector<RouteRecordWriter::Point> points{at};
            for (int32_t step = 0; step < length;) {
                const int32_t piece = std::min(100, length - step);
                step += piece;
                points.push_back({points.back().x + piece * d.x, points.back().y + piece * d.y});
            }
            at = points.back();
            RouteRecordWriter::Segment s = segment(id++, points, leg.roadClass);
            if (!leg.name.empty()) {
                RouteRecordWriter::Name n = name(leg.name, leg.nameKind, leg.direction);
                if (leg.suffix >= 0) {
                    n.hasSmall = true;
                    n.small = static_cast<int8_t>(leg.suffix);
                }
                if (leg.recordedName) {
                    n.clip = {0x49, 0x44, 0x33, static_cast<uint8_t>(l)};
                }
                s.names = {n};
            }
            if (!route.empty()) {
                route.back().forward.successors.insert(route.back().forward.successors.begin(),
                                                       {s.id, true, true});
                route.back().forward.nextIndex = 0;
            }
            route.push_back(s);
            out.lengths.push_back(length);
            // Major roads are driven at 25 m/s, the others at 10 m/s.
            speeds.push_back(leg.roadClass < 3 ? 25 : 10);
            done += length;
        }
    }
    int32_t remaining = 0;
    int32_t time = 0;
    for (size_t k = 0; k < route.size(); ++k) {
        remaining += out.lengths[k];
        time += out.lengths[k] / speeds[k];
    }
    for (size_t k = 0; k < route.size(); ++k) {
        RouteRecordWriter::Direction& d = route[k].forward;
        d.hasRemaining = true;
        d.remainingDistance = remaining;
        d.remainingTime = time;
        out.routeIds.push_back(route[k].id);
        out.remaining.push_back(remaining);
        remaining -= out.lengths[k];
        time -= out.lengths[k] / speeds[k];
    }
    for (size_t l = 1; l < out.legStarts.size(); ++l) {
        out.junctions.push_back(out.remaining[static_cast<size_t>(out.legStarts[l])]);
    }
    out.graph.endIds[0] = static_cast<int16_t>(route.back().id);
    out.graph.endOffsets[0] = out.lengths.back();
    out.graph.segments = route;
    out.graph.segments.insert(out.graph.segments.end(), sides.begin(), sides.end());
    return out;
}

// The ten maneuvers of the drive: nine turns onto streets and numbered roads, then the
// destination.
inline std::vector<Leg> tenManeuverLegs() {
    return {
        {0, 1200, 4, "Oak Street", 0, 0, -1, false},
        {90, 1200, 4, "Elm Street", 0, 0, -1, true},
        {-90, 1200, 3, "RT 9", 1, 0, -1, false},
        {90, 1200, 3, "HWY 101", 1, 1, -1, false},
        {-90, 2400, 1, "A1", 1, 0, -1, false},
        {90, 2400, 1, "95", 1, 2, 2, false},
        {-90, 1200, 4, "Maple Avenue", 0, 0, -1, false},
        {90, 1200, 4, "Pine Road", 0, 0, -1, true},
        {-90, 1200, 4, "Birch Lane", 0, 0, -1, true},
        {90, 1200, 4, "Cedar Court", 0, 0, -1, true},
    };
}

}  // namespace kelvor::test
