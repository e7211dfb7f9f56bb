// The bodies of the address book's and the inbox's sync requests as the server reads them:
// the fetch (type 15: a count byte, per store a kind byte and a 32-bit value, then seven fixed
// bytes) and the change (type 16: a mode byte, three count bytes for deletions, additions and
// updates, the deleted ids as high and low words, then the entries in the writer's form:
// id high, id low, name, description, phone, kind byte, flag byte, the place's short form,
// which for a plain or rich place begins with its kind byte again and for a stored place
// (kind 13) does not).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class RichLocationContext;

class StoredDataQuery {
public:
    // Store kinds of a fetch.
    static constexpr int32_t kAddressBook = 1;
    static constexpr int32_t kInbox = 2;

    // An entry as the server keeps it: its place's short form without the kind byte, so that
    // the answer can write it in the reader's form.
    struct Entry {
        int64_t id = 0;
        String name;
        String description;
        String phone;
        int32_t kind = 0;
        bool flag = true;
        std::vector<uint8_t> placeForm;
    };

    // Type 15: (store kind, value) per store.
    std::vector<std::pair<int32_t, int32_t>> states;
    // Type 16.
    int32_t mode = 0;
    std::vector<int64_t> deletions;
    std::vector<Entry> additions;
    std::vector<Entry> updates;

    // A stream status; Location::kErrBadRecord for a place form that does not read.
    [[nodiscard]] int32_t readFetch(ByteStream& stream);
    [[nodiscard]] int32_t readChange(ByteStream& stream, RichLocationContext& places);

    // One entry in the writer's form.
    [[nodiscard]] static int32_t readEntry(ByteStream& stream, RichLocationContext& places,
                                           Entry& out);
};

}  // namespace kelvor
