#pragma once
// Holder of a reference-counted object: copies share one RefCountedBox, and the last holder to
// let go destroys the box and with it the object.

#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/RefCountedBox.h"

namespace kelvor {

template <typename T>
class SharedRef {
public:
    // An empty reference holds no box.
    SharedRef() = default;
    // Takes ownership of object in a new box; a null object gives an empty reference.
    explicit SharedRef(std::unique_ptr<T> object) {
        if (object) {
            box_ = RefCountedBox<T>::create(std::move(object));
        }
    }
    template <typename... Args>
    [[nodiscard]] static SharedRef make(Args&&... args) {
        return SharedRef(std::make_unique<T>(std::forward<Args>(args)...));
    }

    SharedRef(const SharedRef& other) : box_(other.box_) {
        if (box_) {
            box_->addRef();
        }
    }
    SharedRef(SharedRef&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
    SharedRef& operator=(const SharedRef& other) {
        assign(other);
        return *this;
    }
    SharedRef& operator=(SharedRef&& other) noexcept {
        if (this != &other) {
            RefCountedBox<T>* taken = std::exchange(other.box_, nullptr);
            reset();
            box_ = taken;
        }
        return *this;
    }
    ~SharedRef() { reset(); }

    // Adds the reference to the other's box before letting go of the current one, so that
    // assigning a reference to itself (or to a copy held inside its own object) is safe.
    void assign(const SharedRef& other) {
        RefCountedBox<T>* box = other.box_;
        if (box) {
            box->addRef();
        }
        reset();
        box_ = box;
    }

    // Lets go of the box (destroying it when this was the last reference); holds none.
    void reset() {
        if (RefCountedBox<T>* box = std::exchange(box_, nullptr)) {
            box->release();
        }
    }

    [[nodiscard]] T* get() const { return box_ ? box_->object() : nullptr; }
    [[nodiscard]] T* operator->() const { return get(); }
    [[nodiscard]] T& operator*() const { return *get(); }
    [[nodiscard]] bool isEmpty() const { return box_ == nullptr; }
    [[nodiscard]] explicit operator bool() const { return box_ != nullptr; }
    // Number of references sharing the box; 0 for an empty reference.
    [[nodiscard]] int32_t useCount() const { return box_ ? box_->count() : 0; }

    // Equal when both hold the same box (or both are empty).
    [[nodiscard]] bool operator==(const SharedRef& other) const { return box_ == other.box_; }

private:
    RefCountedBox<T>* box_ = nullptr;
};

}  // namespace kelvor
