#pragma once
// Junctions for the maneuver tests, written with the route record writer: an approach that
// arrives at one junction, the roads that leave it, and the route through one of them on to its
// end. Roads are straight runs of equal steps whose heading (whole compass degrees, 0 north,
// clockwise) is exact, so that the junction angles come out as the degrees given.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/PlaneGeometry.h"
#include "tests/guidance/RouteFixtures.h"

namespace kelvor::test {

using Point = RouteRecordWriter::Point;

inline constexpr Point kJunctionCentre{20000, 20000};

// An integer step of about 50 m whose heading is exactly `heading`.
inline Point stepToward(int32_t heading) {
    const double radians = heading * std::numbers::pi / 180.0;
    for (int32_t radius = 50; radius < 70; ++radius) {
        const auto x = static_cast<int32_t>(std::lround(radius * std::sin(radians)));
        const auto y = static_cast<int32_t>(std::lround(radius * std::cos(radians)));
        for (int32_t dx = -2; dx <= 2; ++dx) {
            for (int32_t dy = -2; dy <= 2; ++dy) {
                if (headingBetween(0, 0, x + dx, y + dy) == ((heading % 360) + 360) % 360) {
                    return {x + dx, y + dy};
                }
            }
        }
    }
    return {0, 0};
}

// A straight road of about `length` metres from `from` along `heading`, in equal steps.
inline std::vector<Point> road(Point from, int32_t heading, int32_t length) {
    const Point step = stepToward(heading);
    const double stepLength = std::hypot(step.x, step.y);
    const int32_t steps = std::max(1, static_cast<int32_t>(std::lround(length / stepLength)));
    std::vector<Point> points{from};
    for (int32_t i = 0; i < steps; ++i) {
        points.push_back({points.back().x + step.x, points.back().y + step.y});
    }
    return points;
}

inline int32_t polylineLength(const std::vector<Point>& points) {
    double sum = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        sum += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    }
    return static_cast<int32_t>(std::lround(sum));
}

struct Road {
    int32_t heading = 0;  // leaving the junction; for the approach, its direction of travel
    int32_t length = 200;
    int32_t roadClass = 4;
    int32_t roadType = 0;
    std::string name;  // empty: the road has no name
    int32_t nameKind = 0;
    bool exists = true;
    bool enterable = true;
};

struct JunctionLayout {
    Road approach;
    std::vector<Road> exits;
    int32_t routeExit = 0;     // index into exits; kBack: back along the approach
    std::vector<Road> onward;  // roads the route takes after its exit, each from the last one's end
    bool specialJunction = false;  // on the approach
    bool directionFlag = false;    // on the approach
    int32_t endOffset = 0;         // of the route's end in its last segment
    // The route's last segment carries remaining values but no next segment and is not the
    // route's end: the loaded data stops there.
    bool dataStops = false;
    static constexpr int32_t kBack = -1;
};

