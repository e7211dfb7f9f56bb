#pragma once
// Growable array with a growth policy chosen per vector. The kinds of the family (ByteVector,
// StringList, SharedRefVector, OwningVector) are this template over their item type.

#include <cassert>
#include <climits>
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelvor {

// Growth modes: 0 grows to exactly what is needed; 1 suits small lists (doubling up to 100
// items, then 10 at a time); 2 suits large ones (doubling up to 1000000, then 100 at a time).
// Any other mode behaves as 0.
inline constexpr int32_t kGrowExact = 0;
inline constexpr int32_t kGrowSmall = 1;
inline constexpr int32_t kGrowLarge = 2;

// The capacity a vector of growth mode `mode` takes when it must hold `need` items. Computed
// from the need, not from the old capacity, so a full vector of 8 grows to 18.
[[nodiscard]] int32_t nextVectorCapacity(int32_t mode, int32_t need);

// Items whose first field is a 32-bit id (found by Vector::containsId).
template <typename P>
concept IdRecordPointer = requires(P p) {
    { p->id } -> std::convertible_to<int32_t>;
};

// Slots at and after size() always hold a value-initialised item (0, null string, empty
// reference), so growth and removal never expose stale items.
template <typename T>
class Vector {
public:
    static constexpr int32_t kDefaultCapacity = 8;

    Vector() : Vector(kDefaultCapacity, kGrowSmall) {}
    explicit Vector(int32_t capacity, int32_t growthMode = kGrowSmall) : growthMode_(growthMode) {
        init(capacity);
    }
    ~Vector() { release(); }

    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;
    Vector(Vector&& other) noexcept
        : growthMode_(other.growthMode_),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          items_(std::move(other.items_)) {}
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            growthMode_ = other.growthMode_;
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            items_ = std::move(other.items_);
        }
        return *this;
    }

    // Fresh storage for max(capacity, 1) items; the vector becomes empty.
    void init(int32_t capacity) {
        capacity_ = capacity < 1 ? 1 : capacity;
        items_ = std::make_unique<T[]>(static_cast<size_t>(capacity_));
        size_ = 0;
    }

    // Frees the storage; the vector holds nothing until it grows again.
    void release() {
        items_.reset();
        size_ = 0;
        capacity_ = 0;
    }

    // Moves the first min(size, n) items into storage of n items (n below 1 counts as 1).
    void setCapacity(int32_t n) {
        if (n < 1) {
            n = 1;
        }
        if (n == capacity_ && items_) {
            return;
        }
        auto fresh = std::make_unique<T[]>(static_cast<size_t>(n));
        const int32_t kept = size_ < n ? size_ : n;
        for (int32_t i = 0; i < kept; ++i) {
            fresh[i] = std::move(items_[i]);
        }
        items_ = std::move(fresh);
        capacity_ = n;
        size_ = kept;
    }

    [[nodiscard]] int32_t nextCapacity(int32_t need) const {
        return nextVectorCapacity(growthMode_, need);
    }

    // The most items a vector holds: its size is a 32-bit count.
    static constexpr int32_t kMaxSize = INT32_MAX;

    // Adds the item at the end; false (the vector's out-of-memory answer) when it holds
    // kMaxSize items already, and nothing changes. The item is taken by value so that
    // appending one of this vector's own items stays valid across growth.
    [[nodiscard]] bool tryAppend(T item) {
        // Checked before adding: size_ + 1 would not fit the count.
        if (size_ >= kMaxSize) {
            return false;
        }
        if (size_ + 1 > capacity_ || !items_) {
            setCapacity(nextCapacity(size_ + 1));
        }
        items_[size_] = std::move(item);
        ++size_;
        return true;
    }
    // tryAppend for callers that cannot come near the limit.
    void append(T item) { (void)tryAppend(std::move(item)); }
    void add(T item) { append(std::move(item)); }
    void push(T item) { append(std::move(item)); }

    // Removes item i, moving the later items down; an index outside [0, size) is ignored.
    void removeAt(int32_t i) {
        if (i < 0 || i >= size_) {
            return;
        }
        for (int32_t k = i; k + 1 < size_; ++k) {
            items_[k] = std::move(items_[k + 1]);
        }
        items_[size_ - 1] = T{};
        --size_;
    }

    // Index of the first item equal to value at or after max(from, 0); -1 when there is none.
    [[nodiscard]] int32_t indexOf(const T& value, int32_t from = 0) const {
        if (!items_) {
            return -1;
        }
        for (int32_t i = from < 0 ? 0 : from; i < size_; ++i) {
            if (items_[i] == value) {
                return i;
            }
        }
        return -1;
    }

    // Removes the first item equal to value; false when there is none.
    bool removeValue(const T& value) {
        const int32_t i = indexOf(value);
        if (i < 0) {
            return false;
        }
        removeAt(i);
        return true;
    }

    // True when one of the records the items point to has this id.
    [[nodiscard]] bool containsId(int32_t id) const requires IdRecordPointer<T> {
        for (int32_t i = 0; i < size_; ++i) {
            if (items_[i] && items_[i]->id == id) {
                return true;
            }
        }
        return false;
    }

    // Items that are owned raw pointers: deletes each, then keeps storage for one item.
    void deleteItems() requires std::is_pointer_v<T> {
        if (!items_) {
            return;
        }
        for (int32_t i = 0; i < size_; ++i) {
            delete items_[i];
            items_[i] = nullptr;
        }
        size_ = 0;
        setCapacity(1);
    }
    // Owned records are deleted through their own type, so text records need nothing more.
    void deleteOwnedItems() requires std::is_pointer_v<T> { deleteItems(); }

    // Resets every item to its empty value (0, null string, empty reference); size 0.
    void clear() {
        for (int32_t i = 0; i < size_; ++i) {
            items_[i] = T{};
        }
        size_ = 0;
    }

    // Item i, or the empty value when i is outside [0, size).
    [[nodiscard]] T get(int32_t i) const requires std::copy_constructible<T> {
        if (i < 0 || i >= size_) {
            return T{};
        }
        return items_[i];
    }

    // Unchecked access for loops that stay within [0, size).
    [[nodiscard]] T& operator[](int32_t i) {
        assert(i >= 0 && i < size_);
        return items_[i];
    }
    [[nodiscard]] const T& operator[](int32_t i) const {
        assert(i >= 0 && i < size_);
        return items_[i];
    }

    [[nodiscard]] T* begin() { return items_.get(); }
    [[nodiscard]] T* end() { return items_.get() + size_; }
    [[nodiscard]] const T* begin() const { return items_.get(); }
    [[nodiscard]] const T* end() const { return items_.get() + size_; }

    [[nodiscard]] int32_t size() const { return size_; }
    [[nodiscard]] bool isEmpty() const { return size_ == 0; }
    [[nodiscard]] int32_t capacity() const { return capacity_; }
    [[nodiscard]] int32_t growthMode() const { return growthMode_; }
    [[nodiscard]] bool hasStorage() const { return items_ != nullptr; }

protected:
    // Reachable by the kinds built on a vector (and by tests that stand a vector at its limit).
    int32_t growthMode_ = kGrowSmall;
    int32_t size_ = 0;
    int32_t capacity_ = 0;
    std::unique_ptr<T[]> items_;
};

// A vector of bytes (storage zero-filled).
using ByteVector = Vector<uint8_t>;

}  // namespace kelvor
