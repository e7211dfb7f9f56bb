// The server's answer to an address search (answer 4): the number of places that matched,
// the index of the first place sent, then the places sent, each a kind byte and its form as
// PlaceFormWriter writes it.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvor {

class ByteStream;

struct AddressSearchAnswer {
    static constexpr int32_t kAnswerType = 4;

    int32_t totalMatches = 0;
    int32_t firstIndex = 0;
    std::vector<std::vector<uint8_t>> places;  // each written by PlaceFormWriter

    // Stops at the first failed write and answers its status.
    [[nodiscard]] int32_t write(ByteStream& out) const;
};

}  // namespace kelvor
