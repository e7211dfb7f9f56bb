/*
 * Turns a contact's address into the flat text of a navigation request. Slots are filled by
 * fromAddress or set, and encode walks them by index, pairing each with the key at the same
 * position. The key table must therefore keep the Slot enum's order.
 */
#include "contacts_ext/NavigationRequest.h"

#include <algorithm>

namespace kelvor {
namespace {

constexpr const char16_t* kRequestKeys[NavigationRequest::kSlotCount] = {
    u"VERSION", u"ACTION",   u"LAT",      u"LON", u"STATE", u"COUNTRY",
    u"CITY",    u"STREET",   u"HOUSE_NO", u"ZIP_CODE", u"TEL", u"DESCRIPTION"};

}  // namespace

void NavigationRequest::fromAddress(const ContactAddress& address) {
    values_ = {};
    values_[kVersion] = u"1.0";
    values_[kAction] = u"NAVIGATE";
    values_[kState] = address.state;
    values_[kCountry] = address.country;
    values_[kCity] = address.city;
    values_[kStreet] = address.street;
    values_[kZipCode] = address.postalCode;
}

int32_t NavigationRequest::encode(WCHAR* buffer, int32_t capacity) const {
    size_t length = 0;
    const size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    const auto append = [&](const std::u16string& text) {
        // length never exceeds room, so the subtraction cannot wrap. With capacity 12,
        // "VERSION=1.0|" fits exactly (7+1+3+1); with 11 only the final "|" is refused, and the 11
        // units before it stay in the buffer.
        if (text.size() > room - length) {
            return false;
        }
        std::copy(text.begin(), text.end(), buffer + length);
        length += text.size();
        return true;
    };
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (values_[slot].empty()) {
            continue;
        }
        if (!append(kRequestKeys[slot]) || !append(u"=") || !append(values_[slot]) ||
            !append(u"|")) {
            return -1;
        }
    }
    return static_cast<int32_t>(length);
}

}  // namespace kelvor
