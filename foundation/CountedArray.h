#pragma once
// Holder of a fixed number of value-initialised elements: plain values (bytes, 16-, 32- and
// 64-bit) or records, which are constructed in place when made and destroyed when freed.

#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

namespace kelvor {

template <typename T>
class CountedArray {
public:
    // No storage, count 0.
    CountedArray() = default;
    // count zeroed elements; a count below 1 stores count 0 but still allocates one element.
    explicit CountedArray(int32_t count) { allocate(count); }

    CountedArray(const CountedArray&) = delete;
    CountedArray& operator=(const CountedArray&) = delete;
    CountedArray(CountedArray&& other) noexcept
        : count_(std::exchange(other.count_, 0)), items_(std::move(other.items_)) {}
    CountedArray& operator=(CountedArray&& other) noexcept {
        if (this != &other) {
            count_ = std::exchange(other.count_, 0);
            items_ = std::move(other.items_);
        }
        return *this;
    }

    // The same count zeroes the elements in place; any other count replaces the storage with
    // a fresh zeroed array.
    void resize(int32_t count) {
        if (items_ && count == count_) {
            for (int32_t i = 0; i < storedElements(); ++i) {
                items_[i] = T{};
            }
            return;
        }
        allocate(count);
    }

    // Destroys every element and frees the storage; count 0.
    void clear() {
        items_.reset();
        count_ = 0;
    }

    // Element i, or the empty value when i is outside [0, count).
    [[nodiscard]] T get(int32_t i) const requires std::copy_constructible<T> {
        return i >= 0 && i < count_ ? items_[i] : T{};
    }

    // Unchecked access for loops that stay within [0, count).
    [[nodiscard]] T& operator[](int32_t i) {
        assert(i >= 0 && i < count_);
        return items_[i];
    }
    [[nodiscard]] const T& operator[](int32_t i) const {
        assert(i >= 0 && i < count_);
        return items_[i];
    }

    [[nodiscard]] T* data() { return items_.get(); }
    [[nodiscard]] const T* data() const { return items_.get(); }
    [[nodiscard]] int32_t count() const { return count_; }

private:
    [[nodiscard]] int32_t storedElements() const { return count_ < 1 ? 1 : count_; }

    void allocate(int32_t count) {
        count_ = count < 1 ? 0 : count;
        items_ = std::make_unique<T[]>(static_cast<size_t>(storedElements()));
    }

    int32_t count_ = 0;
    std::unique_ptr<T[]> items_;
};

using ByteArray = CountedArray<uint8_t>;
using ShortArray = CountedArray<int16_t>;
using IntArray = CountedArray<int32_t>;
using LongArray = CountedArray<int64_t>;

[[nodiscard]] ByteArray newByteArray(int32_t count);
[[nodiscard]] ShortArray newShortArray(int32_t count);
void resizeShortArray(ShortArray& array, int32_t count);
void resizeIntArray(IntArray& array, int32_t count);
[[nodiscard]] LongArray newLongArray(int32_t count);
void resizeLongArray(LongArray& array, int32_t count);

// Destroys a record array (every element's destructor runs) and leaves it empty.
template <typename T>
void clearOwnedArray(CountedArray<T>& array) {
    array.clear();
}

}  // namespace kelvor
