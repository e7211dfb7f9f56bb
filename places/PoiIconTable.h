// The icons of the point-of-interest categories as "res/poi.bin" carries them: a name and the
// encoded image bytes of each, in file order. The category nodes look their icon up by name.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;

class PoiIconTable {
public:
    // The least an entry takes in the file: the name's length and the byte length.
    static constexpr int32_t kMinEntryBytes = 4;

    // Reads the count (i16) and the entries: a name and a length L (i16) followed by L bytes.
    // A count below 1 leaves the table as it was. A count or a length that the bytes left
    // cannot hold fails before anything is made for it; the entries read before a failure
    // stay.
    [[nodiscard]] bool readFrom(ByteStream& stream);
    void clear();

    int32_t size() const { return static_cast<int32_t>(names_.size()); }
    const String& nameAt(int32_t i) const { return names_[static_cast<size_t>(i)]; }
    // The index of the first entry called name; -1 when none is.
    int32_t find(const String& name) const;
    std::span<const uint8_t> bytesAt(int32_t i) const { return bytes_[static_cast<size_t>(i)]; }

private:
    std::vector<String> names_;
    std::vector<std::vector<uint8_t>> bytes_;
};

}  // namespace kelvor
