#pragma once
// A growable UTF-16 buffer for building texts. It owns its storage (not shared) and keeps
// the text NUL-terminated: the storage holds capacity + 1 units, zero-filled when allocated.

#include <cstdint>
#include <memory>

#include "foundation/SharedString.h"
#include "foundation/String.h"

namespace kelvor {

class StringBuffer {
public:
    // A buffer without storage (as after release); the first append or setLength gives it one.
    StringBuffer() = default;
    // A zero-filled buffer of the capacity (15 when below 1), length 0.
    explicit StringBuffer(int32_t capacity);
    // Capacity twice the string's length, holding a copy of it; a null or empty string gives
    // an empty buffer of capacity 15.
    explicit StringBuffer(const String& text);

    StringBuffer(const StringBuffer& other);
    StringBuffer(StringBuffer&& other) noexcept;
    StringBuffer& operator=(const StringBuffer& other);
    StringBuffer& operator=(StringBuffer&& other) noexcept;
    ~StringBuffer();

    // Replaces the storage by a zero-filled one of the capacity (15 when below 1), length 0.
    void init(int32_t capacity);
    // Nothing when n is not above the capacity; otherwise max(2 x capacity, n) units.
    void ensureCapacity(int32_t n);

    StringBuffer& appendChar(char16_t unit);
    // A null pointer appends the null marker; u"" appends nothing.
    StringBuffer& appendChars(const char16_t* text);
    StringBuffer& appendInt(int32_t value);
    // Reads UTF-8 as String does (malformed bytes become U+FFFD). A null pointer or "" appends
    // the null marker.
    StringBuffer& appendCString(const char* text);
    // A null string appends the null marker.
    StringBuffer& append(const String& text);
    StringBuffer& appendString(const StringRep& text);
    // count units (nothing when count is below 1).
    void appendUnits(const char16_t* units, int32_t count);
    // Appends "***NULL***", which stands in for a missing text.
    StringBuffer& appendNullMarker();

    // Negative or equal: nothing. Longer: grows, the new units read 0. Shorter: zero-fills the
    // cut units. A buffer without storage gets capacity n (15 when below 1) and length 0.
    void setLength(int32_t n);
    // The unit at i; 0 when i is outside [0, length) or there is no storage.
    char16_t charAt(int32_t i) const;
    // The text up to its first NUL unit; a null string when there is no storage.
    String toString() const;
    // Units [begin, end) when 0 <= begin < end <= length, otherwise a null string.
    SharedString substring(int32_t begin, int32_t end) const;
    // Frees the storage; length and capacity become 0.
    void release();

    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    // The NUL-terminated text; nullptr when there is no storage.
    const char16_t* chars() const { return buffer_.get(); }

private:

    int32_t length_ = 0;
    int32_t capacity_ = 0;
    std::unique_ptr<char16_t[]> buffer_;
};

}  // namespace kelvor
