// The address search request (type 2, answered with answer 4): the window of results asked
// for, the data set and region to search in, the address texts and the free-text flag.
#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class ByteStream;

class AddressRecord final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 2;
    static constexpr int32_t kReplyType = 3;
    // The answer that carries the found places.
    static constexpr int32_t kAnswerType = 4;
    // Results asked for per request.
    static constexpr int32_t kPageSize = 100;
    static constexpr int32_t kReserved = -1;

    // The body: the two result indices, the eight texts of the search, the reserved value
    // twice and the flag; texts as 16-bit byte length and UTF-8, null texts as empty ones.
    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return kReplyType; }

    int32_t firstResult = 0;
    int32_t lastResult = 0;
    String dataSet;
    String regionCode;
    // The first two texts of a whole address.
    String countryText;
    String stateText;
    String city;
    String street;
    String houseNumber;
    String secondStreet;
    String postalCode;
    int32_t reserved = kReserved;
    // 1 for a search from a whole address.
    int32_t freeText = 0;
};

}  // namespace kelvor
