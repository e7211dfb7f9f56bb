/*
 * Makes up the named places of the city from a category tree and searches them by category, name
 * and distance. The tree comes from a pack file or straight from the caller; either way, taking it
 * rebuilds the whole list of places. Placement uses only arithmetic on the leaf's and the place's
 * index, with no random numbers, so the same world and categories give the same places. Search
 * results point into that list instead of copying from it, so they hold only until the categories
 * are next set.
 */
#include "tools/navserver/CityPois.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "foundation/ByteStream.h"
#include "foundation/String.h"

namespace kelvor {

namespace {

constexpr std::array<const char*, 10> kNamePrefixes = {
    "Kings", "Market", "Riverside", "Station", "Park", "Old Town", "Corner", "Harbour", "Bridge",
    "Central"};

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

// The pack's limits, as the client reads them: deeper nesting or more bytes is a damaged file.
constexpr int32_t kMaxDepth = 32;
constexpr size_t kMaxPackBytes = 4 * 1024 * 1024;
// The least a node record takes: id, the two names' lengths and the child count.
constexpr int32_t kMinRecordBytes = 10;

// Reads a node record and its children (pre-order) into out; the root itself is not kept.
bool readNode(ByteStream& in, int32_t depth, int32_t parent, std::vector<CityPois::Category>& out) {
    int32_t id = 0;
    String name;
    String icon;
    int16_t count = 0;
    // The depth is tested before anything is read, which bounds the recursion however the file is
    // made up.
    if (depth > kMaxDepth || in.readInt(id) != ByteStream::kOk ||
        in.readString(name) != ByteStream::kOk || in.readString(icon) != ByteStream::kOk ||
        in.readShort(count) != ByteStream::kOk) {
        return false;
    }
    // Refuses a child count that the remaining bytes cannot hold, before any child is read: with
    // 400 bytes left at most 40 children are possible, so a count of 50 fails here. A count of
    // zero or less passes and makes the node a leaf.
    if (count > 0 && count > in.available() / kMinRecordBytes) {
        return false;
    }
    if (depth > 0) {
        CityPois::Category category;
        category.id = id;
        category.parent = parent;
        category.name = utf8(name);
        category.leaf = count <= 0;
        // The node goes in before its children are read, which gives the parents-first order that
        // setCategories asks for.
        out.push_back(category);
    }
    for (int32_t i = 0; i < count; ++i) {
        // Children of the root get parent 0, the value that stands for a top-level category. A
        // failure further down ends the whole read and leaves out partly filled, so the caller
        // must drop it.
        if (!readNode(in, depth + 1, depth > 0 ? id : 0, out)) {
            return false;
        }
    }
    return true;
}

// The first brand listed for a category wins; a second one for the same category would not be
// used.
const CityPois::Brand* brandOf(int32_t category) {
    for (const CityPois::Brand& brand : CityPois::kBrands) {
        if (brand.category == category) {
            return &brand;
        }
    }
    return nullptr;
}

}  // namespace

bool CityPois::loadPack(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // The upper limit also keeps the size within the int32_t that the stream takes.
    if (bytes.empty() || bytes.size() > kMaxPackBytes) {
        return false;
    }
    // The header value, then the tree; the icons after it are the client's alone.
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    int16_t header = 0;
    // Read into a local list first, so a tree that breaks off halfway leaves the present
    // categories and places as they were.
    std::vector<Category> categories;
    if (in.readShort(header) != ByteStream::kOk || !readNode(in, 0, 0, categories)) {
        return false;
    }
    setCategories(std::move(categories));
    return true;
}

void CityPois::setCategories(std::vector<Category> categories) {
    categories_ = std::move(categories);
    placePois();
}

void CityPois::placePois() {
    pois_.clear();
    std::vector<int32_t> housed;
    const std::vector<CityWorld::Street>& streets = world_.streets();
    for (size_t i = 0; i < streets.size(); ++i) {
        // A street kept here has at least one house number, so the span used as a divisor below is
        // never zero.
        if (streets[i].hasHouses && streets[i].lastHouse >= streets[i].firstHouse) {
            housed.push_back(static_cast<int32_t>(i));
        }
    }
    if (housed.empty()) {
        return;
    }
    // Counts leaves only, so inner categories do not shift the streets, house numbers and phone
    // numbers of the leaves after them.
    int32_t leafIndex = 0;
    for (const Category& category : categories_) {
        if (!category.leaf) {
            continue;
        }
        for (int32_t j = 0; j < kPerLeaf; ++j) {
            // Spreads the places over the streets. With 12 housed streets, leaf 2 and place 3 give
            // (10 + 21) % 12 = 7, the eighth housed street.
            const int32_t streetIndex =
                housed[static_cast<size_t>((leafIndex * 5 + j * 7) % static_cast<int32_t>(housed.size()))];
            const CityWorld::Street& street = streets[static_cast<size_t>(streetIndex)];
            const int32_t span = street.lastHouse - street.firstHouse + 1;
            // For houses 1 to 40, leaf 2 and place 3 give 1 + (39 + 6) % 40 = 6. Nothing here
            // stops two places from sharing a house.
            const int32_t number = street.firstHouse + (j * 13 + leafIndex * 3) % span;
            CityWorld::Place place;
            // A house that is not found is passed over, so a leaf can end up with fewer than
            // kPerLeaf places.
            if (world_.findHouse(streetIndex, number, place) != CityWorld::kOk) {
                continue;
            }
            Poi poi;
            const Brand* brand = j % kBrandEvery == 0 ? brandOf(category.id) : nullptr;
            if (brand != nullptr) {
                // A chain's place is known by the chain and its street.
                poi.name = std::string(brand->name) + " " + street.name;
                poi.brand = brand->number;
            } else {
                poi.name =
                    std::string(kNamePrefixes[static_cast<size_t>(j) % kNamePrefixes.size()]) +
                    " " + category.name;
                // When the prefixes have all been used they start again with a number: place 5 is
                // "Old Town" and the category's name, place 25 the same with " 3" after it.
                if (j >= static_cast<int32_t>(kNamePrefixes.size())) {
                    poi.name +=
                        " " + std::to_string(j / static_cast<int32_t>(kNamePrefixes.size()) + 1);
                }
            }
            // Leaf 2 and place 3 give "01632 960203". Each leaf has a block of 100 numbers, so
            // kPerLeaf must not go above 100 or the blocks would overlap.
            poi.phone = "01632 " + std::to_string(960000 + leafIndex * 100 + j);
            poi.street = std::to_string(number) + " " + street.name;
            poi.town = street.postcode + " " + world_.cityName();
            poi.category = category.id;
            poi.point = place.house;
            pois_.push_back(std::move(poi));
        }
        ++leafIndex;
    }
}

bool CityPois::within(int32_t category, int32_t ancestor) const {
    // Parents come first, so a walk up ends within the list's length.
    for (size_t steps = 0; steps <= categories_.size(); ++steps) {
        if (category == ancestor) {
            return true;
        }
        const auto found = std::find_if(categories_.begin(), categories_.end(),
                                        [category](const Category& c) { return c.id == category; });
        // The walk stops at a top-level category without comparing its parent 0, so 0 as ancestor
        // does not stand for all categories.
        if (found == categories_.end() || found->parent == 0) {
            return false;
        }
        category = found->parent;
    }
    return false;
}

std::string CityPois::lowerCase(std::string text) {
    for (char& c : text) {
        // The cast matters: tolower is undefined for negative values, which bytes above 127 would
        // be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<CityPois::Found> CityPois::search(int32_t category, const std::string& name,
                                              CityWorld::Point centre) const {
    const std::string wanted = lowerCase(name);
    std::vector<Found> found;
    for (const Poi& poi : pois_) {
        if (!within(poi.category, category)) {
            continue;
        }
        // An empty text matches every name.
        if (!wanted.empty() && lowerCase(poi.name).find(wanted) == std::string::npos) {
            continue;
        }
        // Converted before subtracting, so that coordinates far apart cannot overflow an integer.
        const double dx = static_cast<double>(poi.point.x) - centre.x;
        const double dy = static_cast<double>(poi.point.y) - centre.y;
        found.push_back({&poi, static_cast<int32_t>(std::lround(std::sqrt(dx * dx + dy * dy)))});
    }
    // Places at the same rounded distance keep the order they were placed in, so repeating a
    // search lists them alike.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.distance < b.distance; });
    return found;
}

}  // namespace kelvor
