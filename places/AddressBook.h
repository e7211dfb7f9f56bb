// The address book's store: up to 99 saved places, sorted by their lower-cased names, kept in
// "data/AddressBook" together with the counter the server's synchronisation last gave. Every
// change writes the whole file at once.
//
// File: version int32 (101; 100 has no counter; below 100 is refused), next-id counter int32,
// entry count int32 (above 99 read as 99), then the entries in their stored form.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "places/SavedLocation.h"

namespace kelvor {

class ByteStream;
class FileServices;
class RichLocationContext;

class AddressBook {
public:
    static constexpr const char* kPath = "data/AddressBook";
    static constexpr int32_t kVersion = 101;
    static constexpr int32_t kVersionWithoutCounter = 100;
    static constexpr int32_t kMaxEntries = 99;
    // A book of 99 places, each saved from a received message whose texts are as long as a
    // stored text may be, stays below this; a larger file is foreign and is not read.
    static constexpr int32_t kMaxFileBytes = 64 * 1024 * 1024;
    // A name taken from the place's title is cut to this many characters.
    static constexpr int32_t kMaxTakenNameLength = 50;

    using Entries = std::vector<std::unique_ptr<SavedLocation>>;

    AddressBook(FileServices& files, RichLocationContext& places);

    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    // Reads the file once: a file that does not read is kept aside (FileServices::keepAside),
    // then deleted, and the book starts empty; a missing file is replaced by an empty one.
    // Answers whether the file holds the entries.
    bool load();
    // Writes the file when something changed; answers whether the file holds the entries.
    bool save();
    // Writes the whole book in place of the old file, which stays untouched when the write
    // fails; true when the new file is complete.
    [[nodiscard]] bool writeTo();
    // Reads the file; on success its entries replace the book's. False for a file that is
    // missing, short, of a version below 100, or with an entry that does not read.
    [[nodiscard]] bool parse();
    // Empties the book and deletes the file; true when the file was deleted.
    bool deleteFile();
    // Empties the book and writes an empty file.
    void resetFile();

    // Stores a copy of entry: in place of the entry with the same non-zero id, else inserted
    // by name. Saves. Answers the entry's index.
    int32_t addOrUpdate(const SavedLocation& entry);
    // An index outside the book changes nothing.
    void removeAt(int32_t index);
    void removeById(int64_t id) { removeAt(indexOfId(id)); }
    // The last entry with that id, -1 when none.
    int32_t indexOfId(int64_t id) const;
    SavedLocation* entryAt(int32_t index) const;
    const Entries& entries() const { return entries_; }
    int32_t count() const { return static_cast<int32_t>(entries_.size()); }
    void clear() { entries_.clear(); }

    // An empty name takes the place's title; one longer than 50 characters is cut to 47 and
    // ".. ". A name the user typed stays as it is.
    static void normalizeName(SavedLocation& entry);

    int32_t nextId() const { return nextId_; }
    void setNextId(int32_t value);
    bool isSaved() const { return saved_; }

private:
    [[nodiscard]] bool parseBytes(std::vector<uint8_t>& bytes);
    [[nodiscard]] int32_t readEntries(ByteStream& stream, int32_t count, Entries& out);
    int32_t insertionIndex(const String& lowerName) const;

    FileServices& files_;
    RichLocationContext& places_;
    int32_t nextId_ = 0;
    Entries entries_;
    bool saved_ = false;
};

}  // namespace kelvor
