#include "places/RecentLocations.h"

#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/RichLocationContext.h"
#include "places/LocationFactory.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kelvor {

namespace {

constexpr int32_t kStreamSize = 2048;

// The current position, coordinates alone, kind 14 and no place at all say nothing about where
// the user went, so they never enter the list.
bool isRefusedKind(int32_t kind) {
    return kind == Location::kKindUnknown || kind == 14 || kind == 12 ||
           kind == Location::kKindCoordinates;
}

String nonNull(const String& text) { return text.isNull() ? String(u"") : text; }

}  // namespace

RecentLocations::RecentLocations(FileServices& files, RichLocationContext& places)
    : files_(files), places_(places) {}

int32_t RecentLocations::add(const SharedRef<Location>& location) {
    // A kind its record's kind byte cannot hold would read back as another.
    if (!location || isRefusedKind(location->kind) || !Location::isStorableKind(location->kind)) {
        return 0;
    }
    SharedRef<Location> copy(location->clone());
    if (!copy) {
        return 0;
    }
    // What the list keeps is what its file can hold and give back.
    copy->fitTexts();
    int32_t found = -1;
    for (int32_t i = 0; i < count_; ++i) {
        if (entries_[i]->equals(*copy)) {
            found = i;
            break;
        }
    }
    if (found > 0) {
        shiftDown(found);
        entries_[0] = copy;
        dirty_ = true;
    } else if (found < 0) {
        if (count_ == kCapacity) {
            entries_[kCapacity - 1].reset();
            --count_;
        }
        shiftDown(count_);
        entries_[0] = copy;
        ++count_;
        dirty_ = true;
    }
    // Also for a place already at the front: the user may have chosen another country by hand
    // since, and picking this place again brings its own region back.
    const String code = nonNull(copy->text1);
    if (code.equals(regionCode_)) {
        return 0;
    }
    regionCode_ = code;
    dirty_ = true;
    return 1;
}

void RecentLocations::shiftDown(int32_t end) {
    for (int32_t k = end; k > 0; --k) {
        entries_[k] = std::move(entries_[k - 1]);
    }
}

void RecentLocations::removeAt(int32_t i) {
    if (i < 0 || i >= count_) {
        return;
    }
    for (int32_t k = i; k + 1 < count_; ++k) {
        entries_[k] = std::move(entries_[k + 1]);
    }
    entries_[count_ - 1].reset();
    --count_;
    dirty_ = true;
}

int32_t RecentLocations::copyAll(std::vector<SharedRef<Location>>& out) const {
    if (count_ == 0) {
        return 0;
    }
    out.clear();
    out.reserve(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i) {
        out.emplace_back(entries_[i]->clone());
    }
    return count_;
}

SharedRef<Location> RecentLocations::entryAt(int32_t i) const {
    return i >= 0 && i < count_ ? entries_[i] : SharedRef<Location>();
}

void RecentLocations::setRegionCode(const String& text) {
    regionCode_ = nonNull(text);
    dirty_ = true;
}

String RecentLocations::regionCode() {
    if (loadPending_) {
        loadPending_ = false;
        if (load() != kOk) {
            // A file that did not read is kept aside whole before the list starts afresh.
            (void)files_.keepAside(String(kPath));
            reset();
            regionCode_ = String(u"");
            // A failed write leaves the list dirty; the next saveIfDirty tries again.
            (void)save();
        }
    }
    return regionCode_;
}

bool RecentLocations::writeFile(ByteStream& stream) const {
    bool ok = stream.writeInt(kFileVersion) == ByteStream::kOk &&
              stream.writeString(regionCode_) == ByteStream::kOk &&
              stream.writeInt(count_) == ByteStream::kOk;
    for (int32_t i = 0; ok && i < count_; ++i) {
        ok = entries_[i]->writeTo(stream, true, false) == ByteStream::kOk;
    }
    return ok;
}

int32_t RecentLocations::save() {
    ByteStream stream(kStreamSize);
    // Written under a temporary name and put in place whole: a save cut short by a crash or a
    // full disk leaves the previous list, not a cut file that the next start would throw away.
    const bool ok =
        writeFile(stream) &&
        files_.replaceWholeFile(String(kPath), stream.readPointer(), stream.available());
    if (!ok) {
        dirty_ = true;
        return kErrWrite;
    }
    dirty_ = false;
    return kOk;
}

int32_t RecentLocations::saveIfDirty() {
    loadPending_ = false;
    return dirty_ ? save() : kOk;
}

void RecentLocations::reset() {
    for (SharedRef<Location>& entry : entries_) {
        entry.reset();
    }
    count_ = 0;
    dirty_ = false;
    loadPending_ = false;
    (void)files_.DeleteFile(String(kPath));  // a file that stays is read and refused again
}

int32_t RecentLocations::readRecords(ByteStream& stream, int32_t count, Entries& entries) {
    for (int32_t i = 0; i < count; ++i) {
        // The kind is one signed byte: 0xFF reads back as -1, as it was written.
        int8_t kind = 0;
        int32_t status = stream.readByte(kind);
        if (status != ByteStream::kOk) {
            return status;
        }
        std::unique_ptr<Location> place = LocationFactory::makeForKind(kind, places_);
        status = place->readFrom(stream, true, true);
        if (status != ByteStream::kOk) {
            return status;
        }
        entries[i] = SharedRef<Location>(std::move(place));
    }
    return kOk;
}

int32_t RecentLocations::load() {
    std::vector<uint8_t> bytes;
    if (files_.readWholeFile(String(kPath), kMaxFileBytes, bytes) !=
        FileServices::ReadStatus::kOk) {
        return kErrMissing;
    }
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t version = 0;
    int32_t status = stream.readInt(version);
    if (status != ByteStream::kOk) {
        return status;
    }
    if (version != kFileVersion) {
        return kErrVersion;
    }
    String code;
    int32_t count = 0;
    status = stream.readString(code);
    if (status == ByteStream::kOk) {
        status = stream.readInt(count);
    }
    if (status != ByteStream::kOk) {
        return status;
    }
    if (count < 0) {
        return kErrCount;
    }
    // The program never writes more than 15; the records beyond them are left unread.
    count = std::min(count, kCapacity);
    Entries entries;
    status = readRecords(stream, count, entries);
    if (status != kOk) {
        return status;
    }
    entries_ = std::move(entries);
    count_ = count;
    regionCode_ = nonNull(code);
    dirty_ = false;
    return kOk;
}

}  // namespace kelvor
