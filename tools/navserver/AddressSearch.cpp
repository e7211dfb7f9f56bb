/*
 * Turns an address request into a list of places by narrowing it step by step. The request must
 * first match the world's region and city; then its street text is matched against the street
 * names, and each match becomes junctions, a house or the middle of the street. Texts are trimmed
 * before they are compared, and street, city and region names compare without regard to letter
 * case. An empty list is the answer both for a request outside the city and for a street that
 * nothing matches.
 */
#include "tools/navserver/AddressSearch.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace kelvor {

namespace {

// Text indices of a place.
constexpr size_t kRegion = 0;
constexpr size_t kCity = 1;
constexpr size_t kStreet = 2;
constexpr size_t kNumber = 3;
constexpr size_t kSecondStreet = 4;
constexpr size_t kPostcode = 5;
constexpr size_t kDisplay = 6;

// A text of the request as UTF-8, without the spaces around it.
std::string trimmed(const String& text) {
    // A conversion that yields no bytes counts as an empty text, so callers need no separate
    // check.
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    std::string out = bytes ? std::string(bytes.get()) : std::string();
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!out.empty() && space(static_cast<unsigned char>(out.back()))) out.pop_back();
    size_t start = 0;
    while (start < out.size() && space(static_cast<unsigned char>(out[start]))) ++start;
    return out.substr(start);
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool beginsWith(const std::string& text, const std::string& prefix) {
    // The length test comes first because std::equal reads as many characters of the text as the
    // prefix has. An empty prefix matches every text.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && beginsWith(a, b);
}

// Postcodes compare without their spaces and letter case ("ta1 1ab" is "TA1 1AB").
std::string postcodeKey(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') out.push_back(lower(c));
    }
    return out;
}

}  // namespace

int32_t AddressSearch::leadingNumber(const std::string& text) {
    int32_t number = 0;
    for (const char c : text) {
        // The limit is tested before a digit is added, so the result stays at or below 1000009 and
        // cannot overflow. Longer input is cut, not refused: "1234567" gives 123456.
        if (c < '0' || c > '9' || number > 100000) break;
        number = number * 10 + (c - '0');
    }
    return number;
}

void AddressSearch::splitHouseNumber(std::string& street, std::string& number) {
    size_t digits = 0;
    while (digits < street.size() && street[digits] >= '0' && street[digits] <= '9') ++digits;
    size_t name = digits;
    while (name < street.size() && street[name] == ' ') ++name;
    // Digits must be followed by a space and then a name. "81 Alder Street" splits into "81" and
    // "Alder Street", while "12b Alder Street" and "81" stay whole.
    if (digits == 0 || name == digits || name == street.size()) {
        return;
    }
    // The number is copied out before the street is cut, since the cut drops those digits.
    number = street.substr(0, digits);
    street = street.substr(name);
}

bool AddressSearch::inTheCity(const AddressSearchQuery& query) const {
    // A search from a whole address sends no region: the world's own is meant.
    const std::string region = trimmed(query.regionCode);
    if (!(query.freeText == 1 && region.empty()) && !sameText(region, world_.regionCode())) {
        return false;
    }
    const std::string city = trimmed(query.city);
    // A city that is given decides alone; the postcode is looked at only when the city is empty.
    if (!city.empty()) {
        return sameText(city, world_.cityName());
    }
    const std::string postcode = postcodeKey(trimmed(query.postalCode));
    // With neither city nor postcode the request matches nothing, rather than falling back to this
    // city.
    return !postcode.empty() &&
           std::any_of(world_.postcodes().begin(), world_.postcodes().end(),
                       [&](const std::string& own) { return postcodeKey(own) == postcode; });
}

PlaceFormWriter::Place AddressSearch::placeAt(int32_t kind, CityWorld::Point point) const {
    PlaceFormWriter::Place place;
    place.kind = kind;
    place.texts[kRegion] = world_.regionCode();
    place.texts[kCity] = world_.cityName();
    // Both coordinates are unset together when the point has no degrees, so a place never carries
    // half a position.
    if (!CityWorld::toDegrees(point, place.latitude, place.longitude)) {
        place.latitude = place.longitude = PlaceFormWriter::kUnset;
    }
    return place;
}

