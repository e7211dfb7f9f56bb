#include "foundation/SpanReader.h"

#include <type_traits>

namespace kelvor {

const uint8_t* SpanReader::peek(size_t n) const {
    return n <= remaining() ? bytes_.data() + position_ : nullptr;
}

template <typename T>
bool SpanReader::readWhole(T& value, bool bigEndian) {
    using Unsigned = std::make_unsigned_t<T>;
    const uint8_t* in = peek(sizeof(T));
    if (in == nullptr) {
        return false;
    }
    Unsigned raw = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        const uint8_t byte = in[bigEndian ? i : sizeof(T) - 1 - i];
        raw = static_cast<Unsigned>((raw << 8) | byte);
    }
    // Signed values are the two's complement of the same bits.
    value = static_cast<T>(raw);
    position_ += sizeof(T);
    return true;
}

bool SpanReader::readU8(uint8_t& value) { return readWhole(value, true); }
bool SpanReader::readS8(int8_t& value) { return readWhole(value, true); }
bool SpanReader::readU16Be(uint16_t& value) { return readWhole(value, true); }
bool SpanReader::readS16Be(int16_t& value) { return readWhole(value, true); }
bool SpanReader::readU16Le(uint16_t& value) { return readWhole(value, false); }
bool SpanReader::readU32Be(uint32_t& value) { return readWhole(value, true); }
bool SpanReader::readS32Be(int32_t& value) { return readWhole(value, true); }
bool SpanReader::readU32Le(uint32_t& value) { return readWhole(value, false); }
bool SpanReader::readS32Le(int32_t& value) { return readWhole(value, false); }
bool SpanReader::readU64Be(uint64_t& value) { return readWhole(value, true); }

bool SpanReader::readU24Be(uint32_t& value) {
    const uint8_t* in = peek(3);
    if (in == nullptr) {
        return false;
    }
    value = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | uint32_t{in[2]};
    position_ += 3;
    return true;
}

std::optional<std::span<const uint8_t>> SpanReader::read(size_t n) {
    if (n > remaining()) {
        return std::nullopt;
    }
    const std::span<const uint8_t> taken = bytes_.subspan(position_, n);
    position_ += n;
    return taken;
}

bool SpanReader::skip(size_t n) {
    if (n > remaining()) {
        return false;
    }
    position_ += n;
    return true;
}

bool SpanReader::seek(size_t offset) {
    if (offset > bytes_.size()) {
        return false;
    }
    position_ = offset;
    return true;
}

}  // namespace kelvor
