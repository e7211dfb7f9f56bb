/*
 * Looks into the address slots without handing over ownership: a pointer answered here is valid
 * only while the entry keeps that address.
 */
#include "foundation/ContactEntry.h"

namespace kelvor {

const AddressFields* ContactEntry::address(int32_t i) const {
    return i >= 0 && i < kAddressCount ? addresses[static_cast<size_t>(i)].get() : nullptr;
}

int32_t ContactEntry::presentAddressCount() const {
    int32_t count = 0;
    for (const auto& address : addresses) {
        count += address != nullptr ? 1 : 0;
    }
    return count;
}

}  // namespace kelvor
