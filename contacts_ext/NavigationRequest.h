// The navigation request that the Contacts extension hands to the program: twelve keyed slots,
// written as "KEY=value|" for each slot that holds a text, in slot order. Values are not
// escaped (the program's parser splits at the first "|"), so a value with "|" or "=" cuts or
// splits its pair there: the format stays as the program reads it.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "contacts_ext/ContactAddress.h"

namespace kelvor {

class NavigationRequest {
public:
    enum Slot : int32_t {
        kVersion,
        kAction,
        kLatitude,
        kLongitude,
        kState,
        kCountry,
        kCity,
        kStreet,
        kHouseNumber,
        kZipCode,
        kPhone,
        kDescription,
        kSlotCount,
    };
    // The encoder's buffer, in UTF-16 units.
    static constexpr int32_t kBufferUnits = 8192;

    // The request for an address: version "1.0", action "NAVIGATE", and the address's state,
    // country, city, street and postal code where it has them.
    void fromAddress(const ContactAddress& address);
    void set(Slot slot, std::u16string value) { values_[slot] = std::move(value); }
    const std::u16string& value(Slot slot) const { return values_[slot]; }

    // Writes the text into buffer, no terminator; its length in units, or -1 (buffer unchanged
    // past capacity) when it needs more than capacity units.
    [[nodiscard]] int32_t encode(WCHAR* buffer, int32_t capacity) const;

private:
    std::array<std::u16string, kSlotCount> values_;
};

}  // namespace kelvor
