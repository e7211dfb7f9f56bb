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
        : m_capacity(capacity < 1 ? 0 : capacity),
          m_items(std::make_unique<T*[]>(static_cast<size_t>(capacity < 1 ? 1 : capacity)))
    {
    }
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;
    PtrArray(PtrArray&& other) noexcept
        : m_capacity(std::exchange(other.m_capacity, 0)), m_items(std::move(other.m_items))
    {
    }
    PtrArray& operator=(PtrArray&& other) noexcept
    {
        if (this != &other) {
            m_capacity = std::exchange(other.m_capacity, 0);
            m_items = std::move(other.m_items);
        }
        return *this;
    }

    // Grows to n slots keeping the entries (new slots null); never shrinks.
    void ensureCapacity(int32_t n)
    {
        if (n <= m_capacity) {
            return;
        }
        auto fresh = std::make_unique<T*[]>(static_cast<size_t>(n));
        for (int32_t i = 0; i < m_capacity; ++i) {
            fresh[i] = m_items[i];
        }
        m_items = std::move(fresh);
        m_capacity = n;
    }

    // Deletes every non-null element and frees the slots; capacity 0 until grown again.
    void freeAll()
    {
        for (int32_t i = 0; i < m_capacity; ++i) {
            delete std::exchange(m_items[i], nullptr);
        }
        m_items.reset();
        m_capacity = 0;
    }

    // The pointer in slot i; null outside [0, capacity).
    [[nodiscard]] T* get(int32_t i) const { return inRange(i) ? m_items[i] : nullptr; }

    // Stores p in slot i; false (and nothing stored) outside [0, capacity).
    bool set(int32_t i, T* p)
    {
        if (!inRange(i)) {
            return false;
        }
        m_items[i] = p;
        return true;
    }

    [[nodiscard]] int32_t capacity() const { return m_capacity; }

private:
    [[nodiscard]] bool inRange(int32_t i) const { return i >= 0 && i < m_capacity; }

    int32_t m_capacity = 0;
    std::unique_ptr<T*[]> m_items;
};

} // namespace kelvor
