#pragma once
// The stand-in server's address search over its world: the places an address search request
// (type 2) finds, in the order they are sent. Region and city (or a postcode of the city)
// choose the world; an empty street gives the city itself; a street text finds every street
// with houses whose name begins with it, one place per name in name order: the house when a
// number in its range is asked for, the junctions with the streets named by a second street
// text, or the street itself.

#include <string>
#include <vector>

#include "net/codec/AddressSearchQuery.h"
#include "net/codec/PlaceFormWriter.h"
#include "tools/navserver/CityWorld.h"

namespace kelvor {

class AddressSearch {
public:
    // Kinds of the places found: a house, the city, a junction, a street.
    static constexpr int32_t kKindHouse = 1;
    static constexpr int32_t kKindCity = 3;
    static constexpr int32_t kKindJunction = 4;
    static constexpr int32_t kKindStreet = 8;

    explicit AddressSearch(const CityWorld& world) : world_(world) {}

    std::vector<PlaceFormWriter::Place> find(const AddressSearchQuery& query) const;

    // The leading digits of a house number ("12b" is 12); 0 without any. Every reader of a
    // house number in a request goes through it.
    static int32_t leadingNumber(const std::string& text);

private:
    // Moves a house number written in front of the street's name ("81 Alder Street") into
    // number; a street without one, or a number alone, stays as it is.
    static void splitHouseNumber(std::string& street, std::string& number);
    // Whether the query's region, city and postcode lead to this world's city.
    bool inTheCity(const AddressSearchQuery& query) const;
    // A place of the city at a point of the world, its texts filled but for the display line.
    PlaceFormWriter::Place placeAt(int32_t kind, CityWorld::Point point) const;

    const CityWorld& world_;
};

}  // namespace kelvor
