/*
 * Parses the text of the contacts file into a ContactStore. parse goes line by line and keeps a
 * pointer to the contact whose block is open; takeLine fills that contact in place. Malformed or
 * unknown lines are skipped without an error, so a damaged file still gives the contacts that can
 * be read. The lookups return pointers into the store, which must outlive them.
 */
#include "platform/winapi/src/ContactStore.h"

#include <cstdlib>
#include <sstream>

#include "foundation/Utf8.h"
#include "platform/winapi/src/DeviceFolder.h"

namespace kelvor {
namespace {

// A number of 1 to 0x7fffffff, decimal or 0x hex, or of any 32 bits for a property.
bool readNumber(const std::string& word, uint32_t high, uint32_t& value) {
    // strtoull would accept a sign and turn "-1" into a huge value, so signs are refused first.
    if (word.empty() || word[0] == '-' || word[0] == '+') {
        return false;
    }
    char* end = nullptr;
    // Base 0 takes "0x1F" as 31, but also reads a leading 0 as octal: "010" is 8. A number too
    // large for the type comes back as the maximum and fails the test against high.
    const unsigned long long number = std::strtoull(word.c_str(), &end, 0);
    if (*end != '\0' || number == 0 || number > high) {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

// The rest of the line after the words already read, without the blanks before it.
std::string restOf(std::istream& words) {
    std::string rest;
    std::getline(words, rest);
    const size_t start = rest.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : rest.substr(start);
}

// Returns a pointer into the address, so the caller writes the field directly; null stands for an
// unknown field name.
std::u16string* fieldOf(ContactStore::Address& address, const std::string& name) {
    if (name == "street") {
        return &address.street;
    }
    if (name == "city") {
        return &address.city;
    }
    if (name == "state") {
        return &address.state;
    }
    if (name == "postal") {
        return &address.postalCode;
    }
    if (name == "country") {
        return &address.country;
    }
    return nullptr;
}

// Takes one line of a contact's block into contact; unknown lines are skipped.
void takeLine(ContactStore::Contact& contact, const std::string& kind, std::istream& words) {
    // A repeated name line replaces the earlier one, whereas phone lines add up.
    if (kind == "first" || kind == "last") {
        (kind == "first" ? contact.firstName : contact.lastName) = wideOf(restOf(words));
    } else if (kind == "phone") {
        std::string property;
        uint32_t value = 0;
        if (words >> property && readNumber(property, 0xffffffffu, value)) {
            contact.phones.push_back(ContactStore::Phone{value, wideOf(restOf(words))});
        }
    } else if (kind == "home" || kind == "work" || kind == "other") {
        ContactStore::Address& address = kind == "home"   ? contact.home
                                         : kind == "work" ? contact.work
                                                          : contact.other;
        std::string name;
        // With no word left, name stays empty and matches no field, so the line is skipped.
        words >> name;
        if (std::u16string* field = fieldOf(address, name); field != nullptr) {
            *field = wideOf(restOf(words));
        }
    }
}

}  // namespace

const std::u16string* ContactStore::Contact::phone(uint32_t property) const {
    // When a property was listed twice, the first entry wins.
    for (const Phone& entry : phones) {
        if (entry.property == property) {
            return &entry.number;
        }
    }
    return nullptr;
}

ContactStore ContactStore::load() { return parse(DeviceFolder::readFile(kFileName)); }

ContactStore ContactStore::parse(const std::string& text) {
    ContactStore store;
    std::istringstream lines(text);
    std::string line;
    // The block being read; a "contact" line with a bad or repeated id skips its block.
    Contact* current = nullptr;
    while (std::getline(lines, line)) {
        // getline removes only '\n', so the '\r' of a CRLF file would otherwise end up in names
        // and numbers.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind.empty() || kind[0] == '#') {
            continue;
        }
        if (kind == "logon") {
            std::string value;
            words >> value;
            // The last logon line decides. It may stand inside a contact's block without closing
            // it.
            store.logonRefused_ = value == "refused";
        } else if (kind == "contact") {
            std::string word;
            uint32_t oid = 0;
            // Cleared before the checks, so that the lines after a refused "contact" line do not
            // land in the previous contact. It also drops a pointer that the push_back below may
            // invalidate by moving the vector's elements.
            current = nullptr;
            // With "contact 5" given twice, the first block is kept and the second is skipped
            // whole.
            if (words >> word && readNumber(word, 0x7fffffffu, oid) && store.find(oid) == nullptr) {
                store.contacts_.push_back(Contact{});
                current = &store.contacts_.back();
                current->oid = oid;
            }
        } else if (current != nullptr) {
            // Lines before the first accepted contact do not get here, as no block is open.
            takeLine(*current, kind, words);
        }
    }
    return store;
}

const ContactStore::Contact* ContactStore::find(uint32_t oid) const {
    for (const Contact& contact : contacts_) {
        if (contact.oid == oid) {
            return &contact;
        }
    }
    return nullptr;
}

}  // namespace kelvor
