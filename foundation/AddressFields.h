// One postal address as the address search takes it: seven texts and a number that is -1 for
// an address not stored yet. Copying copies all eight.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class AddressFields {
public:
    static constexpr int32_t kNew = -1;

    // An address of the given parts, each put into its own field (a null part as an empty
    // text); the seventh text empty and the number kNew. The parts come state first and then
    // country, the order in which the phone's contacts hand them over, while the fields hold
    // country first: each goes by its meaning, not by its place.
    static AddressFields fromParts(const String& state, const String& country, const String& city,
                                   const String& street, const String& houseNumber,
                                   const String& zipCode);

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
