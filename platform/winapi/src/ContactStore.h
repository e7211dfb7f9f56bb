#pragma once
// The phone's contacts as the device folder's "contacts.txt" holds them (its format is in
// DeviceFolder.h). Read whole on each load, so that what a test or another process wrote is
// what the next reader sees; the Pocket Outlook application and the contact chooser read it.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class ContactStore {
public:
    struct Address {
        std::u16string street;
        std::u16string city;
        std::u16string state;
        std::u16string postalCode;
        std::u16string country;
    };
    struct Phone {
        uint32_t property = 0;
        std::u16string number;
    };
    struct Contact {
        uint32_t oid = 0;
        std::u16string firstName;
        std::u16string lastName;
        std::vector<Phone> phones;
        Address home;
        Address work;
        Address other;

        // The number of the phone property; null when the contact has none.
        const std::u16string* phone(uint32_t property) const;
    };

    // The store of the device folder now; empty when the file is missing.
    static ContactStore load();
    // The same from the text of such a file.
    static ContactStore parse(const std::string& text);

    // The contact of the object id; null when the store has none.
    const Contact* find(uint32_t oid) const;
    const std::vector<Contact>& contacts() const { return contacts_; }
    // True when the file asks every log-on to fail.
    bool logonRefused() const { return logonRefused_; }

    // The store's file in the device folder.
    static constexpr const char* kFileName = "contacts.txt";

private:
    std::vector<Contact> contacts_;
    bool logonRefused_ = false;
};

}  // namespace kelvor
