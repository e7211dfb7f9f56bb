// The server's answers to the sync requests: answer 24 (sync data: a count byte, per store a
// header of kind byte, 32-bit value, 16-bit id count and 16-bit record count; then per store
// its ids as high and low words and its records in the reader's form: id high, id low, name,
// description, phone, kind byte, one unused byte, flag byte, the place's short form without
// its kind byte) and answer 25 (a count byte and the ids given to the added entries).
#pragma once

#include <cstdint>
#include <vector>

#include "net/codec/StoredDataQuery.h"

namespace kelvor {

class ByteStream;

class StoredDataAnswer {
public:
    static constexpr int32_t kSyncData = 24;
    static constexpr int32_t kChangeDone = 25;

    struct Store {
        int32_t kind = 0;
        int32_t value = 0;
        std::vector<int64_t> ids;
        std::vector<StoredDataQuery::Entry> records;
    };

    [[nodiscard]] static int32_t writeSyncData(ByteStream& stream, const std::vector<Store>& stores);
    [[nodiscard]] static int32_t writeAddedIds(ByteStream& stream, const std::vector<int64_t>& ids);
    [[nodiscard]] static int32_t writeEntry(ByteStream& stream, const StoredDataQuery::Entry& entry);
};

}  // namespace kelvor
