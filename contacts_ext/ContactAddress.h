// One postal address of a contact as the Contacts extension reads it; an empty text is a field
// the contact does not have.
#pragma once

#include <string>

namespace kelvor {

struct ContactAddress {
    std::u16string postalCode;
    std::u16string street;
    std::u16string city;
    std::u16string country;
    std::u16string state;
};

}  // namespace kelvor
