// The id of a route element packed into three parts: a signed 16-bit high part (-1 when empty)
// and two 24-bit parts, split out of the element's 64-bit value as the route data stores it.
#pragma once

#include <cstdint>
#include <span>

namespace kelvor {

class PackedElementId {
public:
    static constexpr int16_t kEmptyHigh = -1;
    static constexpr uint32_t kPartMask = 0xFFFFFF;

    PackedElementId() = default;

    // From the 64-bit value given as its low and high 32-bit words: low part = bits 0..23,
    // middle part = bits 24..47, high part = bits 48..63 (signed).
    void set(uint32_t lowWord, uint32_t highWord);
    // High -1, middle and low 0.
    void reset();
    // Set from element index of the array; an index outside it resets the id and answers -1,
    // else 0.
    int32_t fill(std::span<const int64_t> elements, int32_t index);

    int16_t high() const { return high_; }
    int32_t middle() const { return middle_; }
    int32_t low() const { return low_; }
    bool isEmpty() const { return high_ == kEmptyHigh; }
    // The record's two further fields: cleared at construction, not set by these operations.
    int32_t firstField() const { return first_; }
    int32_t secondField() const { return second_; }

private:
    int16_t high_ = kEmptyHigh;
    int32_t middle_ = 0;
    int32_t low_ = 0;
    int32_t first_ = 0;
    int32_t second_ = 0;
};

}  // namespace kelvor
