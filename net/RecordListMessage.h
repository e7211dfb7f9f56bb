// Sends address book changes to the server: ids of entries and two lists of entries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "net/AddressBookEntry.h"
#include "net/ServerMessage.h"

namespace kelvor {

class RecordListMessage final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 16;
    static constexpr int32_t kReplyType = 1;
    // The mode the session handler sends.
    static constexpr int32_t kSessionMode = 1;
    // Each list's size travels in one byte.
    static constexpr int32_t kMaxItems = 255;

    explicit RecordListMessage(int32_t mode) : mode_(mode) {}

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return kReplyType; }

    // Each answers false (nothing added) when its list is full.
    bool addId(int64_t id);
    // The entries are the message's from now on.
    bool addEntry(std::unique_ptr<AddressBookEntry> entry);
    bool addSecondEntry(std::unique_ptr<AddressBookEntry> entry);
    // Empties the three lists.
    void reset();

    // What the lists hold: deletions (ids), additions and updates.
    int32_t idCount() const { return static_cast<int32_t>(ids_.size()); }
    int32_t entryCount() const { return static_cast<int32_t>(entries_.size()); }
    int32_t secondEntryCount() const { return static_cast<int32_t>(secondEntries_.size()); }
    // The added entry at index i, in the order sent; null outside the list.
    const AddressBookEntry* entryAt(int32_t i) const;

private:
    int32_t mode_;
    std::vector<int64_t> ids_;
    std::vector<std::unique_ptr<AddressBookEntry>> entries_;
    std::vector<std::unique_ptr<AddressBookEntry>> secondEntries_;
};

}  // namespace kelvor
