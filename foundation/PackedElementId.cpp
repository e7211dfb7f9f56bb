/*
 * Splits a route element's 64-bit value into three parts, with fill reading it from an array and
 * handing its two words to set.
 */
#include "foundation/PackedElementId.h"

namespace kelvor {

void PackedElementId::set(uint32_t lowWord, uint32_t highWord) {
    low_ = static_cast<int32_t>(lowWord & kPartMask);
    // The middle part straddles the words: low 0x12345678 and high 0xABCDEF01 give 0xEF0112.
    middle_ = static_cast<int32_t>(((lowWord >> 24) | (highWord << 8)) & kPartMask);
    // The signed shift keeps the sign, so top bits 0xFFFF give -1, which isEmpty reports as empty.
    high_ = static_cast<int16_t>(static_cast<int32_t>(highWord) >> 16);
}

void PackedElementId::reset() {
    high_ = kEmptyHigh;
    middle_ = 0;
    low_ = 0;
}

int32_t PackedElementId::fill(std::span<const int64_t> elements, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= elements.size()) {
        reset();
        return -1;
    }
    const auto value = static_cast<uint64_t>(elements[static_cast<size_t>(index)]);
    set(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
    return 0;
}

}  // namespace kelvor
