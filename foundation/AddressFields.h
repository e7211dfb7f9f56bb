// One postal address as the address search takes it: seven texts and a number that is -1 for
// an address not stored yet. Copying copies all eight.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class AddressFields {
public:
    static constexpr int32_t kNew = -1;

    String country;
    String state;
    String city;
    String street;
    String houseNumber;
    String zipCode;
    // The seventh text; the address search reads it as a phone number.
    String phone;
    int32_t number = kNew;
};

}  // namespace kelvor
