// The last places the user chose as a destination or searched for, most recent first, with the
// region code of the most recent one, kept in "data/recent_locations". The address search owns
// one; everything else adds to it through the address search.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class FileServices;
class Location;
class RichLocationContext;

class RecentLocations {
public:
    static constexpr int32_t kCapacity = 15;
    static constexpr int32_t kFileVersion = 100;
    static constexpr const char* kPath = "data/recent_locations";
    // Fifteen places, each with its texts as long as a stored text may be, stay below this; a
    // larger file is damaged or foreign and is not read.
    static constexpr int32_t kMaxFileBytes = 16 * 1024 * 1024;

    // Status codes of load and save besides the stream's own read codes.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrMissing = -20;  // no file, or it does not read whole
    static constexpr int32_t kErrVersion = -21;  // a version other than 100
    static constexpr int32_t kErrCount = -22;    // a negative record count
    static constexpr int32_t kErrWrite = -23;    // the file could not be written

    // Places read from the file are made for places (stored and plain places use it as their
    // LocationContext); the file is reached through files.
    RecentLocations(FileServices& files, RichLocationContext& places);

    RecentLocations(const RecentLocations&) = delete;
    RecentLocations& operator=(const RecentLocations&) = delete;

    // Puts a copy of location at the front: an equal entry further down moves there, an equal
    // front entry stays as it is, and a new place drops the oldest from a full list. The
    // region code then becomes the place's first text (empty when it has none): 1 when that
    // changed it, else 0. Places of kinds -1, 11, 12 and 14, and an empty reference, are
    // refused (0, nothing changes).
    int32_t add(const SharedRef<Location>& location);
    // Removes entry i, moving the later ones up; an index outside the list changes nothing.
    void removeAt(int32_t i);
    // 0 when the list is empty (out is left as it was); otherwise out becomes copies of the
    // entries in list order and the count is answered.
    int32_t copyAll(std::vector<SharedRef<Location>>& out) const;
    // A null text is kept as the empty text.
    void setRegionCode(const String& text);
    // Loads the file on the first call; when that fails the list is reset and a fresh empty
    // file written. Answers the region code.
    String regionCode();
    // Writes the whole file, replacing the old one only once the new one is complete. kOk or
    // kErrWrite; after a failure the list stays dirty, so the next saveIfDirty tries again.
    [[nodiscard]] int32_t save();
    // save when something changed (else kOk); the file is no longer loaded on demand after it.
    [[nodiscard]] int32_t saveIfDirty();
    // Empties the list (the region code stays) and deletes the file.
    void reset();
    // Reads the file into the list. On any failure (kErrMissing, kErrVersion, kErrCount or the
    // stream's code of a record that does not read) the list is left as it was. Records past
    // the 15th are ignored.
    [[nodiscard]] int32_t load();

    int32_t count() const { return count_; }
    // Entry i (the list's own object), or an empty reference outside the list.
    SharedRef<Location> entryAt(int32_t i) const;
    bool isDirty() const { return dirty_; }

private:
    using Entries = std::array<SharedRef<Location>, kCapacity>;

    // Writes the file's bytes; false when a value does not encode.
    [[nodiscard]] bool writeFile(ByteStream& stream) const;
    // Reads the records after the header into entries; a stream code on failure.
    [[nodiscard]] int32_t readRecords(ByteStream& stream, int32_t count, Entries& entries);
    // The entries 0 .. end-1 move down by one; entry end is overwritten.
    void shiftDown(int32_t end);

    FileServices& files_;
    RichLocationContext& places_;
    String regionCode_;
    int32_t count_ = 0;
    Entries entries_;
    bool dirty_ = true;
    bool loadPending_ = true;
};

}  // namespace kelvor
