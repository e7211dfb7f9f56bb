// The body of an address search request (type 2), as the server reads it: the window of
// results asked for, the data set and region, the address texts, two reserved values and the
// free-text flag.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;

struct AddressSearchQuery {
    static constexpr int32_t kErrBadBody = -20;

    int32_t firstResult = 0;
    int32_t lastResult = 0;
    String dataSet;
    String regionCode;
    String countryText;
    String stateText;
    String city;
    String street;
    String houseNumber;
    String secondStreet;
    String postalCode;
    int32_t reservedA = -1;
    int32_t reservedB = -1;
    int32_t freeText = 0;  // 1: searched from a whole address

    // Reads a whole body: a short read's status (a cut body, or a text whose length runs past
    // the body), or kErrBadBody for bytes left over.
    [[nodiscard]] int32_t read(ByteStream& in);
};

}  // namespace kelvor
