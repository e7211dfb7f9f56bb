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
        : m_count(std::exchange(other.m_count, 0)), m_items(std::move(other.m_items))
    {
    }
    CountedArray& operator=(CountedArray&& other) noexcept
    {
        if (this != &other) {
            m_count = std::exchange(other.m_count, 0);
            m_items = std::move(other.m_items);
        }
        return *this;
    }

    // The same count zeroes the elements in place; any other count replaces the storage with
    // a fresh zeroed array.
    void resize(int32_t count)
    {
        if (m_items && count == m_count) {
            for (int32_t i = 0; i < storedElements(); ++i) {
                m_items[i] = T{};
            }
            return;
        }
        allocate(count);
    }

    // Destroys every element and frees the storage; count 0.
    void clear()
    {
        m_items.reset();
        m_count = 0;
    }

    // Element i, or the empty value when i is outside [0, count).
    [[nodiscard]] T get(int32_t i) const
        requires std::copy_constructible<T>
    {
        return i >= 0 && i < m_count ? m_items[i] : T{};
    }

    // Unchecked access for loops that stay within [0, count).
    [[nodiscard]] T& operator[](int32_t i)
    {
        assert(i >= 0 && i < m_count);
        return m_items[i];
    }
    [[nodiscard]] const T& operator[](int32_t i) const
    {
        assert(i >= 0 && i < m_count);
        return m_items[i];
    }

    [[nodiscard]] T* data() { return m_items.get(); }
    [[nodiscard]] const T* data() const { return m_items.get(); }
    [[nodiscard]] int32_t count() const { return m_count; }

private:
    [[nodiscard]] int32_t storedElements() const { return m_count < 1 ? 1 : m_count; }

    void allocate(int32_t count)
    {
        m_count = count < 1 ? 0 : count;
        m_items = std::make_unique<T[]>(static_cast<size_t>(storedElements()));
    }

    int32_t m_count = 0;
    std::unique_ptr<T[]> m_items;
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
void clearOwnedArray(CountedArray<T>& array)
{
    array.clear();
}

} // namespace kelvor
