// What the server answered to a request of the address book's synchronisation: for a fetch
// (answer 24) up to two stores' states with the ids deleted there and the entries changed
// there; for a change (answer 25) the ids the server gave the added entries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "places/SavedLocation.h"

namespace kelvor {

class StoredDataReply {
public:
    // Store kinds of a fetch answer's entries.
    static constexpr int32_t kAddressBook = 1;
    static constexpr int32_t kInbox = 2;
    // Only this many stores' entries are kept; the answer's further entries are skipped.
    static constexpr int32_t kMaxEntries = 2;

    struct Entry {
        int32_t kind = 0;
        // The address book's next-id counter, or the inbox's sequence value.
        int32_t value = 0;
        std::vector<int64_t> ids;
        std::vector<std::unique_ptr<SavedLocation>> records;
    };

    // The answer type it was read from: 24 or 25.
    int32_t answerType = 0;
    std::vector<Entry> entries;
    // Answer 25: the ids of the added entries, in the order they were sent.
    std::vector<int64_t> ids;
};

}  // namespace kelvor
