#pragma once
// A vector that owns the records it points to, with six bookkeeping words its owner keeps
// beside them. Removing or clearing an item deletes its record.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/Vector.h"

namespace kelvor {

template <typename T>
class OwningVector final : public Vector<std::unique_ptr<T>> {
public:
    // The values the six bookkeeping words take at construction and on reset.
    static constexpr std::array<int32_t, 6> kResetFields{0, -1, -1, 0, -1, -1};

    OwningVector() = default;
    explicit OwningVector(int32_t capacity, int32_t growthMode = kGrowSmall)
        : Vector<std::unique_ptr<T>>(capacity, growthMode) {}

    // Deletes every record, keeps storage for one item and resets the bookkeeping words.
    void reset() {
        if (!this->hasStorage()) {
            fields_ = kResetFields;
            return;
        }
        this->clear();
        this->setCapacity(1);
        fields_ = kResetFields;
    }

    [[nodiscard]] std::array<int32_t, 6>& fields() { return fields_; }
    [[nodiscard]] const std::array<int32_t, 6>& fields() const { return fields_; }

private:
    std::array<int32_t, 6> fields_ = kResetFields;
};

}  // namespace kelvor
