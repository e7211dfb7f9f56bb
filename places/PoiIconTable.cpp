/*
 * Holds the icons as two parallel lists, names and PNG bytes, where one index serves both. A name
 * is looked up by linear search, and the first of equal names wins.
 */
#include "places/PoiIconTable.h"

#include "foundation/ByteStream.h"

namespace kelvor {

void PoiIconTable::clear() {
    names_.clear();
    bytes_.clear();
}

int32_t PoiIconTable::find(const String& name) const {
    for (int32_t i = 0; i < size(); ++i) {
        if (names_[static_cast<size_t>(i)].equals(name)) {
            return i;
        }
    }
    return -1;
}

bool PoiIconTable::readFrom(ByteStream& stream) {
    int16_t count = 0;
    if (stream.readShort(count) != ByteStream::kOk) {
        return false;
    }
    if (count < 1) {
        return true;
    }
    if (count > stream.available() / kMinEntryBytes) {
        return false;
    }
    // Emptying first makes the resized entries start blank, so after a failure the entries not
    // reached have no name and no bytes.
    clear();
    names_.resize(static_cast<size_t>(count));
    bytes_.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < names_.size(); ++i) {
        int16_t length = 0;
        if (stream.readString(names_[i]) != ByteStream::kOk ||
            stream.readShort(length) != ByteStream::kOk) {
            return false;
        }
        // An entry without image bytes keeps its name and its place, so later indexes still match.
        if (length < 1) {
            continue;
        }
        if (length > stream.available()) {
            return false;
        }
        bytes_[i].resize(static_cast<size_t>(length));
        if (stream.readBytes(bytes_[i].data(), length) != ByteStream::kOk) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvor
