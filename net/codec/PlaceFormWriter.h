// The place forms of server answers, written from their byte layout alone (not through the
// client's place classes), so that the client's readers are checked against an independent
// writer: the plain location form of any kind, the stored place of a search result with its
// list of string pairs, and the rich place's own form. Each form starts with its kind byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {

class ByteStream;

class PlaceFormWriter {
public:
    static constexpr int32_t kUnset = INT32_MIN;
    static constexpr int32_t kKindStored = 13;
    static constexpr int32_t kKindRich = 15;
    // The class tag the rich form carries after its kind.
    static constexpr int32_t kRichClassTag = 0;

    // The location form: kind, seven texts, latitude, longitude, four values, a byte.
    struct Place {
        int32_t kind = -1;
        // 1 state code ("GB--"), 2 city, 3 street, 4 house number, 5 second street or other,
        // 6 postal code, 7 description line; UTF-8.
        std::array<std::string, 7> texts;
        int32_t latitude = kUnset;  // microdegrees
        int32_t longitude = kUnset;
        std::array<int32_t, 4> values{kUnset, kUnset, kUnset, kUnset};
        int32_t byteValue = 2;
    };

    // A stored place as the server sends it: the value pair, six of its own texts, the
    // location form (whose kind byte is the kind the place had), a value, the category id and
    // a list of string pairs, which the client reads and drops.
    struct Stored {
        int32_t pairHigh = -1;
        int32_t pairLow = kUnset;
        // Its own texts 2, 3, 4, 5, 7 and 6, in the order they travel.
        std::array<std::string, 6> texts;
        Place place;
        int32_t storedValue = kUnset;
        int32_t iconId = 1;
        std::vector<std::pair<std::string, std::string>> list;
    };

    // A rich place: name, position, full description, short description, phone number, image
    // name and named fields (at most 255: their count travels in one byte).
    struct Rich {
        std::string name;
        int32_t latitude = kUnset;
        int32_t longitude = kUnset;
        std::string fullDescription;
        std::string shortDescription;
        std::string phoneNumber;
        std::string image;
        std::vector<std::pair<std::string, std::string>> fields;
    };

    // A rich place with more named fields than its count byte can hold.
    static constexpr int32_t kErrTooManyFields = -21;

    // Each stops at the first failed write and answers its status.
    [[nodiscard]] static int32_t writePlace(ByteStream& out, const Place& place);
    // Kind 13, then the stored form.
    [[nodiscard]] static int32_t writeStored(ByteStream& out, const Stored& stored);
    // The stored form alone, without the kind byte before it: each result of a
    // point-of-interest page travels so, its class known from the answer.
    [[nodiscard]] static int32_t writeStoredForm(ByteStream& out, const Stored& stored);
    // Kind 15, then the rich form.
    [[nodiscard]] static int32_t writeRich(ByteStream& out, const Rich& rich);

private:
    // The location form after its kind byte.
    [[nodiscard]] static int32_t writeLocationBody(ByteStream& out, const Place& place);
};

}  // namespace kelvor
