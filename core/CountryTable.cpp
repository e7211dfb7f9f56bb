/*
 * Reads the country pack into groups of entries and answers lookups on them. load() fetches the
 * file and hands it to parse(), which clears the table, lets parseTable() fill it and sets loaded_
 * only after full success; the queries test that flag first. Images precede the groups in the
 * pack, so an entry's image index can be resolved as soon as it is read.
 */
#include "core/CountryTable.h"

#include "foundation/ByteStream.h"
#include "foundation/SpanReader.h"
#include "foundation/Utf8.h"
#include "platform/FileServices.h"

#include <optional>
#include <span>
#include <utility>

namespace kelvor {

namespace {

// The fewest bytes each record takes, to check a count against what remains before it sizes
// anything: an image is its length; a group its name's length and its entry count; an entry
// three text lengths and its image index.
constexpr int32_t kMinImageBytes = 2;
constexpr int32_t kMinGroupBytes = 4;
constexpr int32_t kMinEntryBytes = 8;

// A negative count is refused before the casts, which would turn it into a huge number, and the
// product is taken in 64 bits so it cannot overflow. For 1000 entries at 8 bytes, at least 8000
// bytes must remain; a count of zero fits even at the end.
bool fits(const SpanReader& in, int32_t count, int32_t bytesEach) {
    return count >= 0 &&
           static_cast<uint64_t>(count) * static_cast<uint64_t>(bytesEach) <= in.remaining();
}

}  // namespace

CountryTable::CountryTable(FileServices& files, DrawingServices& drawing)
    : files_(files), drawing_(drawing) {}

CountryTable::~CountryTable() = default;

void CountryTable::clear() {
    // Clearing destroys the entries, so pointers handed out by getGroupEntries() die with the next
    // load() or parse(), even one that fails.
    loaded_ = false;
    groups_.clear();
    images_.clear();
}

bool CountryTable::load() {
    // Done before reading, so a failed read does not leave the earlier countries in place.
    clear();
    std::vector<uint8_t> bytes;
    if (files_.readWholeFile(String(kPath), kMaxPackBytes, bytes) !=
            FileServices::ReadStatus::kOk ||
        bytes.empty()) {
        return false;
    }
    const auto size = static_cast<int32_t>(bytes.size());
    ByteStream stream(bytes.data(), size);
    return parse(stream, size);
}

bool CountryTable::parse(ByteStream& stream, int32_t length) {
    // Needed here too, because parse() can be called without load().
    clear();
    if (length < 0 || length > stream.available()) {
        return false;
    }
    int32_t taken = length;
    const uint8_t* bytes = stream.takeBytes(taken);
    // The reader sees just the taken bytes, so a wrong length inside the table cannot reach into
    // whatever follows in the stream.
    SpanReader table(std::span<const uint8_t>(bytes, static_cast<size_t>(taken)));
    if (!parseTable(table)) {
        // The failed attempt may already have stored images and some groups.
        clear();
        return false;
    }
    loaded_ = true;
    return true;
}

bool CountryTable::parseTable(SpanReader& in) {
    int16_t imageCount = 0;
    if (!in.readS16Be(imageCount) || !fits(in, imageCount, kMinImageBytes)) {
        return false;
    }
    images_.reserve(static_cast<size_t>(imageCount));
    for (int32_t i = 0; i < imageCount; ++i) {
        int16_t imageLength = 0;
        // A negative length must stop here, before the cast to size_t makes it enormous. A length
        // of zero still adds an element, which keeps later image indexes in step.
        if (!in.readS16Be(imageLength) || imageLength < 0) {
            return false;
        }
        const std::optional<std::span<const uint8_t>> image =
            in.read(static_cast<size_t>(imageLength));
        if (!image) {
            return false;
        }
        // Each entry that shows the flag shares these bytes, so none dangles once the table
        // is cleared or gone.
        images_.push_back(
            CountryEntry::ImageBytes::make(image->data(), image->data() + image->size()));
    }

    uint8_t groupCount = 0;
    if (!in.readU8(groupCount) || !fits(in, groupCount, kMinGroupBytes)) {
        return false;
    }
    // The groups are made empty and filled in place. They have no name field: the name read below
    // is copied into each entry as its key.
    groups_.resize(groupCount);
    for (Group& group : groups_) {
        String groupName;
        uint16_t entryCount = 0;
        if (!readLengthPrefixedText(in, groupName) || !in.readU16Be(entryCount) ||
            !fits(in, entryCount, kMinEntryBytes)) {
            return false;
        }
        group.reserve(entryCount);
        for (int32_t e = 0; e < entryCount; ++e) {
            String name;
            String secondText;
            String regionCode;
            int16_t imageIndex = 0;
            if (!readLengthPrefixedText(in, name) || !readLengthPrefixedText(in, secondText) ||
                !readLengthPrefixedText(in, regionCode) || !in.readS16Be(imageIndex)) {
                return false;
            }
            CountryEntry::ImageBytes image;
            // With three images, index 2 picks the last one, while -1 or 3 leaves the reference
            // empty and the entry is still added.
            if (imageIndex >= 0 && imageIndex < imageCount) {
                image = images_[static_cast<size_t>(imageIndex)];
            }
            group.push_back(std::make_unique<CountryEntry>(groupName, name, secondText, regionCode,
                                                           std::move(image), &drawing_));
        }
    }
    return true;
}

void CountryTable::getGroupNames(StringList& names) const {
    if (!loaded_) {
        return;
    }
    for (const Group& group : groups_) {
        // The test also guards front(), which is undefined on an empty vector. Two groups with the
        // same name are both listed, though getGroupEntries() finds just the first.
        if (!group.empty()) {
            names.add(group.front()->getKey());
        }
    }
}

bool CountryTable::getGroupEntries(const String& name, Vector<CountryEntry*>& entries) const {
    if (!loaded_) {
        return false;
    }
    for (const Group& group : groups_) {
        if (group.empty() || !group.front()->getKey().equals(name)) {
            continue;
        }
        for (const std::unique_ptr<CountryEntry>& entry : group) {
            entries.add(entry.get());
        }
        return true;
    }
    return false;
}

bool CountryTable::findEntryByName(const String& name, CountryEntry& entry) const {
    if (!loaded_) {
        return false;
    }
    for (const Group& group : groups_) {
        for (const std::unique_ptr<CountryEntry>& candidate : group) {
            if (candidate->getName().equals(name)) {
                // A copy, unlike the pointers from getGroupEntries(), stays usable after the table
                // is loaded again.
                entry.assign(*candidate);
                return true;
            }
        }
    }
    return false;
}

}  // namespace kelvor
