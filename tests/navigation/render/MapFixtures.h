#pragma once
// The map view's fixtures, header-only because the renderer benchmark builds them too:
//   - a small city: a route of four legs with three turns (Oak Street north, Elm Street east,
//     Main Road north, Pine Road east), a side street at each junction, and named streets of
//     every road class 1..6 beside the first leg, none of them touching the route, and a few
//     points of interest;
//   - a generated route of about 50 km with a side street at every turn.
// Both carry a tile quadtree (the map view's area queries) and start at segment 1.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/guidance/ManeuverRoute.h"

namespace kelvor::test {

// A street of the city that is not part of the route: a straight line from a to b.
struct CityStreet {
    int32_t id = 0;
    int32_t roadClass = 0;
    RouteRecordWriter::Point a;
    RouteRecordWriter::Point b;
    std::string name;
};

// The first leg runs north along x = 20000 from y = 20000 to 20800.
inline std::vector<CityStreet> cityStreets() {
    return {
        {6001, 1, {19880, 20000}, {19880, 20900}, "Ring Road"},
        {6002, 2, {20120, 20000}, {20120, 20900}, "North Avenue"},
        {6003, 3, {19700, 20550}, {19850, 20550}, "Mill Road"},
        {6004, 4, {20150, 20450}, {20350, 20450}, "Cross Street"},
        {6005, 5, {20150, 20250}, {20350, 20250}, "Lane Five"},
        {6006, 6, {19700, 20350}, {19850, 20350}, "Field Track"},
    };
}

// The points of a straight line in steps of at most 100 units (a shape's steps are bytes).
inline std::vector<RouteRecordWriter::Point> straightPoints(RouteRecordWriter::Point a,
                                                            RouteRecordWriter::Point b) {
    const int32_t dx = b.x - a.x;
    const int32_t dy = b.y - a.y;
    const int32_t longest = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    const int32_t steps = std::max((longest + 99) / 100, 1);
    std::vector<RouteRecordWriter::Point> points;
    for (int32_t i = 0; i <= steps; ++i) {
        points.push_back({a.x + dx * i / steps, a.y + dy * i / steps});
    }
    return points;
}

// Points of interest of the city: two beside the first leg, one ahead beyond Elm Street and
// one east of the picture.
inline std::vector<RouteRecordWriter::Point> cityPoints() {
    return {{20060, 20500}, {19940, 20650}, {20040, 20950}, {20900, 20300}};
}

inline void withMapTiles(Graph& g, int32_t levels) {
    g.tileLevels = levels;
    g.idsPerTile = 4;
    g.value13 = 1;
}

inline ManeuverRoute cityRoute() {
    ManeuverRoute r = maneuverRoute({
        {0, 800, 4, "Oak Street", 0, 0, -1, false, 4},
        {90, 600, 3, "Elm Street", 0, 0, -1, false, 5},
        {-90, 600, 2, "Main Road", 1, 0, -1, false, 6},
        {90, 600, 4, "Pine Road", 0, 0, -1, false, 1},
    });
    for (const CityStreet& street : cityStreets()) {
        RouteRecordWriter::Segment s =
            segment(street.id, straightPoints(street.a, street.b), street.roadClass);
        s.names = {name(street.name)};
        r.graph.segments.push_back(s);
    }
    r.graph.tilePoints = cityPoints();
    withMapTiles(r.graph, 6);
    return r;
}

// About 50 km of legs of 800 to 2400 m, turning right and left by turns, on roads of classes
// 1 to 4, with side streets of classes 1 to 6.
inline ManeuverRoute longRoute() {
    const char* names[] = {"Oak Street", "RT 9", "A1", "HWY 101", "Elm Street", "95"};
    const int32_t classes[] = {4, 3, 1, 3, 4, 2};
    std::vector<Leg> legs;
    int32_t total = 0;
    for (int32_t i = 0; total < 50000; ++i) {
        Leg leg;
        leg.turn = i == 0 ? 0 : (i % 2 == 1 ? 90 : -90);
        leg.length = 800 + (i % 5) * 400;
        leg.roadClass = classes[i % 6];
        leg.name = names[i % 6];
        leg.sideClass = 1 + i % 6;
        legs.push_back(leg);
        total += leg.length;
    }
    ManeuverRoute r = maneuverRoute(legs);
    withMapTiles(r.graph, 10);
    return r;
}

}  // namespace kelvor::test