std::vector<PlaceFormWriter::Place> AddressSearch::find(const AddressSearchQuery& query) const {
    std::vector<PlaceFormWriter::Place> found;
    if (!inTheCity(query)) {
        return found;
    }
    const std::string& city = world_.cityName();
    std::string street = trimmed(query.street);
    std::string numberText = trimmed(query.houseNumber);
    // A house number sent in its own field wins; the street's text is then left untouched.
    if (query.freeText == 1 && numberText.empty()) {
        // A whole address (a contact's, a message's) holds its house number in the street's
        // text, in front of the name: "81 Alder Street".
        splitHouseNumber(street, numberText);
    }
    if (street.empty()) {
        PlaceFormWriter::Place place = placeAt(kKindCity, world_.centre());
        place.texts[kDisplay] = city;
        found.push_back(place);
        return found;
    }

    // The streets with houses that the text names, one per name, in name order.
    const std::vector<CityWorld::Street>& streets = world_.streets();
    // Indices into the world's streets are kept rather than names, because the house, middle and
    // junction lookups below take the index.
    std::vector<int32_t> named;
    for (size_t s = 0; s < streets.size(); ++s) {
        if (!streets[s].hasHouses || !beginsWith(streets[s].name, street)) continue;
        const bool seen = std::any_of(named.begin(), named.end(), [&](int32_t other) {
            return streets[static_cast<size_t>(other)].name == streets[s].name;
        });
        // The first street of a name stands for all that share it, so later lookups for that name
        // use this index only.
        if (!seen) named.push_back(static_cast<int32_t>(s));
    }
    // Names are unique by now, so the order is fully settled; the comparison is by character code,
    // with capitals before small letters.
    std::sort(named.begin(), named.end(), [&](int32_t a, int32_t b) {
        return streets[static_cast<size_t>(a)].name < streets[static_cast<size_t>(b)].name;
    });

    const std::string second = trimmed(query.secondStreet);
    const int32_t number = leadingNumber(numberText);
    for (const int32_t id : named) {
        const CityWorld::Street& candidate = streets[static_cast<size_t>(id)];
        // A second street text takes precedence over a house number, and a street without a
        // matching junction then adds nothing, not even itself.
        if (!second.empty()) {
            // Each junction with a street of houses that the second text names.
            for (size_t o = 0; o < streets.size(); ++o) {
                const CityWorld::Street& other = streets[o];
                // Streets that share the candidate's name are passed over, so a street is not
                // reported as crossing itself.
                if (!other.hasHouses || other.name == candidate.name ||
                    !beginsWith(other.name, second)) {
                    continue;
                }
                for (const CityWorld::Point at : world_.junctions(id, static_cast<int32_t>(o))) {
                    PlaceFormWriter::Place place = placeAt(kKindJunction, at);
                    place.texts[kStreet] = candidate.name;
                    place.texts[kSecondStreet] = other.name;
                    place.texts[kPostcode] = candidate.postcode;
                    place.texts[kDisplay] = candidate.name + " / " + other.name + ", " + city;
                    found.push_back(place);
                }
            }
            continue;
        }
        CityWorld::Place at;
        // A number the street does not have falls through to the street's middle, so the user
        // still gets the street. If that lookup fails too, the street is left out.
        if (!numberText.empty() && world_.findHouse(id, number, at) == CityWorld::kOk) {
            // A house is placed at the house itself, whereas a street result uses the point on the
            // street.
            PlaceFormWriter::Place place = placeAt(kKindHouse, at.house);
            place.texts[kStreet] = candidate.name;
            place.texts[kNumber] = std::to_string(number);
            place.texts[kPostcode] = candidate.postcode;
            place.texts[kDisplay] = std::to_string(number) + " " + candidate.name + ", " + city;
            found.push_back(place);
        } else if (world_.findMiddle(id, at) == CityWorld::kOk) {
            PlaceFormWriter::Place place = placeAt(kKindStreet, at.point);
            place.texts[kStreet] = candidate.name;
            place.texts[kPostcode] = candidate.postcode;
            place.texts[kDisplay] = candidate.name + ", " + city;
            found.push_back(place);
        }
    }
    return found;
}

}  // namespace kelvor
