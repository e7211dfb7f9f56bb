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
    explicit RefCountedBox(std::unique_ptr<T> object) : object_(std::move(object)) {}
    RefCountedBox(const RefCountedBox&) = delete;
    RefCountedBox& operator=(const RefCountedBox&) = delete;
    // Destroying the box deletes the object it holds through the object's own destructor.
    ~RefCountedBox() = default;

    void addRef() { ++count_; }
    // Drops one reference and answers how many remain; the holder deletes the box at 0.
    [[nodiscard]] int32_t release() { return --count_; }

    [[nodiscard]] T* object() const { return object_.get(); }
    [[nodiscard]] int32_t count() const { return count_; }

private:
    int32_t count_ = 0;
    std::unique_ptr<T> object_;
};

}  // namespace kelvor
