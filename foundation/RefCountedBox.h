#pragma once
// The shared cell behind a SharedRef: one object and the number of references to it. The
// count is a plain integer, since the portable core runs on one thread.

#include <cstdint>
#include <memory>
#include <utility>

namespace kelvor {

template <typename T>
class RefCountedBox {
public:
    // A box lives only on the heap and deletes itself when its last reference goes: made here
    // with one reference.
    [[nodiscard]] static RefCountedBox* create(std::unique_ptr<T> object) {
        return new RefCountedBox(std::move(object));
    }
    RefCountedBox(const RefCountedBox&) = delete;
    RefCountedBox& operator=(const RefCountedBox&) = delete;

    void addRef() { ++count_; }
    // Drops one reference; at 0 the box deletes itself and the object it holds. The delete
    // sits here rather than in the holder: g++ 12 at -O2 warns of a use after free when a holder
    // deletes the box on a count it read back and another holder later reads the same box.
    void release() {
        if (--count_ == 0) {
            delete this;
        }
    }

    [[nodiscard]] T* object() const { return object_.get(); }
    [[nodiscard]] int32_t count() const { return count_; }

private:
    explicit RefCountedBox(std::unique_ptr<T> object) : object_(std::move(object)) {}
    ~RefCountedBox() = default;

    int32_t count_ = 1;
    std::unique_ptr<T> object_;
};

}  // namespace kelvor
