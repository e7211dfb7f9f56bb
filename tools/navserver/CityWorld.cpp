/*
 * Lays out an invented town from a seed as a graph of nodes, edges and streets, then looks up
 * addresses, positions and routes in it. The constructor appends everything in a fixed order,
 * because ids are indexes into those lists and later steps count on them, and numbers the houses
 * last. The lookups after it are const and read the finished graph. They share one way to name a
 * position, an edge plus the metres along it from its from end: findHouse, findMiddle and
 * findNearest produce such places, findRoute joins two of them into pieces, and pieceShape turns a
 * piece back into points.
 */
#include "tools/navserver/CityWorld.h"

#include "foundation/GeoProjection.h"
#include "foundation/PlaneGeometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <utility>

namespace kelvor {

namespace {

// Seven stretches of 250 m separate eight streets, so the grid spans 1750 m each way, from 3000 to
// 4750. The ramp loop in the constructor runs one index over rows and columns alike, so kRows and
// kColumns have to stay equal.
constexpr int32_t kRows = 8;       // east-west streets
constexpr int32_t kColumns = 8;    // north-south streets
constexpr int32_t kSpacing = 250;  // metres between junctions
constexpr int32_t kGridX = 3000;   // south-west junction
constexpr int32_t kGridY = 3000;
// Puts the ring's sides at 2600 and 5150 on both axes.
constexpr int32_t kRingMargin = 400;  // ring road beyond the outer streets
// Also shortens the four stretches that end at the roundabout, from 250 m to 210 m.
constexpr int32_t kRoundaboutRadius = 40;
// Has to be even, since findHouse and findNearest split a block into kHousesPerBlock / 2 opposite
// pairs: ten pairs, 25 m apart on a 250 m block.
constexpr int32_t kHousesPerBlock = 20;  // odd numbers on one side, even on the other
// The nearest road must lie this close to a position for the position to count as on it.
constexpr int64_t kNearestLimit = 1000;

// Longer than the eight names a town needs, so the seed changes which names appear as well as
// their order. The list must not get shorter than kRows, as the constructor indexes the shuffled
// copy by row.
const char* const kRowNames[] = {"Elm",    "Oak",   "Maple",  "Birch",  "Cedar", "Willow",
                                 "Ash",    "Pine",  "Alder",  "Poplar", "Rowan", "Hazel",
                                 "Laurel", "Holly", "Spruce", "Linden"};
const char* const kColumnNames[] = {"Mill",    "Church", "Market", "Bridge", "Station", "Garden",
                                    "Harbour", "Castle", "Meadow", "River",  "Forest",  "Quarry",
                                    "Orchard", "Hill",   "School", "Well"};
const char* const kCityNames[] = {"Kelby", "Norwick", "Ashford Vale", "Tarnmouth"};
// The second half of each district's postcode, districts counted south-west, south-east,
// north-west, north-east.
const char* const kPostcodeSectors[] = {"1AB", "2DE", "3HJ", "4NP"};
// The lane leaves the grid eastwards from this row's last junction.
constexpr int32_t kLaneRow = 4;
constexpr int32_t kLaneLength = 200;  // short of the ring road, which it does not reach

// Which grid lines are avenues, and which town streets run one way.
bool isAvenue(int32_t line) { return line == 2 || line == 5; }
// +1: one way in the direction of growing coordinates; -1: against it; 0: both ways.
int32_t rowOneWay(int32_t row) { return row == 1 ? 1 : (row == 6 ? -1 : 0); }
// Forward on a column's edge means northwards, on a row's edge eastwards. Row 1 therefore runs
// east, row 6 west and column 3 north.
int32_t columnOneWay(int32_t column) { return column == 3 ? 1 : 0; }

// Sums the same rounded distances that pointAlong and findNearest add up while walking a shape, so
// an edge's length agrees with the position of its last point. A shape of fewer than two points
// gives 0.
int32_t shapeLength(const std::vector<CityWorld::Point>& shape) {
    int64_t total = 0;
    for (size_t i = 1; i < shape.size(); ++i) {
        // The sum is kept in 64 bits and capped on return, so a very long shape cannot wrap round
        // to a negative length.
        total += distance(shape[i - 1].x, shape[i - 1].y, shape[i].x, shape[i].y);
    }
    return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

// The seeded order of a name list.
template <size_t N>
std::vector<std::string> shuffled(const char* const (&names)[N], std::mt19937& random) {
    // A Fisher-Yates shuffle drawn straight from the generator. The sequence of std::mt19937 is
    // fixed by the standard while the library's distributions and std::shuffle are not, so one
    // seed gives one order with any standard library.
    std::vector<std::string> out(names, names + N);
    for (size_t i = N - 1; i > 0; --i) {
        std::swap(out[i], out[random() % (i + 1)]);
    }
    return out;
}

// Compares without regard to case. The casts matter: std::tolower is undefined for a negative
// char, which a byte of a non-ASCII name can be.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The order of the draws (row names, column names, town name) and of the laying is part of the
// result: a draw or street put in between changes the town a seed gives. Rows take street ids 0 to
// 7 and columns 8 to 15, which the ramps and namesake_ rely on.
CityWorld::CityWorld(uint32_t seed, std::string regionCode)
    : regionCode_(std::move(regionCode)), seed_(seed) {
    std::mt19937 random(seed);
    const std::vector<std::string> rowNames = shuffled(kRowNames, random);
    const std::vector<std::string> columnNames = shuffled(kColumnNames, random);
    cityName_ = kCityNames[random() % std::size(kCityNames)];

    // The grid's junctions; the middle one gives way to a roundabout.
    int32_t grid[kRows][kColumns];
    for (int32_t r = 0; r < kRows; ++r) {
        for (int32_t c = 0; c < kColumns; ++c) {
            grid[r][c] = addNode(kGridX + c * kSpacing, kGridY + r * kSpacing);
        }
    }
    constexpr int32_t kMiddle = 4;
    // The middle junction's node stays in the list but no edge is tied to it, because endAt sends
    // the streets there to the four nodes below. It serves as the centre that the roundabout and
    // the postcode districts are measured from.
    const Point centre = nodes_[static_cast<size_t>(grid[kMiddle][kMiddle])];
    centre_ = centre;
    const int32_t ringEast = addNode(centre.x + kRoundaboutRadius, centre.y);
    const int32_t ringNorth = addNode(centre.x, centre.y + kRoundaboutRadius);
    const int32_t ringWest = addNode(centre.x - kRoundaboutRadius, centre.y);
    const int32_t ringSouth = addNode(centre.x, centre.y - kRoundaboutRadius);
    // A street's end at the middle junction lands on the roundabout's node on that side.
    auto endAt = [&](int32_t r, int32_t c, int32_t fromR, int32_t fromC) {
        // Any other junction is returned as it is. At the middle, the far end of the stretch picks
        // the side: in row 4, the stretch from column 3 ends at ringWest and the one towards
        // column 5 starts at ringEast, so traffic has to use the circle to get across.
        if (r != kMiddle || c != kMiddle) {
            return grid[r][c];
        }
        if (fromR == r) {
            return fromC < c ? ringWest : ringEast;
        }
        return fromR < r ? ringSouth : ringNorth;
    };

    for (int32_t r = 0; r < kRows; ++r) {
        const bool avenue = isAvenue(r);
        // House numbers follow the order in which edges are added to a street, so a row's numbers
        // grow eastwards from its western end and a column's northwards from its southern end.
        const int32_t street =
            addStreet(rowNames[static_cast<size_t>(r)] + (avenue ? " Avenue" : " Street"), "",
                      avenue ? kClassAvenue : kClassStreet, kTypePlain, avenue ? 139 : 83, true);
        // The sign becomes the two direction flags: 1 leaves just forward set, -1 just backward,
        // and 0 satisfies both comparisons.
        const int32_t oneWay = rowOneWay(r);
        for (int32_t c = 0; c + 1 < kColumns; ++c) {
            (void)addEdge(street, endAt(r, c, r, c + 1), endAt(r, c + 1, r, c), oneWay >= 0,
                          oneWay <= 0);
        }
    }
    for (int32_t c = 0; c < kColumns; ++c) {
        const bool avenue = isAvenue(c);
        const int32_t street =
            addStreet(columnNames[static_cast<size_t>(c)] + (avenue ? " Avenue" : " Road"), "",
                      avenue ? kClassAvenue : kClassStreet, kTypePlain, avenue ? 139 : 83, true);
        const int32_t oneWay = columnOneWay(c);
        for (int32_t r = 0; r + 1 < kRows; ++r) {
            (void)addEdge(street, endAt(r, c, r + 1, c), endAt(r + 1, c, r, c), oneWay >= 0,
                          oneWay <= 0);
        }
    }

    // The roundabout: one way, anticlockwise, each quarter an arc.
    const int32_t circle =
        addStreet("Central Circus", "", kClassRoundabout, kTypeRoundabout, 56, false);
    // The first node is repeated at the end so that the fourth quarter closes the circle.
    const int32_t quarter[5] = {ringEast, ringNorth, ringWest, ringSouth, ringEast};
    for (int32_t q = 0; q < 4; ++q) {
        std::vector<Point> inner;
        for (int32_t step = 1; step < 3; ++step) {
            // Two inner points per quarter, at 30 and 60 degrees past its start. In the first
            // quarter they lie at (35, 20) and (20, 35) from the centre, between the nodes at (40,
            // 0) and (0, 40).
            const double angle = (q * 90 + step * 30) * 3.14159265358979 / 180.0;
            inner.push_back(
                {centre.x + static_cast<int32_t>(std::lround(kRoundaboutRadius * std::cos(angle))),
                 centre.y +
                     static_cast<int32_t>(std::lround(kRoundaboutRadius * std::sin(angle)))});
        }
        (void)addEdge(circle, quarter[q], quarter[q + 1], true, false, std::move(inner));
    }

    // The ring road round the town, with a node where each avenue leaves it and one for the
    // motorway; ramps join the avenues' ends to it.
    const int32_t west = kGridX - kRingMargin;
    const int32_t south = kGridY - kRingMargin;
    const int32_t east = kGridX + (kColumns - 1) * kSpacing + kRingMargin;
    const int32_t north = kGridY + (kRows - 1) * kSpacing + kRingMargin;
    const int32_t ring = addStreet("Ring Road", "R1", kClassRing, kTypePlain, 222, false);
    // Neighbours in this list are joined by an edge, so each point must be added in driving order.
    // That is why the north and west sides count their lines downwards.
    std::vector<Point> loop;  // anticlockwise from the south-west corner
    loop.push_back({west, south});
    for (int32_t c = 0; c < kColumns; ++c) {
        if (isAvenue(c)) loop.push_back({kGridX + c * kSpacing, south});
    }
    loop.push_back({east, south});
    // Halfway between rows 3 and 4, at 3875. On the east side it has to come after row 2 at 3500
    // and before row 5 at 4250, hence its place at r == 3.
    const int32_t motorwayY = kGridY + 3 * kSpacing + kSpacing / 2;
    for (int32_t r = 0; r < kRows; ++r) {
        if (isAvenue(r)) loop.push_back({east, kGridY + r * kSpacing});
        if (r == 3) loop.push_back({east, motorwayY});
    }
    loop.push_back({east, north});
    for (int32_t c = kColumns - 1; c >= 0; --c) {
        if (isAvenue(c)) loop.push_back({kGridX + c * kSpacing, north});
    }
    loop.push_back({west, north});
    for (int32_t r = kRows - 1; r >= 0; --r) {
        if (isAvenue(r)) loop.push_back({west, kGridY + r * kSpacing});
    }
    std::vector<int32_t> loopNodes;
    for (const Point& p : loop) loopNodes.push_back(addNode(p.x, p.y));
    // The modulo joins the last node to the first, which closes the ring.
    for (size_t i = 0; i < loopNodes.size(); ++i) {
        (void)addEdge(ring, loopNodes[i], loopNodes[(i + 1) % loopNodes.size()], true, true);
    }
    // Matches coordinates exactly, so callers must work them out as the loop above did. A result
    // of -1 is no node and must not reach addEdge.
    auto loopNodeAt = [&](int32_t x, int32_t y) {
        for (size_t i = 0; i < loop.size(); ++i) {
            if (loop[i].x == x && loop[i].y == y) return loopNodes[i];
        }
        return -1;
    };
    for (int32_t line = 0; line < kRows; ++line) {
        if (!isAvenue(line)) continue;
        // addStreet appends to streets_, which may move its elements, so this reference must not
        // be used after that call. The name is passed by value and is copied before the list
        // grows; the column's street is looked up afresh below for the same reason.
        const Street& avenueRow = streets_[static_cast<size_t>(line)];
        // A ramp is a street of its own that shares the avenue's name but has no houses, so the
        // avenue's numbering stays with its seven grid stretches and findAddress passes the ramp
        // over.
        const int32_t rowRamp = addStreet(avenueRow.name, "", kClassAvenue, kTypeRamp, 139, false);
        const int32_t y = kGridY + line * kSpacing;
        (void)addEdge(rowRamp, loopNodeAt(west, y), grid[line][0], true, true);
        (void)addEdge(rowRamp, grid[line][kColumns - 1], loopNodeAt(east, y), true, true);
        const Street& avenueColumn = streets_[static_cast<size_t>(kRows + line)];
        const int32_t columnRamp =
            addStreet(avenueColumn.name, "", kClassAvenue, kTypeRamp, 139, false);
        const int32_t x = kGridX + line * kSpacing;
        (void)addEdge(columnRamp, loopNodeAt(x, south), grid[0][line], true, true);
        (void)addEdge(columnRamp, grid[kRows - 1][line], loopNodeAt(x, north), true, true);
    }

    // Traffic on every other stretch of the avenues' grid lines, the first one free.
    for (const Street& street : streets_) {
        // Ramps have the avenue class too, so the type has to be checked as well to keep jams on
        // the grid.
        if (street.roadClass != kClassAvenue || street.roadType != kTypePlain) continue;
        // An avenue has seven stretches, so indexes 1, 3 and 5 get a jam, each at 125 m, the
        // middle of its 250 m.
        for (size_t i = 1; i < street.edges.size(); i += 2) {
            const int32_t edge = street.edges[i];
            traffic_.push_back({edge, edges_[static_cast<size_t>(edge)].length / 2});
        }
    }

    // The motorway east from the ring, forking into a northern and a southern branch.
    const int32_t motorway =
        addStreet("Eastern Motorway", "M1", kClassMotorway, kTypePlain, 306, false);
    // The fork lies 2000 m east of the ring, which puts the event below at 1000 m along the edge.
    const int32_t fork = addNode(east + 2000, motorwayY);
    const int32_t toFork = addEdge(motorway, loopNodeAt(east, motorwayY), fork, true, true);
    // The one event of the world: roadworks halfway to the fork. Town streets have none.
    events_.push_back({toFork, edges_[static_cast<size_t>(toFork)].length / 2});
    const int32_t northBranch =
        addStreet("North Coast", "M12", kClassMotorway, kTypePlain, 306, false);
    const int32_t southBranch =
        addStreet("South Downs", "M14", kClassMotorway, kTypePlain, 306, false);
    (void)addEdge(northBranch, fork, addNode(east + 3500, motorwayY + 800), true, true,
                  {{east + 2400, motorwayY + 100}});
    (void)addEdge(southBranch, fork, addNode(east + 3500, motorwayY - 800), true, true,
                  {{east + 2400, motorwayY - 100}});

    // A short lane named after the westernmost road ("Mill Lane" to go with "Mill Road"), so
    // that two streets with houses share their first word. It leaves the grid at its eastern
    // edge, across town from its namesake, at a junction that the routes of the tests do not
    // pass, and ends short of the ring road, so no route goes through it; laid last, it leaves
    // the other roads' ids as they were.
    namesake_ = kRows;  // column 0: never an avenue
    lane_ = addStreet(columnNames[0] + " Lane", "", kClassStreet, kTypePlain, 83, true);
    const Point laneStart = nodes_[static_cast<size_t>(grid[kLaneRow][kColumns - 1])];
    (void)addEdge(lane_, grid[kLaneRow][kColumns - 1],
                  addNode(laneStart.x + kLaneLength, laneStart.y), true, true);

    // Has to come after the last addEdge, because a street's highest number is worked out from its
    // count of edges.
    numberHouses();
}

// Meant to run once per world: it appends to postcodes_, so a second run would leave the list
// twice as long.
void CityWorld::numberHouses() {
    std::string letters;
    for (const char c : cityName_) {
        // Takes the first two letters of the town's name and skips anything else. Kelby gives KE,
        // and its first district the postcode KE1 1AB.
        if (std::isalpha(static_cast<unsigned char>(c)) && letters.size() < 2) {
            letters.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    for (size_t d = 0; d < std::size(kPostcodeSectors); ++d) {
        postcodes_.push_back(letters + std::to_string(d + 1) + " " + kPostcodeSectors[d]);
    }
    for (Street& street : streets_) {
        if (!street.hasHouses || street.edges.empty()) {
            continue;
        }
        street.firstHouse = 1;
        // Seven blocks give numbers 1 to 140; the lane with its single edge has 1 to 20.
        street.lastHouse = static_cast<int32_t>(street.edges.size()) * kHousesPerBlock;
        // The district of its first house.
        const Point start = edges_[static_cast<size_t>(street.edges.front())].shape.front();
        // Adds 1 for east and 2 for north, matching the order of kPostcodeSectors; a start level
        // with the centre counts as east or north. Row 4 starts at (3000, 4000) and gets index 2.
        // One postcode holds for the whole street, even where it crosses into another district.
        const size_t district = (start.x >= centre_.x ? 1 : 0) + (start.y >= centre_.y ? 2 : 0);
        street.postcode = postcodes_[district];
    }
}

// Adds a node on each call without looking for one at the same coordinates. Roads connect just
// where they are given the same id.
int32_t CityWorld::addNode(int32_t x, int32_t y) {
    nodes_.push_back({x, y});
    return static_cast<int32_t>(nodes_.size() - 1);
}

// Returns the new street's id. The street has no edges yet, and its house range and postcode wait
// for numberHouses.
int32_t CityWorld::addStreet(std::string name, std::string number, int32_t roadClass,
                             int32_t roadType, int32_t speedDms, bool hasHouses) {
    Street street;
    street.name = std::move(name);
    street.number = std::move(number);
    street.roadClass = roadClass;
    street.roadType = roadType;
    street.speedDms = speedDms;
    street.hasHouses = hasHouses;
    streets_.push_back(std::move(street));
    return static_cast<int32_t>(streets_.size() - 1);
}

// Ties two existing nodes together. Forward allows driving from from to to, backward the other
// way, and inner holds the shape's points between the ends in the order from from to to.
int32_t CityWorld::addEdge(int32_t street, int32_t from, int32_t to, bool forward, bool backward,
                           std::vector<Point> inner) {
    Edge edge;
    edge.from = from;
    edge.to = to;
    edge.street = street;
    edge.forward = forward;
    edge.backward = backward;
    // The shape takes the nodes' own coordinates at both ends, so it has at least two points and
    // edges at a junction meet exactly.
    edge.shape.push_back(nodes_[static_cast<size_t>(from)]);
    edge.shape.insert(edge.shape.end(), inner.begin(), inner.end());
    edge.shape.push_back(nodes_[static_cast<size_t>(to)]);
    edge.length = shapeLength(edge.shape);
    edges_.push_back(std::move(edge));
    const auto id = static_cast<int32_t>(edges_.size() - 1);
    // The position in this list is the block number that findHouse and findNearest use.
    streets_[static_cast<size_t>(street)].edges.push_back(id);
    return id;
}

// Wants the full name, in upper or lower case. The first street with houses and that name decides,
// and a number outside its range gives kNotFound.
int32_t CityWorld::findAddress(const std::string& name, int32_t number, Place& out) const {
    for (size_t s = 0; s < streets_.size(); ++s) {
        if (streets_[s].hasHouses && sameName(streets_[s].name, name)) {
            return findHouse(static_cast<int32_t>(s), number, out);
        }
    }
    return kNotFound;
}

int32_t CityWorld::findHouse(int32_t streetId, int32_t number, Place& out) const {
    if (streetId < 0 || streetId >= static_cast<int32_t>(streets_.size())) {
        return kNotFound;
    }
    const Street& street = streets_[static_cast<size_t>(streetId)];
    if (!street.hasHouses || number < street.firstHouse || number > street.lastHouse) {
        return kNotFound;
    }
    // Number 27 lies in block 26 / 20 = 1, the street's second edge.
    const int32_t block = (number - 1) / kHousesPerBlock;
    const int32_t edge = street.edges[static_cast<size_t>(block)];
    // Numbers 1/2, 3/4, ... stand opposite each other, evenly along the block.
    const int32_t pair = ((number - 1) % kHousesPerBlock) / 2;
    const int32_t length = edges_[static_cast<size_t>(edge)].length;
    out.edge = edge;
    // Places the pair in the middle of its tenth of the block: pair 3 on 250 m is at 7 * 250 / 20
    // = 87 m. The product is taken in 64 bits to keep it from overflowing.
    out.along = static_cast<int32_t>((int64_t{2} * pair + 1) * length / kHousesPerBlock);
    out.houseNumber = number;
    out.point = pointAlong(edge, out.along);
    // A positive offset is to the left of the edge's from-to direction, so odd numbers stand on
    // the north side of a row and on the west side of a column.
    out.house = beside(edge, out.along, number % 2 == 1 ? kHouseSetback : -kHouseSetback);
    return kOk;
}

// Measures half of the street's total length along its edges. On an ordinary grid street of 1750 m
// that is 875 m: three edges use up 750, which leaves 125 m into the fourth. A street without
// edges gives kNotFound.
int32_t CityWorld::findMiddle(int32_t streetId, Place& out) const {
    if (streetId < 0 || streetId >= static_cast<int32_t>(streets_.size())) {
        return kNotFound;
    }
    const Street& street = streets_[static_cast<size_t>(streetId)];
    int64_t total = 0;
    for (const int32_t edge : street.edges) total += edges_[static_cast<size_t>(edge)].length;
    int64_t left = total / 2;
    for (const int32_t edge : street.edges) {
        const int32_t length = edges_[static_cast<size_t>(edge)].length;
        // Where the middle falls exactly on a junction, the earlier edge takes it, at its far end.
        if (left <= length) {
            out.edge = edge;
            out.along = static_cast<int32_t>(left);
            out.houseNumber = 0;
            out.point = pointAlong(edge, out.along);
            out.house = out.point;
            return kOk;
        }
        left -= length;
    }
    return kNotFound;
}

// Compares node ids, not coordinates or crossing lines. The two streets that lead to the
// roundabout end at different nodes of it, so this pair gives an empty list, while either of them
// with the circle gives two points.
std::vector<CityWorld::Point> CityWorld::junctions(int32_t first, int32_t second) const {
    std::vector<Point> out;
    if (first < 0 || second < 0 || first >= static_cast<int32_t>(streets_.size()) ||
        second >= static_cast<int32_t>(streets_.size()) || first == second) {
        return out;
    }
    std::vector<int32_t> seen;
    const std::vector<int32_t>& others = streets_[static_cast<size_t>(second)].edges;
    for (const int32_t e : streets_[static_cast<size_t>(first)].edges) {
        const Edge& edge = edges_[static_cast<size_t>(e)];
        for (const int32_t node : {edge.from, edge.to}) {
            const bool meets = std::any_of(others.begin(), others.end(), [&](int32_t o) {
                return edges_[static_cast<size_t>(o)].from == node ||
                       edges_[static_cast<size_t>(o)].to == node;
            });
            // Within a street a junction is the to end of one edge and the from end of the next,
            // so without this check it would be listed twice.
            if (meets && std::find(seen.begin(), seen.end(), node) == seen.end()) {
                seen.push_back(node);
                out.push_back(nodes_[static_cast<size_t>(node)]);
            }
        }
    }
    return out;
}

// The lane and its namesake come first, so a count of two or more includes the pair of streets
// that share a first word. The same seed gives the same list, and a larger count just extends it.
std::vector<CityWorld::Address> CityWorld::sampleAddresses(int32_t count) const {
    std::vector<int32_t> order{lane_, namesake_};
    for (size_t s = 0; s < streets_.size(); ++s) {
        const auto id = static_cast<int32_t>(s);
        if (streets_[s].hasHouses && id != lane_ && id != namesake_) order.push_back(id);
    }
    // A generator of its own, so that the listing leaves the world's own draws alone.
    std::mt19937 random(seed_ ^ 0x5a5a5a5au);
    std::vector<Address> out;
    for (int32_t k = 0; k < count; ++k) {
        // Goes round the streets in turn, so after the last one the lane comes up again, with a
        // newly drawn number.
        const int32_t id = order[static_cast<size_t>(k) % order.size()];
        const Street& street = streets_[static_cast<size_t>(id)];
        Address address;
        address.street = id;
        address.number =
            street.firstHouse +
            static_cast<int32_t>(random() %
                                 static_cast<uint32_t>(street.lastHouse - street.firstHouse + 1));
        if (findHouse(id, address.number, address.place) == kOk) out.push_back(address);
    }
    return out;
}

// Moves a point on the edge sideways by left metres, or to the right if left is negative. Left is
// judged in the from-to direction, whichever way the edge may be driven.
CityWorld::Point CityWorld::beside(int32_t edgeId, int32_t along, int32_t left) const {
    const Edge& edge = edges_[static_cast<size_t>(edgeId)];
    const Point at = pointAlong(edgeId, along);
    // The direction of the shape's piece that holds the point.
    int32_t walked = 0;
    for (size_t i = 1; i < edge.shape.size(); ++i) {
        const Point a = edge.shape[i - 1];
        const Point b = edge.shape[i];
        const int32_t piece = distance(a.x, a.y, b.x, b.y);
        // A point on a bend belongs to the piece before it, and a distance past the end to the
        // last piece. Pieces without length are passed over, as they have no direction and would
        // mean a division by zero.
        if ((along <= walked + piece || i + 1 == edge.shape.size()) && piece > 0) {
            const double dx = static_cast<double>(b.x - a.x) / piece;
            const double dy = static_cast<double>(b.y - a.y) / piece;
            // (-dy, dx) is the direction turned a quarter to the left: heading east, (1, 0)
            // becomes (0, 1), north.
            return {at.x + static_cast<int32_t>(std::lround(-dy * left)),
                    at.y + static_cast<int32_t>(std::lround(dx * left))};
        }
        walked += piece;
    }
    return at;
}

// Tries each piece of each edge's shape and keeps the closest. The best match so far is written
// straight into out, so its contents have changed even when the result is kNotFound.
int32_t CityWorld::findNearest(Point position, Place& out) const {
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t e = 0; e < edges_.size(); ++e) {
        const Edge& edge = edges_[e];
        int32_t walked = 0;
        for (size_t i = 1; i < edge.shape.size(); ++i) {
            const Point a = edge.shape[i - 1];
            const Point b = edge.shape[i];
            const int64_t squared =
                squaredDistanceToSegment(position.x, position.y, a.x, a.y, b.x, b.y);
            const int32_t piece = distance(a.x, a.y, b.x, b.y);
            // Strictly less, so on a tie the edge laid first wins. At a grid junction that is a
            // row's edge, as rows are laid before columns.
            if (squared < best) {
                best = squared;
                out.edge = static_cast<int32_t>(e);
                out.along = walked + std::clamp(distanceAlongSegment(position.x, position.y, a.x,
                                                                     a.y, b.x, b.y),
                                                0, piece);
            }
            walked += piece;
        }
    }
    // Both sides are squared metres, which avoids taking a root.
    if (out.edge < 0 || best > kNearestLimit * kNearestLimit) {
        return kNotFound;
    }
    const Edge& edge = edges_[static_cast<size_t>(out.edge)];
    const Street& street = streets_[static_cast<size_t>(edge.street)];
    out.point = pointAlong(out.edge, out.along);
    out.house = out.point;
    out.houseNumber = 0;
    if (street.hasHouses && edge.length > 0) {
        const auto block =
            std::find(street.edges.begin(), street.edges.end(), out.edge) - street.edges.begin();
        // The reverse of findHouse: 87 m along a 250 m block gives 870 / 250 = 3, and in block 1
        // that makes 20 + 6 + 1 = 27. The cap at 9 is for a position at the very end of the edge,
        // where the division gives 10. The number reported is the odd one of the pair.
        const int32_t pair =
            std::min(kHousesPerBlock / 2 - 1, out.along * (kHousesPerBlock / 2) / edge.length);
        out.houseNumber = static_cast<int32_t>(block) * kHousesPerBlock + 2 * pair + 1;
    }
    return kOk;
}

// Walks the shape to the piece that holds the distance and interpolates on it. Distances below
// zero or past the end are clamped to the edge's ends.
CityWorld::Point CityWorld::pointAlong(int32_t edgeId, int32_t along) const {
    const Edge& edge = edges_[static_cast<size_t>(edgeId)];
    int32_t walked = 0;
    for (size_t i = 1; i < edge.shape.size(); ++i) {
        const Point a = edge.shape[i - 1];
        const Point b = edge.shape[i];
        const int32_t piece = distance(a.x, a.y, b.x, b.y);
        if (along <= walked + piece || i + 1 == edge.shape.size()) {
            const int32_t into = std::clamp(along - walked, 0, piece);
            if (piece == 0) return a;
            // When into equals piece the division comes out even, so the end of a piece lands
            // exactly on the shape's point.
            return {a.x + static_cast<int32_t>(int64_t{b.x - a.x} * into / piece),
                    a.y + static_cast<int32_t>(int64_t{b.y - a.y} * into / piece)};
        }
        walked += piece;
    }
    return edge.shape.front();
}

// Returns the stretch in driving order. It is collected from the lower to the higher distance
// whichever way the piece runs and turned round at the end if it is driven in reverse.
std::vector<CityWorld::Point> CityWorld::pieceShape(const Piece& piece) const {
    const Edge& edge = edges_[static_cast<size_t>(piece.edge)];
    const int32_t low = std::min(piece.fromAlong, piece.toAlong);
    const int32_t high = std::max(piece.fromAlong, piece.toAlong);
    std::vector<Point> out{pointAlong(piece.edge, low)};
    int32_t walked = 0;
    for (size_t i = 1; i + 1 < edge.shape.size(); ++i) {
        walked +=
            distance(edge.shape[i - 1].x, edge.shape[i - 1].y, edge.shape[i].x, edge.shape[i].y);
        // Strict on both sides, because the two ends are added through pointAlong and a bend
        // exactly at an end would otherwise appear twice.
        if (walked > low && walked < high) out.push_back(edge.shape[i]);
    }
    out.push_back(pointAlong(piece.edge, high));
    if (piece.reverse) std::reverse(out.begin(), out.end());
    return out;
}

// The speed is in tenths of a metre per second, hence the factor of 10000 for milliseconds. A 250
// m block at 83 takes 2500000 / 83 = 30120 ms.
int64_t CityWorld::travelMs(int32_t street, int64_t metres) const {
    return metres * 10000 / streets_[static_cast<size_t>(street)].speedDms;
}

// Fills out with pieces in driving order. It is emptied first, so after a failure it holds no
// earlier route. Jams raise the cost of edges driven whole; the partial stretches at the two ends
// are counted at their plain price.
int32_t CityWorld::findRoute(const Place& origin, const Place& destination, std::vector<Piece>& out,
                             const std::vector<int32_t>& jammed, bool shortest) const {
    out.clear();
    if (origin.edge < 0 || destination.edge < 0 ||
        origin.edge >= static_cast<int32_t>(edges_.size()) ||
        destination.edge >= static_cast<int32_t>(edges_.size())) {
        return kNotFound;
    }
    const Edge& first = edges_[static_cast<size_t>(origin.edge)];
    const Edge& last = edges_[static_cast<size_t>(destination.edge)];
    // Both on one edge, in a direction it may be driven: straight there.
    if (origin.edge == destination.edge && origin.along != destination.along) {
        // If the one-way rule forbids the direct way, the search below runs instead and finds a
        // way round that comes back to this edge.
        const bool ahead = destination.along > origin.along;
        if ((ahead && first.forward) || (!ahead && first.backward)) {
            out.push_back({origin.edge, !ahead, origin.along, destination.along});
            return kOk;
        }
    }
    // What a stretch costs: its time, or its length for the shortest way.
    const auto price = [&](int32_t street, int64_t metres) {
        return shortest ? metres : travelMs(street, metres);
    };
    // Dijkstra over junctions; the origin's edge seeds the two ends it may be left by.
    constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> best(nodes_.size(), kUnreached);
    std::vector<int32_t> viaEdge(nodes_.size(),
                                 -1);  // edge by which a node was reached; -1 from the origin
    using Entry = std::pair<int64_t, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    // Both ends of the origin's edge may be seeded. One of them can still be reached more cheaply
    // through the other, and then viaEdge replaces its -1.
    auto seed = [&](int32_t node, int64_t cost) {
        if (cost < best[static_cast<size_t>(node)]) {
            best[static_cast<size_t>(node)] = cost;
            open.push({cost, node});
        }
    };
    if (first.forward) seed(first.to, price(first.street, first.length - origin.along));
    if (first.backward) seed(first.from, price(first.street, origin.along));
    std::vector<std::vector<int32_t>> leaving(nodes_.size());
    for (size_t e = 0; e < edges_.size(); ++e) {
        // An edge is listed at both its ends even if it is one way; the direction is checked when
        // a node is expanded.
        leaving[static_cast<size_t>(edges_[e].from)].push_back(static_cast<int32_t>(e));
        leaving[static_cast<size_t>(edges_[e].to)].push_back(static_cast<int32_t>(e));
    }
    while (!open.empty()) {
        const auto [cost, node] = open.top();
        open.pop();
        // The queue cannot lower an entry's cost, so a better one is pushed beside it. An entry
        // that no longer matches best is outdated and is dropped here.
        if (cost != best[static_cast<size_t>(node)]) continue;
        for (const int32_t e : leaving[static_cast<size_t>(node)]) {
            const Edge& edge = edges_[static_cast<size_t>(e)];
            // Inside this loop out hides the result vector: here it tells whether the edge is
            // driven from its from end.
            const bool out = edge.from == node;
            if ((out && !edge.forward) || (!out && !edge.backward)) continue;
            const int32_t next = out ? edge.to : edge.from;
            const bool jam = std::find(jammed.begin(), jammed.end(), e) != jammed.end();
            const int64_t through = cost + price(edge.street, edge.length) * (jam ? kJamFactor : 1);
            if (through < best[static_cast<size_t>(next)]) {
                best[static_cast<size_t>(next)] = through;
                viaEdge[static_cast<size_t>(next)] = e;
                open.push({through, next});
            }
        }
    }
    // The destination's edge is entered from whichever end gives the earlier arrival.
    int64_t arrival = kUnreached;
    int32_t entry = -1;
    // The from end can be used just where forward driving is allowed and the search got there; the
    // to end needs the same for backward. On equal cost the from end is kept.
    if (last.forward && best[static_cast<size_t>(last.from)] != kUnreached) {
        arrival = best[static_cast<size_t>(last.from)] + price(last.street, destination.along);
        entry = last.from;
    }
    if (last.backward && best[static_cast<size_t>(last.to)] != kUnreached) {
        const int64_t other = best[static_cast<size_t>(last.to)] +
                              price(last.street, last.length - destination.along);
        if (other < arrival) {
            arrival = other;
            entry = last.to;
        }
    }
    if (entry < 0) {
        return kNoRoute;
    }
    // The way is known from the destination backwards, so the pieces are gathered in that order,
    // starting with the partial one on the destination's edge.
    std::vector<Piece> reversed;
    reversed.push_back({destination.edge, entry == last.to, entry == last.from ? 0 : last.length,
                        destination.along});
    int32_t node = entry;
    // Follows viaEdge until the -1 of a seeded node. A way visits a node at most once, so the
    // bound does not cut one short.
    for (size_t guard = 0; guard <= nodes_.size(); ++guard) {
        const int32_t e = viaEdge[static_cast<size_t>(node)];
        if (e < 0) break;
        const Edge& edge = edges_[static_cast<size_t>(e)];
        const bool forward = edge.to == node;
        reversed.push_back({e, !forward, forward ? 0 : edge.length, forward ? edge.length : 0});
        node = forward ? edge.from : edge.to;
    }
    // node is now the end of the origin's edge by which the route left it.
    reversed.push_back(
        {origin.edge, node == first.from, origin.along, node == first.to ? first.length : 0});
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) {
        // Drops stretches of no length, such as the origin's when it sits right at the junction it
        // leaves by. If nothing remains, both places are at the same junction and the result is
        // kNoRoute.
        if (it->fromAlong != it->toAlong) out.push_back(*it);
    }
    return out.empty() ? kNoRoute : kOk;
}

// Leaves out untouched when the projection refuses the position. The origin has to be set before
// converting, and it must match the one in toDegrees for the two to undo each other.
bool CityWorld::toMetres(int32_t latitude, int32_t longitude, Point& out) {
    GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    if (!projection.toMetres(latitude, longitude)) {
        return false;
    }
    out = {projection.first(), projection.second()};
    return true;
}

bool CityWorld::toDegrees(Point point, int32_t& latitude, int32_t& longitude) {
    GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    if (!projection.toDegrees(point.x, point.y)) {
        return false;
    }
    // The projection gives x before y, so longitude comes first here, although the parameters list
    // latitude first.
    longitude = projection.first();
    latitude = projection.second();
    return true;
}

}  // namespace kelvor
