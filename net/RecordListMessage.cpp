/*
 * Gathers ids and two lists of entries, then writes them as one message: the mode, the three list
 * sizes, and after them the lists in the same order as their sizes. The limit on each list is kept
 * while adding, so writing needs no check of its own.
 */
#include "net/RecordListMessage.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

template <typename T>
bool addTo(std::vector<T>& list, T item) {
    // A 256th item would make a size that one byte cannot hold. The item came by value, so a
    // refused entry is destroyed here and the caller does not get it back.
    if (list.size() >= static_cast<size_t>(RecordListMessage::kMaxItems)) {
        return false;
    }
    list.push_back(std::move(item));
    return true;
}

int32_t writeEntries(ByteStream& stream,
                     const std::vector<std::unique_ptr<AddressBookEntry>>& entries) {
    int32_t result = ByteStream::kOk;
    for (const auto& entry : entries) {
        // After a failed write the loop runs on without writing, so the first failure's status is
        // the answer.
        if (result == ByteStream::kOk) result = entry->writeEntry(stream);
    }
    return result;
}

}  // namespace

bool RecordListMessage::addId(int64_t id) { return addTo(ids_, id); }

bool RecordListMessage::addEntry(std::unique_ptr<AddressBookEntry> entry) {
    // A null entry is refused as well, because writeEntries uses each pointer unchecked.
    return entry != nullptr && addTo(entries_, std::move(entry));
}

bool RecordListMessage::addSecondEntry(std::unique_ptr<AddressBookEntry> entry) {
    return entry != nullptr && addTo(secondEntries_, std::move(entry));
}

const AddressBookEntry* RecordListMessage::entryAt(int32_t i) const {
    if (i < 0 || i >= entryCount()) return nullptr;
    return entries_[static_cast<size_t>(i)].get();
}

void RecordListMessage::reset() {
    ids_.clear();
    entries_.clear();
    secondEntries_.clear();
}

int32_t RecordListMessage::write(ByteStream& stream) const {
    int32_t result = stream.writeByte(mode_);
    if (result == ByteStream::kOk) result = stream.writeByte(static_cast<int32_t>(ids_.size()));
    if (result == ByteStream::kOk) result = stream.writeByte(static_cast<int32_t>(entries_.size()));
    if (result == ByteStream::kOk)
        result = stream.writeByte(static_cast<int32_t>(secondEntries_.size()));
    for (const int64_t id : ids_) {
        // Each id goes out as two ints, high half first: 0x100000002 is written as 1, then 2.
        const auto bits = static_cast<uint64_t>(id);
        if (result == ByteStream::kOk)
            result = stream.writeInt(static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
        if (result == ByteStream::kOk)
            result = stream.writeInt(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    }
    if (result == ByteStream::kOk) result = writeEntries(stream, entries_);
    if (result == ByteStream::kOk) result = writeEntries(stream, secondEntries_);
    return result;
}

}  // namespace kelvor
