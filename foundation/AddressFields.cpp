/*
 * Builds an address out of separate texts, turning null parts into empty ones on the way into the
 * fields.
 */
#include "foundation/AddressFields.h"

namespace kelvor {
namespace {

// A null part and an empty part come out alike, so readers of the fields need no null check.
String orEmpty(const String& text) { return text.isNull() ? String(u"") : text; }

}  // namespace

AddressFields AddressFields::fromParts(const String& state, const String& country,
                                       const String& city, const String& street,
                                       const String& houseNumber, const String& zipCode) {
    AddressFields address;
    address.country = orEmpty(country);
    address.state = orEmpty(state);
    address.city = orEmpty(city);
    address.street = orEmpty(street);
    address.houseNumber = orEmpty(houseNumber);
    address.zipCode = orEmpty(zipCode);
    address.phone = String(u"");
    return address;
}

}  // namespace kelvor
