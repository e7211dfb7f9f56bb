#pragma once
// The stand-in server's world: a city generated from a seed (a grid of named streets with house
// numbers and postcodes, avenues, one-way streets, a roundabout, a ring road with exits and a
// motorway that forks, roadworks halfway along the motorway, and a short lane off the grid that
// shares its first word with a road), places found by street and number or by position, and
// fastest routes over its roads.
// Positions are metres east and north of the world's origin; the origin's latitude and
// longitude tie them to the client's coordinates.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class CityWorld {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNotFound = -1;  // no such street, number or nearby road
    static constexpr int32_t kNoRoute = -2;   // the destination cannot be reached

    // Road classes (lower is more important) and road types as the client reads them.
    static constexpr int32_t kClassMotorway = 0;
    static constexpr int32_t kClassRing = 1;
    static constexpr int32_t kClassAvenue = 2;
    static constexpr int32_t kClassRoundabout = 3;
    static constexpr int32_t kClassStreet = 4;
    static constexpr int32_t kTypePlain = 0;
    static constexpr int32_t kTypeRoundabout = 4;
    static constexpr int32_t kTypeRamp = 5;

    // Where the world's metres start, in microdegrees.
    static constexpr int32_t kOriginLatitude = 47000000;
    static constexpr int32_t kOriginLongitude = 8000000;
    // The region the world lies in unless told otherwise: the client's default region.
    static constexpr const char* kDefaultRegion = "GB--";
    // How far a house stands from its street's centre line (m).
    static constexpr int32_t kHouseSetback = 8;

    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };

    struct Street {
        std::string name;
        std::string number;  // a road number ("M1"); empty for town streets
        int32_t roadClass = kClassStreet;
        int32_t roadType = kTypePlain;
        int32_t speedDms = 0;        // decimetres per second
        bool hasHouses = false;      // house numbers run along its edges, 20 to a block
        std::vector<int32_t> edges;  // in order along the street
        // For a street with houses: its postcode and the range of its house numbers, which
        // grow along the street, odd ones on its left and even ones on its right.
        std::string postcode;
        int32_t firstHouse = 0;
        int32_t lastHouse = 0;
    };

    // A piece of road between two junctions; its shape runs from `from` to `to`.
    struct Edge {
        int32_t from = 0;
        int32_t to = 0;
        int32_t street = 0;
        bool forward = true;   // may be driven from `from` to `to`
        bool backward = true;  // may be driven from `to` to `from`
        std::vector<Point> shape;
        int32_t length = 0;  // metres along the shape
    };

    // A place on a road: an edge and the metres along its shape.
    struct Place {
        int32_t edge = -1;
        int32_t along = 0;
        int32_t houseNumber = 0;  // 0 where the street has none
        Point point;              // on the road, where a route to the place ends
        Point house;              // where the house stands beside the road; point for other places
    };

    // One stretch of a route: part of an edge, driven against its shape when reverse.
    struct Piece {
        int32_t edge = 0;
        bool reverse = false;
        int32_t fromAlong = 0;  // metres along the edge's shape where the stretch starts
        int32_t toAlong = 0;    // and where it ends (below fromAlong when reverse)
    };

    // Something on a road that drivers are warned of ahead (roadworks): where it lies.
    struct Event {
        int32_t edge = 0;
        int32_t along = 0;  // metres along the edge's shape
    };

    static constexpr int64_t kJamFactor = 20;

    // An address of the world, as the listing of addresses gives it.
    struct Address {
        int32_t street = 0;
        int32_t number = 0;
        Place place;
    };

    explicit CityWorld(uint32_t seed, std::string regionCode = kDefaultRegion);

    const std::vector<Point>& nodes() const { return nodes_; }
    const std::vector<Edge>& edges() const { return edges_; }
    const std::vector<Street>& streets() const { return streets_; }
    const std::string& cityName() const { return cityName_; }
    const std::string& regionCode() const { return regionCode_; }
    // One postcode per district of the grid (its four quarters round the roundabout).
    const std::vector<std::string>& postcodes() const { return postcodes_; }
    // The city centre: the middle of the roundabout.
    Point centre() const { return centre_; }
    const std::vector<Event>& events() const { return events_; }
    // Traffic on the avenues: every other stretch between two junctions of each is jammed. The
    // server heeds it only with traffic switched on.
    const std::vector<Event>& traffic() const { return traffic_; }

    // The house `number` of a street (its name, letter case ignored).
    [[nodiscard]] int32_t findAddress(const std::string& street, int32_t number, Place& out) const;
    // The house `number` of the street with that index; kNotFound outside its range.
    [[nodiscard]] int32_t findHouse(int32_t street, int32_t number, Place& out) const;
    // The point halfway along a street.
    [[nodiscard]] int32_t findMiddle(int32_t street, Place& out) const;
    // The junctions where two streets meet, in order along the first.
    std::vector<Point> junctions(int32_t first, int32_t second) const;
    // count addresses of the world, the same for the same seed: first a house on the lane,
    // then one on the road whose first word it shares, then one on each other street with
    // houses in turn.
    std::vector<Address> sampleAddresses(int32_t count) const;
    // The nearest point of any road to a position in metres.
    [[nodiscard]] int32_t findNearest(Point position, Place& out) const;
    // The fastest way from one place to another (the shortest when asked). Traffic on the
    // jammed edges makes them take kJamFactor times as long (as far).
    [[nodiscard]] int32_t findRoute(const Place& origin, const Place& destination,
                                    std::vector<Piece>& out,
                                    const std::vector<int32_t>& jammed = {},
                                    bool shortest = false) const;

    // The point of an edge's shape at metres along it.
    Point pointAlong(int32_t edge, int32_t along) const;
    // The shape of a piece, in driving order.
    std::vector<Point> pieceShape(const Piece& piece) const;
    // The time to drive metres on a street, in milliseconds.
    int64_t travelMs(int32_t street, int64_t metres) const;

    // Positions in metres and microdegrees. False for a point outside the world's projection.
    static bool toMetres(int32_t latitude, int32_t longitude, Point& out);
    static bool toDegrees(Point point, int32_t& latitude, int32_t& longitude);

private:
    int32_t addNode(int32_t x, int32_t y);
    int32_t addStreet(std::string name, std::string number, int32_t roadClass, int32_t roadType,
                      int32_t speedDms, bool hasHouses);
    int32_t addEdge(int32_t street, int32_t from, int32_t to, bool forward, bool backward,
                    std::vector<Point> inner = {});

    // The point `left` metres to the left of an edge's centre line (right when negative), at
    // metres along it.
    Point beside(int32_t edge, int32_t along, int32_t left) const;
    // Postcodes and house ranges of the streets with houses, once the roads are laid.
    void numberHouses();

    std::vector<Point> nodes_;
    std::vector<Edge> edges_;
    std::vector<Street> streets_;
    std::vector<Event> events_;
    std::vector<Event> traffic_;
    std::string cityName_;
    std::string regionCode_;
    std::vector<std::string> postcodes_;
    Point centre_;
    uint32_t seed_ = 0;
    int32_t lane_ = -1;      // the lane's street
    int32_t namesake_ = -1;  // the road whose first word the lane shares
};

}  // namespace kelvor