// Ids: the approach is 1, exit i is 2 + i, onward road j is 20 + j. The route's end is the
// first end id; the second is left 0.
inline Graph junction(const JunctionLayout& layout) {
    Graph g;
    const std::vector<Point> approachPoints =
        road({kJunctionCentre.x, kJunctionCentre.y - layout.approach.length},
             layout.approach.heading, layout.approach.length);
    // The approach ends exactly at the centre: shift it there.
    const Point end = approachPoints.back();
    RouteRecordWriter::Segment approach =
        segment(1, {}, layout.approach.roadClass, layout.approach.roadType);
    for (const Point& p : approachPoints) {
        approach.points.push_back(
            {p.x + kJunctionCentre.x - end.x, p.y + kJunctionCentre.y - end.y});
    }
    const auto named = [](RouteRecordWriter::Segment& s, const Road& r) {
        if (!r.name.empty()) {
            s.names = {name(r.name, r.nameKind)};
        }
    };
    named(approach, layout.approach);

    std::vector<RouteRecordWriter::Segment> exits;
    for (size_t i = 0; i < layout.exits.size(); ++i) {
        const Road& r = layout.exits[i];
        RouteRecordWriter::Segment s =
            segment(2 + static_cast<int32_t>(i), road(kJunctionCentre, r.heading, r.length),
                    r.roadClass, r.roadType);
        named(s, r);
        approach.forward.successors.push_back({s.id, r.exists, r.enterable});
        exits.push_back(s);
    }
    std::vector<RouteRecordWriter::Segment> onward;
    Point from = kJunctionCentre;
    if (layout.routeExit >= 0) {
        from = exits[static_cast<size_t>(layout.routeExit)].points.back();
        approach.forward.nextIndex = layout.routeExit;
    } else {
        from = approach.points.front();
        approach.forward.successors.push_back({-1, true, true});
        approach.forward.nextIndex = static_cast<int32_t>(approach.forward.successors.size()) - 1;
    }
    for (size_t j = 0; j < layout.onward.size(); ++j) {
        const Road& r = layout.onward[j];
        RouteRecordWriter::Segment s = segment(
            20 + static_cast<int32_t>(j), road(from, r.heading, r.length), r.roadClass, r.roadType);
        named(s, r);
        from = s.points.back();
        onward.push_back(s);
    }

    // The route, in order, as (segment, direction) with the length of each.
    std::vector<RouteRecordWriter::Direction*> route{&approach.forward};
    std::vector<int32_t> lengths{polylineLength(approach.points)};
    std::vector<int32_t> ids{1};
    if (layout.routeExit >= 0) {
        RouteRecordWriter::Segment& e = exits[static_cast<size_t>(layout.routeExit)];
        route.push_back(&e.forward);
        lengths.push_back(polylineLength(e.points));
        ids.push_back(e.id);
    } else {
        route.push_back(&approach.reverse);
        lengths.push_back(polylineLength(approach.points));
        ids.push_back(-1);
    }
    for (RouteRecordWriter::Segment& s : onward) {
        route.push_back(&s.forward);
        lengths.push_back(polylineLength(s.points));
        ids.push_back(s.id);
    }
    int32_t remaining = 0;
    for (int32_t length : lengths) {
        remaining += length;
    }
    for (size_t k = 0; k < route.size(); ++k) {
        RouteRecordWriter::Direction& d = *route[k];
        if (k + 1 < route.size() && k > 0) {
            d.successors.push_back({ids[k + 1], true, true});
            d.nextIndex = static_cast<int32_t>(d.successors.size()) - 1;
        }
        d.hasRemaining = true;
        d.remainingDistance = remaining;
        d.remainingTime = remaining / 10;
        remaining -= lengths[k];
    }
    approach.forward.flagC = layout.specialJunction;
    approach.forward.flagD = layout.directionFlag;

    if (!layout.dataStops) {
        g.endIds[0] = static_cast<int16_t>(ids.back());
        g.endOffsets[0] = layout.endOffset;
    }
    g.segments.push_back(approach);
    for (RouteRecordWriter::Segment& s : exits) {
        g.segments.push_back(s);
    }
    for (RouteRecordWriter::Segment& s : onward) {
        g.segments.push_back(s);
    }
    return g;
}

struct RoundaboutLayout {
    std::vector<int32_t>
        arms;  // compass bearings of the exit arms from the centre, driven in this order
    int32_t exitIndex = 0;  // the arm the route leaves by; arms.size(): back out along the entry
    int32_t radius = 40;
    int32_t armLength = 150;
    int32_t entryClass = 4;
    int32_t exitClass = 4;
};

