#pragma once
// The points of interest of the stand-in server's world: for each leaf category of the client's
// category pack, a few dozen places at houses along the city's streets, the same for the same
// seed; and the search a point-of-interest request (type 3) asks for: the places of a category
// or any category below it, with a name that holds the asked text, nearest first.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/navserver/CityWorld.h"

namespace kelvor {

class CityPois {
public:
    // Places made for each leaf category.
    static constexpr int32_t kPerLeaf = 30;
    // A page holds at most this many places unless the server is told otherwise.
    static constexpr int32_t kPageSize = 20;

    // A chain whose places carry its logo: its logo's number (the client's pack holds the logo
    // as "i/branded_poi/<number>.png"), its name and the leaf category of its places.
    struct Brand {
        int32_t number;
        const char* name;
        int32_t category;
    };
    // Every third place of the brand's category belongs to the chain.
    static constexpr Brand kBrands[] = {{9001, "Brightway", 201}, {9002, "Copper Kettle", 102}};
    static constexpr int32_t kBrandEvery = 3;

    struct Category {
        int32_t id = 0;
        int32_t parent = 0;  // 0: a top-level category
        std::string name;
        bool leaf = true;
    };

    struct Poi {
        std::string name;
        std::string phone;
        std::string street;  // "12 Mill Lane"
        std::string town;    // postcode and city
        int32_t category = 0;
        int32_t brand = 0;  // the chain's logo number; 0 for a place of no chain
        CityWorld::Point point;
    };

    struct Found {
        const Poi* poi = nullptr;
        int32_t distance = 0;  // metres from the centre
    };

    // No categories: the world has no places.
    explicit CityPois(const CityWorld& world) : world_(world) {}

    // Reads the category tree of a category pack ("poi.bin") at path (its icons are the
    // client's alone); false (nothing kept) when the file is missing or its tree does not read
    // whole. The server reads the tree itself: the client's reader comes with the client's
    // handlers, which the server does not link.
    [[nodiscard]] bool loadPack(const std::string& path);
    // Takes the categories (pre-order, parents first) and places the points of interest.
    void setCategories(std::vector<Category> categories);

    const std::vector<Category>& categories() const { return categories_; }
    const std::vector<Poi>& pois() const { return pois_; }

    // The places of category (and those below it) whose name holds name (letter case ignored),
    // nearest to centre first.
    std::vector<Found> search(int32_t category, const std::string& name,
                              CityWorld::Point centre) const;
    // The text with its ASCII letters in lower case, as names are compared.
    static std::string lowerCase(std::string text);

private:
    bool within(int32_t category, int32_t ancestor) const;
    void placePois();

    const CityWorld& world_;
    std::vector<Category> categories_;
    std::vector<Poi> pois_;
};

}  // namespace kelvor
