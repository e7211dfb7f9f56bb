#include "places/AddressBook.h"

#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <utility>

namespace kelvor {

namespace {

constexpr int32_t kStreamSize = 2048;
constexpr int32_t kCutLength = 47;

}  // namespace

AddressBook::AddressBook(FileServices& files, RichLocationContext& places)
    : files_(files), places_(places) {}

bool AddressBook::load() {
    if (saved_) return true;
    std::vector<uint8_t> bytes;
    const auto status = files_.readWholeFile(String(kPath), kMaxFileBytes, bytes);
    if (status == FileServices::ReadStatus::kMissing) {
        resetFile();
    } else if (status != FileServices::ReadStatus::kOk || !parseBytes(bytes)) {
        // Kept aside whole first: one entry that does not read must not take the others
        // beyond recovery.
        (void)files_.keepAside(String(kPath));
        (void)deleteFile();
    }
    return saved_;
}

bool AddressBook::save() {
    if (!saved_) saved_ = writeTo();
    return saved_;
}

bool AddressBook::writeTo() {
    ByteStream stream(kStreamSize);
    bool ok = stream.writeInt(kVersion) == ByteStream::kOk &&
              stream.writeInt(nextId_) == ByteStream::kOk &&
              stream.writeInt(count()) == ByteStream::kOk;
    for (size_t i = 0; ok && i < entries_.size(); ++i) {
        ok = entries_[i]->write(stream, true) == ByteStream::kOk;
    }
    // Written under a temporary name and put in place whole: a write cut short leaves the old
    // book, not a cut file that the next start would throw away with every entry.
    return ok && files_.replaceWholeFile(String(kPath), stream.readPointer(), stream.available());
}

bool AddressBook::parse() {
    std::vector<uint8_t> bytes;
    return files_.readWholeFile(String(kPath), kMaxFileBytes, bytes) ==
               FileServices::ReadStatus::kOk &&
           parseBytes(bytes);
}

bool AddressBook::parseBytes(std::vector<uint8_t>& bytes) {
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t version = 0;
    if (stream.readInt(version) != ByteStream::kOk || version < kVersionWithoutCounter) {
        return false;
    }
    int32_t counter = 0;
    if (version > kVersionWithoutCounter && stream.readInt(counter) != ByteStream::kOk) {
        return false;
    }
    int32_t count = 0;
    if (stream.readInt(count) != ByteStream::kOk) return false;
    // A negative count reads as an empty book; entries past the 99th are left unread.
    count = std::clamp(count, 0, kMaxEntries);
    Entries read;
    if (readEntries(stream, count, read) != ByteStream::kOk) return false;
    entries_ = std::move(read);
    nextId_ = counter;
    saved_ = true;
    return true;
}

int32_t AddressBook::readEntries(ByteStream& stream, int32_t count, Entries& out) {
    // Entries are made one at a time as they read, so a count larger than the bytes behind it
    // fails at the first short read without reserving anything for it.
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<SavedLocation>(places_);
        const int32_t status = entry->read(stream, true);
        if (status != ByteStream::kOk) return status;
        out.push_back(std::move(entry));
    }
    return ByteStream::kOk;
}

bool AddressBook::deleteFile() {
    clear();
    entries_.shrink_to_fit();
    saved_ = false;
    return files_.DeleteFile(String(kPath));
}

void AddressBook::resetFile() {
    (void)deleteFile();
    saved_ = writeTo();
}

void AddressBook::normalizeName(SavedLocation& entry) {
    if (!entry.name.isNull() && entry.name.length() > 0) return;
    String title = entry.place->titleText(true);
    if (title.isNull()) title = String(u"");
    if (title.length() > kMaxTakenNameLength) {
        title = String(title.substring(0, kCutLength), ".. ");
    }
    entry.name = title;
}

int32_t AddressBook::insertionIndex(const String& lowerName) const {
    int32_t index = 0;
    int32_t low = 0;
    int32_t high = count() - 1;
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        index = mid;
        const int32_t order = lowerName.compare(entries_[mid]->name.toLowerCase());
        if (order == 0) break;
        if (order < 0) {
            high = mid - 1;
        } else {
            index = low = mid + 1;
        }
    }
    return index;
}

int32_t AddressBook::addOrUpdate(const SavedLocation& entry) {
    auto copy = std::make_unique<SavedLocation>(places_);
    copy->copyFrom(&entry);
    // What the book keeps is what its file can hold and give back.
    copy->name = ByteStream::fitText(copy->name);
    copy->description = ByteStream::fitText(copy->description);
    copy->phone = ByteStream::fitText(copy->phone);
    copy->place->fitTexts();
    normalizeName(*copy);
    if (copy->id != 0) {
        for (int32_t i = 0; i < count(); ++i) {
            if (entries_[i]->id == copy->id) {
                entries_[i]->copyFrom(copy.get());
                saved_ = false;
                (void)save();
                return i;
            }
        }
    }
    // The place keeps the entry's name as its own title in the stored form.
    copy->place->title = copy->name;
    const int32_t index = insertionIndex(copy->name.toLowerCase());
    entries_.insert(entries_.begin() + index, std::move(copy));
    saved_ = false;
    (void)save();
    return index;
}

void AddressBook::removeAt(int32_t index) {
    if (index < 0 || index >= count()) return;
    entries_.erase(entries_.begin() + index);
    saved_ = false;
    (void)save();
}

int32_t AddressBook::indexOfId(int64_t id) const {
    for (int32_t i = count() - 1; i >= 0; --i) {
        if (entries_[i]->id == id) return i;
    }
    return -1;
}

SavedLocation* AddressBook::entryAt(int32_t index) const {
    return index >= 0 && index < count() ? entries_[index].get() : nullptr;
}

void AddressBook::setNextId(int32_t value) {
    if (value == nextId_) return;
    nextId_ = value;
    saved_ = false;
}

}  // namespace kelvor
