// A contact of the phone as its contact chooser hands it over: the name's two texts and up to
// three postal addresses (home, work, other), each owned and absent where the contact has none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/AddressFields.h"
#include "foundation/String.h"

namespace kelvor {

class ContactEntry {
public:
    static constexpr int32_t kHome = 0;
    static constexpr int32_t kWork = 1;
    static constexpr int32_t kOther = 2;
    static constexpr int32_t kAddressCount = 3;

    String firstName;
    String lastName;
    std::array<std::unique_ptr<AddressFields>, kAddressCount> addresses;

    // Address i (kHome, kWork or kOther); null when absent or i is outside them.
    const AddressFields* address(int32_t i) const;
    // How many of the three addresses are present.
    int32_t presentAddressCount() const;
};

}  // namespace kelvor