// A ring (road type 4) entered from the south, heading north, with the exit arms at the given
// bearings; driven anticlockwise. Ids: the entry arm is 1, ring segment k (from the node of arm
// k - 1, the entry node for k = 0) is 100 + k, exit arm k is 10 + k; leaving back along the entry
// arm is -1.
inline Graph roundaboutJunction(const RoundaboutLayout& layout) {
    const auto nodeAt = [&](int32_t bearing) {
        const double radians = bearing * std::numbers::pi / 180.0;
        return Point{kJunctionCentre.x +
                         static_cast<int32_t>(std::lround(layout.radius * std::sin(radians))),
                     kJunctionCentre.y +
                         static_cast<int32_t>(std::lround(layout.radius * std::cos(radians)))};
    };
    // Bearings of the ring's nodes in driving order, the entry node first.
    std::vector<int32_t> nodes{180};
    nodes.insert(nodes.end(), layout.arms.begin(), layout.arms.end());
    const auto ringCount = static_cast<int32_t>(nodes.size());

    Graph g;
    RouteRecordWriter::Segment entry =
        segment(1, road({nodeAt(180).x, nodeAt(180).y - layout.armLength}, 0, layout.armLength),
                layout.entryClass);
    const Point entryEnd = entry.points.back();
    for (Point& p : entry.points) {
        p = {p.x + nodeAt(180).x - entryEnd.x, p.y + nodeAt(180).y - entryEnd.y};
    }
    entry.names = {name("Entry Road")};

    std::vector<RouteRecordWriter::Segment> ring;
    for (int32_t k = 0; k < ringCount; ++k) {
        const int32_t from = nodes[static_cast<size_t>(k)];
        int32_t to = nodes[static_cast<size_t>((k + 1) % ringCount)];
        if (to >= from) {
            to -= 360;  // anticlockwise: the bearing falls
        }
        std::vector<Point> arc;
        for (int32_t b = from; b > to; b -= 15) {
            arc.push_back(nodeAt(b));
        }
        arc.push_back(nodeAt(to));
        RouteRecordWriter::Segment s = segment(100 + k, arc, 4, 4);
        s.names = {name("Ring")};
        ring.push_back(s);
    }
    std::vector<RouteRecordWriter::Segment> arms;
    for (size_t k = 0; k < layout.arms.size(); ++k) {
        RouteRecordWriter::Segment s = segment(
            10 + static_cast<int32_t>(k),
            road(nodeAt(layout.arms[k]), layout.arms[k], layout.armLength), layout.exitClass);
        s.names = {name("Arm " + std::to_string(k))};
        arms.push_back(s);
    }
    // Connections: the entry to the ring out of its node (and, closed, the ring into it); each
    // ring segment to the next one and the arm at its end node.
    entry.forward.successors = {{100, true, true}, {-(100 + ringCount - 1), true, false}};
    entry.forward.nextIndex = 0;
    for (int32_t k = 0; k < ringCount; ++k) {
        RouteRecordWriter::Segment& s = ring[static_cast<size_t>(k)];
        const int32_t arm = k + 1 < ringCount ? 10 + k : -1;
        s.forward.successors = {{100 + (k + 1) % ringCount, true, true}, {arm, true, true}};
    }

    // The route: entry, ring segments up to the exit's node, the exit.
    std::vector<RouteRecordWriter::Direction*> route{&entry.forward};
    std::vector<int32_t> lengths{polylineLength(entry.points)};
    for (int32_t k = 0; k <= layout.exitIndex; ++k) {
        RouteRecordWriter::Segment& s = ring[static_cast<size_t>(k)];
        s.forward.nextIndex = k == layout.exitIndex ? 1 : 0;
        route.push_back(&s.forward);
        lengths.push_back(polylineLength(s.points));
    }
    const bool back = layout.exitIndex == static_cast<int32_t>(layout.arms.size());
    route.push_back(back ? &entry.reverse : &arms[static_cast<size_t>(layout.exitIndex)].forward);
    lengths.push_back(layout.armLength);
    int32_t remaining = 0;
    for (int32_t length : lengths) {
        remaining += length;
    }
    for (size_t k = 0; k < route.size(); ++k) {
        route[k]->hasRemaining = true;
        route[k]->remainingDistance = remaining;
        route[k]->remainingTime = remaining / 10;
        remaining -= lengths[k];
    }
    g.endIds[0] = static_cast<int16_t>(back ? -1 : 10 + layout.exitIndex);
    g.segments.push_back(entry);
    for (RouteRecordWriter::Segment& s : ring) {
        g.segments.push_back(s);
    }
    for (RouteRecordWriter::Segment& s : arms) {
        g.segments.push_back(s);
    }
    return g;
}

}  // namespace kelvor::test
