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
    explicit SharedRef(std::unique_ptr<T> object)
    {
        if (object) {
            m_box = new RefCountedBox<T>(std::move(object));
            m_box->addRef();
        }
    }
    template <typename... Args>
    [[nodiscard]] static SharedRef make(Args&&... args)
    {
        return SharedRef(std::make_unique<T>(std::forward<Args>(args)...));
    }

    SharedRef(const SharedRef& other) : m_box(other.m_box)
    {
        if (m_box) {
            m_box->addRef();
        }
    }
    SharedRef(SharedRef&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
    SharedRef& operator=(const SharedRef& other)
    {
        assign(other);
        return *this;
    }
    SharedRef& operator=(SharedRef&& other) noexcept
    {
        if (this != &other) {
            RefCountedBox<T>* taken = std::exchange(other.m_box, nullptr);
            reset();
            m_box = taken;
        }
        return *this;
    }
    ~SharedRef() { reset(); }

    // Adds the reference to the other's box before letting go of the current one, so that
    // assigning a reference to itself (or to a copy held inside its own object) is safe.
    void assign(const SharedRef& other)
    {
        RefCountedBox<T>* box = other.m_box;
        if (box) {
            box->addRef();
        }
        reset();
        m_box = box;
    }

    // Lets go of the box (destroying it when this was the last reference); holds none.
    void reset()
    {
        RefCountedBox<T>* box = std::exchange(m_box, nullptr);
        if (box && box->release() == 0) {
            delete box;
        }
    }

    [[nodiscard]] T* get() const { return m_box ? m_box->object() : nullptr; }
    [[nodiscard]] T* operator->() const { return get(); }
    [[nodiscard]] T& operator*() const { return *get(); }
    [[nodiscard]] bool isEmpty() const { return m_box == nullptr; }
    [[nodiscard]] explicit operator bool() const { return m_box != nullptr; }
    // Number of references sharing the box; 0 for an empty reference.
    [[nodiscard]] int32_t useCount() const { return m_box ? m_box->count() : 0; }

    // Equal when both hold the same box (or both are empty).
    [[nodiscard]] bool operator==(const SharedRef& other) const { return m_box == other.m_box; }

private:
    RefCountedBox<T>* m_box = nullptr;
};

} // namespace kelvor
