#include "foundation/StringRep.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace kelvor {

StringRep::~StringRep() { release(); }

StringRep::StringRep(const StringRep& other)
    : refCount_(other.refCount_), length_(other.length_), buffer_(other.buffer_) {
    if (refCount_ != nullptr) {
        ++*refCount_;
    }
}

StringRep::StringRep(StringRep&& other) noexcept
    : refCount_(other.refCount_), length_(other.length_), buffer_(other.buffer_) {
    other.refCount_ = nullptr;
    other.length_ = 0;
    other.buffer_ = nullptr;
}

StringRep& StringRep::operator=(const StringRep& other) {
    assign(other);
    return *this;
}

StringRep& StringRep::operator=(StringRep&& other) noexcept {
    if (this != &other) {
        release();
        refCount_ = other.refCount_;
        length_ = other.length_;
        buffer_ = other.buffer_;
        other.refCount_ = nullptr;
        other.length_ = 0;
        other.buffer_ = nullptr;
    }
    return *this;
}

const char16_t* StringRep::chars() const { return buffer_; }

bool StringRep::isNull() const { return buffer_ == nullptr; }

void StringRep::release() {
    if (refCount_ != nullptr && --*refCount_ == 0) {
        // The count and the units share one block (see allocate).
        ::operator delete(refCount_);
    }
    refCount_ = nullptr;
    buffer_ = nullptr;
    length_ = 0;
}

void StringRep::clear() { release(); }

void StringRep::assign(const StringRep& other) {
    if (other.buffer_ == buffer_) {
        // Same buffer (or both null): only the length may differ after a truncate elsewhere.
        length_ = other.length_;
        return;
    }
    clear();
    if (other.buffer_ != nullptr) {
        refCount_ = other.refCount_;
        buffer_ = other.buffer_;
        length_ = other.length_;
        ++*refCount_;
    }
}

void StringRep::copyTo(StringRep& target) const { target.assign(*this); }

char16_t* StringRep::allocate(StringRep& target, int32_t length) {
    char16_t* units = allocateUnfilled(target, length);
    if (units != nullptr) {
        std::fill_n(units, length, u'\0');
    }
    return units;
}

char16_t* StringRep::allocateUnfilled(StringRep& target, int32_t length) {
    target.clear();
    if (length < 0) {
        return nullptr;
    }
    // One block: the count cell, then the units and their NUL, so that a text costs one
    // allocation.
    const size_t units = static_cast<size_t>(length) + 1;
    void* block = ::operator new(sizeof(int32_t) + units * sizeof(char16_t));
    target.refCount_ = ::new (block) int32_t(1);
    target.buffer_ = reinterpret_cast<char16_t*>(static_cast<uint8_t*>(block) + sizeof(int32_t));
    target.buffer_[length] = u'\0';
    target.length_ = length;
    return target.buffer_;
}

void StringRep::copyUnits(StringRep& target, const char16_t* units, int32_t count) {
    if (units == nullptr || count < 0) {
        target.clear();
        return;
    }
    // Build apart first: the source may live in the target's own buffer.
    StringRep fresh;
    char16_t* out = allocateUnfilled(fresh, count);
    std::copy(units, units + count, out);
    target = std::move(fresh);
}

}  // namespace kelvor
