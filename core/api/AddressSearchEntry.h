// What the core asks of the address search (handler 601) when an address arrives from outside
// the search screens.
#pragma once

namespace kelvor {

class AddressFields;
class HandlerBase;
class String;

class AddressSearchEntry {
public:
    virtual ~AddressSearchEntry() = default;

    // The handler whose screen the search goes back to.
    virtual void pushLevel(HandlerBase* level) = 0;
    // Starts the search with the address and its description.
    virtual void searchForAddress(const AddressFields& fields, const String& description) = 0;
};

}  // namespace kelvor
