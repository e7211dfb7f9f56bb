/*
 * Pins down where each address part lands and how a contact hands out its optional addresses. The
 * parts are all strings, so swapped arguments would still compile; distinct sample values make
 * such a swap visible.
 */
#include "foundation/AddressFields.h"

#include <gtest/gtest.h>

#include "foundation/ContactEntry.h"

namespace kelvor {
namespace {

TEST(AddressFieldsTest, FromPartsPutsEachPartIntoItsOwnField) {
    const AddressFields address =
        AddressFields::fromParts(String("Kent"), String("UK"), String("Ashford"),
                                 String("Main Street"), String("12"), String("TN24 8AA"));
    // State comes first among the parts, country first among the fields: neither is swapped.
    EXPECT_TRUE(address.state.equals("Kent"));
    EXPECT_TRUE(address.country.equals("UK"));
    EXPECT_TRUE(address.city.equals("Ashford"));
    EXPECT_TRUE(address.street.equals("Main Street"));
    EXPECT_TRUE(address.houseNumber.equals("12"));
    EXPECT_TRUE(address.zipCode.equals("TN24 8AA"));
    EXPECT_TRUE(address.phone.equals(""));
    // The "12" goes only to houseNumber; the separate integer field stays at -1.
    EXPECT_EQ(address.number, -1);
}

TEST(AddressFieldsTest, FromPartsTakesANullPartAsEmpty) {
    const AddressFields address =
        AddressFields::fromParts(String(), String(), String(), String(), String(), String());
    // Six fields receive a null argument and phone has no argument at all, yet all seven must be
    // empty and not null.
    for (const String* field : {&address.country, &address.state, &address.city, &address.street,
                                &address.houseNumber, &address.zipCode, &address.phone}) {
        EXPECT_FALSE(field->isNull());
        EXPECT_EQ(field->length(), 0);
    }
}

TEST(AddressFieldsTest, AContactCountsItsPresentAddresses) {
    ContactEntry contact;
    EXPECT_EQ(contact.presentAddressCount(), 0);
    contact.addresses[ContactEntry::kOther] = std::make_unique<AddressFields>();
    EXPECT_EQ(contact.presentAddressCount(), 1);
    EXPECT_EQ(contact.address(ContactEntry::kWork), nullptr);
    EXPECT_NE(contact.address(ContactEntry::kOther), nullptr);
    // An index outside the slots gives the same nullptr as an empty slot, so callers need a single
    // check.
    EXPECT_EQ(contact.address(3), nullptr);
    EXPECT_EQ(contact.address(-1), nullptr);
}

}  // namespace
}  // namespace kelvor
