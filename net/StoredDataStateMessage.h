// Tells the server the state of the data stored on the phone (address book, inbox), so that it
// can send what changed.
#pragma once

#include <cstdint>
#include <vector>

#include "net/ServerMessage.h"

namespace kelvor {

class StoredDataStateMessage final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 15;
    static constexpr int32_t kReplyType = 1;
    // Store kinds.
    static constexpr int32_t kAddressBook = 1;
    static constexpr int32_t kInbox = 2;
    // The entry count travels in one byte.
    static constexpr int32_t kMaxEntries = 255;

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return kReplyType; }

    // Adds the state value of one store; false (nothing added) when the list is full.
    bool addEntry(int32_t storeKind, int32_t value);
    int32_t entryCount() const { return static_cast<int32_t>(kinds_.size()); }

private:
    std::vector<uint8_t> kinds_;
    std::vector<int32_t> values_;
};

}  // namespace kelvor
