// One entry of the address book: a place with the name, description and phone number the user
// gave it, and the 64-bit id the server gave it (0 until it has one).
//
// Three forms:
// - stored (the file "data/AddressBook"): entry version int32 (2; 1 carries no id), id high
//   word, id low word, name, description, phone number, then the place's stored form, which
//   begins with its kind byte.
// - the writer's wire form (the address book change request, type 16; writeEntry):
//     id high, id low, name, description, phone, kind byte, place flag byte,
//     then the place's short form: for a plain or a rich place that begins with its kind byte
//     again; a stored place's short form has none.
// - the reader's wire form (the server's sync data answer, type 24):
//     id high, id low, name, description, phone, kind byte, one unused byte, place flag byte,
//     then the place's short form without its kind byte.
// The phone never reads what it wrote, so the two wire forms differ and stay as they are.
// The id is formed from its two words as unsigned halves, so it is written back as it was read.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/AddressBookEntry.h"

namespace kelvor {

class ByteStream;
class Location;
class RichLocationContext;

class SavedLocation final : public AddressBookEntry {
public:
    static constexpr int32_t kEntryVersion = 2;
    static constexpr int32_t kEntryVersionWithoutId = 1;

    // A reset entry: an empty plain place of kind -1, empty texts, id 0.
    explicit SavedLocation(RichLocationContext& places);

    SavedLocation(const SavedLocation&) = delete;
    SavedLocation& operator=(const SavedLocation&) = delete;

    static int64_t joinId(int32_t high, int32_t low);
    static int32_t highWord(int64_t id) { return static_cast<int32_t>(static_cast<uint64_t>(id) >> 32); }
    static int32_t lowWord(int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id)); }

    // stored: the file's form; else the writer's wire form. A stream status.
    [[nodiscard]] int32_t write(ByteStream& stream, bool stored) const;
    // stored: the file's form; else the reader's wire form. A stream status; on failure the
    // entry is reset.
    [[nodiscard]] int32_t read(ByteStream& stream, bool stored);
    [[nodiscard]] int32_t writeEntry(ByteStream& stream) const override;

    // Takes the id, the texts, a copy of the place and the context of other; resets with none.
    void copyFrom(const SavedLocation* other);
    // A new entry in this entry's context holding what copyFrom takes.
    std::unique_ptr<SavedLocation> copy() const;
    void reset();
    // Same texts and equal places; with withId the same id too.
    bool equalsIgnoringId(const SavedLocation& other, bool withId) const;

    RichLocationContext& places() const { return *places_; }

    SharedRef<Location> place;
    String name;
    String description;
    String phone;
    int64_t id = 0;

private:
    [[nodiscard]] int32_t readStored(ByteStream& stream);
    [[nodiscard]] int32_t readWire(ByteStream& stream);
    [[nodiscard]] int32_t readTexts(ByteStream& stream);
    [[nodiscard]] int32_t readId(ByteStream& stream);

    RichLocationContext* places_;
};

}  // namespace kelvor
