// An address book entry as the record list request carries it. The places code owns what an
// entry is; the request only needs it to write itself.
#pragma once

#include <cstdint>

namespace kelvor {

class ByteStream;

class AddressBookEntry {
public:
    virtual ~AddressBookEntry() = default;

    // Writes the entry in its stream form without the leading version; stops at the first
    // failed write and answers its status.
    [[nodiscard]] virtual int32_t writeEntry(ByteStream& stream) const = 0;
};

}  // namespace kelvor
