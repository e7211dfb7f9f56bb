#pragma once
// A reader over bytes held in memory for the binary decoders: every read checks that its bytes
// lie inside the span before it touches them. A read that does not fit answers false (or
// nothing) and leaves both its target and the reader's position as they were, so a decoder
// cannot read past what it was given and can tell a cut record from a whole one.
//
// The reads are defined here, in the header: the route decoders and the tile walk read a field
// at a time in their innermost loops, and a call per field cost them twice their time. Inlined,
// each check is one compare against the bytes left.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

namespace kelvor {

class SpanReader {
public:
    SpanReader() = default;
    explicit SpanReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] bool readU8(uint8_t& value) { return readWhole<true>(value); }
    [[nodiscard]] bool readS8(int8_t& value) { return readWhole<true>(value); }
    [[nodiscard]] bool readU16Be(uint16_t& value) { return readWhole<true>(value); }
    [[nodiscard]] bool readS16Be(int16_t& value) { return readWhole<true>(value); }
    [[nodiscard]] bool readU16Le(uint16_t& value) { return readWhole<false>(value); }
    // Three bytes, as route records carry buffer offsets.
    [[nodiscard]] bool readU24Be(uint32_t& value) {
        const uint8_t* in = peek(3);
        if (in == nullptr) {
            return false;
        }
        value = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | uint32_t{in[2]};
        position_ += 3;
        return true;
    }
    [[nodiscard]] bool readU32Be(uint32_t& value) { return readWhole<true>(value); }
    [[nodiscard]] bool readS32Be(int32_t& value) { return readWhole<true>(value); }
    [[nodiscard]] bool readU32Le(uint32_t& value) { return readWhole<false>(value); }
    [[nodiscard]] bool readS32Le(int32_t& value) { return readWhole<false>(value); }
    [[nodiscard]] bool readU64Be(uint64_t& value) { return readWhole<true>(value); }

    // The next n bytes, which the reader then has behind it; nothing when fewer remain.
    [[nodiscard]] std::optional<std::span<const uint8_t>> read(size_t n) {
        if (n > remaining()) {
            return std::nullopt;
        }
        const std::span<const uint8_t> taken = bytes_.subspan(position_, n);
        position_ += n;
        return taken;
    }
    // Passes over n bytes; false (and no move) when fewer remain.
    [[nodiscard]] bool skip(size_t n) {
        if (n > remaining()) {
            return false;
        }
        position_ += n;
        return true;
    }
    // Moves to an offset from the start of the span; false (and no move) past its end.
    [[nodiscard]] bool seek(size_t offset) {
        if (offset > bytes_.size()) {
            return false;
        }
        position_ = offset;
        return true;
    }

    size_t position() const { return position_; }
    size_t remaining() const { return bytes_.size() - position_; }
    // The bytes not read yet.
    std::span<const uint8_t> rest() const { return bytes_.subspan(position_); }

private:
    // The next n bytes without moving on; nullptr when fewer remain.
    const uint8_t* peek(size_t n) const {
        return n <= remaining() ? bytes_.data() + position_ : nullptr;
    }

    template <bool BigEndian, typename T>
    bool readWhole(T& value) {
        using Unsigned = std::make_unsigned_t<T>;
        const uint8_t* in = peek(sizeof(T));
        if (in == nullptr) {
            return false;
        }
        Unsigned raw = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            const uint8_t byte = in[BigEndian ? i : sizeof(T) - 1 - i];
            raw = static_cast<Unsigned>((raw << 8) | byte);
        }
        // Signed values are the two's complement of the same bits.
        value = static_cast<T>(raw);
        position_ += sizeof(T);
        return true;
    }

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace kelvor
