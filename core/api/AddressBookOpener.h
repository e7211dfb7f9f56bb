// What the core asks of the address book's handler (handler 650).
#pragma once

#include <cstdint>

namespace kelvor {

class AddressBookOpener {
public:
    virtual ~AddressBookOpener() = default;

    virtual void open(int32_t value) = 0;
};

}  // namespace kelvor
