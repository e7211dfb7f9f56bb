#pragma once
// A reader over bytes held in memory for the binary decoders: every read checks that its bytes
// lie inside the span before it touches them. A read that does not fit answers false (or
// nothing) and leaves both its target and the reader's position as they were, so a decoder
// cannot read past what it was given and can tell a cut record from a whole one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvor {

class SpanReader {
public:
    SpanReader() = default;
    explicit SpanReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] bool readU8(uint8_t& value);
    [[nodiscard]] bool readS8(int8_t& value);
    [[nodiscard]] bool readU16Be(uint16_t& value);
    [[nodiscard]] bool readS16Be(int16_t& value);
    [[nodiscard]] bool readU16Le(uint16_t& value);
    // Three bytes, as route records carry buffer offsets.
    [[nodiscard]] bool readU24Be(uint32_t& value);
    [[nodiscard]] bool readU32Be(uint32_t& value);
    [[nodiscard]] bool readS32Be(int32_t& value);
    [[nodiscard]] bool readU32Le(uint32_t& value);
    [[nodiscard]] bool readS32Le(int32_t& value);
    [[nodiscard]] bool readU64Be(uint64_t& value);

    // The next n bytes, which the reader then has behind it; nothing when fewer remain.
    [[nodiscard]] std::optional<std::span<const uint8_t>> read(size_t n);
    // Passes over n bytes; false (and no move) when fewer remain.
    [[nodiscard]] bool skip(size_t n);
    // Moves to an offset from the start of the span; false (and no move) past its end.
    [[nodiscard]] bool seek(size_t offset);

    size_t position() const { return position_; }
    size_t remaining() const { return bytes_.size() - position_; }
    // The bytes not read yet.
    std::span<const uint8_t> rest() const { return bytes_.subspan(position_); }

private:
    // The next n bytes without moving on; nullptr when fewer remain.
    const uint8_t* peek(size_t n) const;
    template <typename T>
    bool readWhole(T& value, bool bigEndian);

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace kelvor
