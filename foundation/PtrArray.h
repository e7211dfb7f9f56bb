#pragma once
// Fixed-size array of pointer slots that its owner grows by steps of its own. The elements are
// owned only where the owner calls freeAll, which deletes them through their own type.

#include <cstdint>
#include <memory>
#include <utility>

namespace kelvor {

template <typename T>
class PtrArray {
public:
    // n null slots; a capacity below 1 keeps capacity 0 (but one slot of storage).
    explicit PtrArray(int32_t capacity)
        : capacity_(capacity < 1 ? 0 : capacity),
          items_(std::make_unique<T*[]>(static_cast<size_t>(capacity < 1 ? 1 : capacity))) {}
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;
    PtrArray(PtrArray&& other) noexcept
        : capacity_(std::exchange(other.capacity_, 0)), items_(std::move(other.items_)) {}
    PtrArray& operator=(PtrArray&& other) noexcept {
        if (this != &other) {
            capacity_ = std::exchange(other.capacity_, 0);
            items_ = std::move(other.items_);
        }
        return *this;
    }

    // Grows to n slots keeping the entries (new slots null); never shrinks.
    void ensureCapacity(int32_t n) {
        if (n <= capacity_) {
            return;
        }
        auto fresh = std::make_unique<T*[]>(static_cast<size_t>(n));
        for (int32_t i = 0; i < capacity_; ++i) {
            fresh[i] = items_[i];
        }
        items_ = std::move(fresh);
        capacity_ = n;
    }

    // Deletes every non-null element and frees the slots; capacity 0 until grown again.
    void freeAll() {
        for (int32_t i = 0; i < capacity_; ++i) {
            delete std::exchange(items_[i], nullptr);
        }
        items_.reset();
        capacity_ = 0;
    }

    // The pointer in slot i; null outside [0, capacity).
    [[nodiscard]] T* get(int32_t i) const { return inRange(i) ? items_[i] : nullptr; }

    // Stores p in slot i; false (and nothing stored) outside [0, capacity).
    bool set(int32_t i, T* p) {
        if (!inRange(i)) {
            return false;
        }
        items_[i] = p;
        return true;
    }

    [[nodiscard]] int32_t capacity() const { return capacity_; }

private:
    [[nodiscard]] bool inRange(int32_t i) const { return i >= 0 && i < capacity_; }

    int32_t capacity_ = 0;
    std::unique_ptr<T*[]> items_;
};

}  // namespace kelvor
